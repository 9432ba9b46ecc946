// What the player and its power-up buttons drive in the level: the hub's points and power-ups, the spawner's
// ring and start, an enemy the second chance kills. The level (built above the player) implements them.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "progress/level_data.h"

namespace nb {

// The level hub as the player drives it: the points it runs between, the run's points, the power-ups.
// Both hubs (the story's and the tutorial's) are one; the player looks the story's up by its registered
// name (StoryLevel), so that it never finds the tutorial's, as before the hub had variants.
class PlayerLevel : public Component {
public:
    std::vector<Ref<GameObject>> LevelPoints;
    LevelType levelType = LevelType::hold_out;
    bool IsCompleted = false;
    int CurrentPoint = 0;

    // The one way the run's points change (kills, combo bonuses, the tutorial's reward, a resumed run),
    // saturating at the ends of int.
    virtual void AddPoints(int points) = 0;
    // The four power-ups: kill every enemy, light all near enemies 3 s, paralyze all, refill.
    virtual void UseKillAll() = 0;
    virtual void UseBacklight() = 0;
    virtual void UseParalyzer() = 0;
    virtual void UseAccumulator() = 0;

    // The registered name of the story's hub.
    static constexpr std::string_view kStoryName = "LevelController";
};

// The first live story hub; nullptr when none.
inline PlayerLevel* StoryLevel(Engine& e) {
    return dynamic_cast<PlayerLevel*>(e.FindObjectOfType(PlayerLevel::kStoryName));
}

// The spawner as the player drives it: where its ring is centred, its counts, its start and stop.
class PlayerSpawner : public Component {
public:
    int Spawn = 0;
    int SpawnKill = 0;
    Vector3 SpawnPoint;

    // Starts the level: the wave routine, then the spawn routine; reports the level start event.
    virtual void StartNewLevel() = 0;
    // Stops both routines (and any other routine of the spawner).
    virtual void StopSpawner() = 0;
};

// An enemy as the player's second chance sees it.
class PlayerTarget : public Component {
public:
    // Dies without counting toward the combo.
    virtual void DeathNoCombo() = 0;
};

}  // namespace nb
