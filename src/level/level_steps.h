// What the story's level controller and the tutorial's own level controller do alike: both hubs hold the same
// fields (the tutorial's is a class of its own, so the story's look-ups never find it), and these are their
// shared steps. (Their routines stay members: a free coroutine does not build with clang 14's fuzzing
// instrumentation, "Cannot represent a difference across sections".)
#pragma once

#include <vector>

#include "level/level_data.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class LevelHud;
class Player;
class Spawner;

namespace level_steps {

// `out` = the children of `points`, in child order (empty, with one error, without `points`).
void CollectLevelPoints(const Ref<GameObject>& points, std::vector<Ref<GameObject>>& out, SetupErrors& errors,
                        Component& owner);
// The next level of a world: the spawner's waves become `level`'s, the HUD takes its goal, the player moves
// on to the next point.
void StartNextLevel(const LevelData& level, Spawner* spawner, LevelHud* ui, Player* player,
                    SetupErrors& errors, Component& owner);
}  // namespace level_steps
}  // namespace nb
