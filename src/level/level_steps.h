// What the story's level controller and the tutorial's own level controller do alike: both hubs hold the same
// fields (the tutorial's is a class of its own, so the story's look-ups never find it), and these are their
// shared steps.
#pragma once

#include <vector>

#include "level/level_data.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class Camera;
class GameUI;
class Lamp;
class Player;
class Spawner;

namespace level_steps {

// `out` = the children of `points`, in child order (empty, with one error, without `points`).
void CollectLevelPoints(const Ref<GameObject>& points, std::vector<Ref<GameObject>>& out, SetupErrors& errors,
                        Component& owner);
// The next level of a world: the spawner's waves become `level`'s, the HUD takes its goal, the player moves
// on to the next point.
void StartNextLevel(const LevelData& level, Spawner* spawner, GameUI* ui, Player* player, SetupErrors& errors,
                    Component& owner);
// The backlight power-up: the lamp's backlight instead of its beam for three seconds.
Routine Backlight(Ref<Lamp> lamp, SetupErrors& errors, Component& owner);
// Brings the menu's preview camera to the play camera, one step a frame.
Routine Zoom(Ref<Camera> preview, Ref<Camera> play, Engine& engine, SetupErrors& errors, Component& owner);

}  // namespace level_steps
}  // namespace nb
