// The level content records: worlds, levels, waves, enemy entries and survival checkpoints ("LevelsEditor").
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/data.h"

namespace nb {

enum class LevelType : int { hold_out = 0, kill_enemies = 1 };
NB_ENUM_NAMES(LevelType, "hold_out", "kill_enemies");

// One enemy kind of a wave with its relative frequency.
struct LevelEnemie {
    std::string Enemie;  // template name under "Enemies/"
    int Weight = 5;

    LevelEnemie() = default;
    LevelEnemie(int weight, std::string name) : Enemie(std::move(name)), Weight(weight) {}
    static void Fields(FieldTable<LevelEnemie>& f);
};

struct Wave {
    int Length = 3;       // kill wave: enemies spawned and kills needed; hold-out wave: seconds
    int WaitingTime = 2;  // pause in seconds after the wave
    float Radius = 6;     // spawn ring radius in world units
    LevelType type = LevelType::kill_enemies;
    float SpawnMin = 0, SpawnMax = 0;  // seconds between spawns, both bounds included
    float StartBreakingChance = 0, UpBreakingChance = 0;
    std::vector<std::shared_ptr<LevelEnemie>> enemies;  // shared with copies of the wave

    Wave() = default;
    Wave(int length, int waitingTime);
    // Copies every value; the copy holds a new list of the same enemy entries.
    Wave(const Wave&) = default;
    Wave& operator=(const Wave&) = default;
    static void Fields(FieldTable<Wave>& f);
};

struct LevelData {
    int LevelId = 0;     // position in the world's Levels; -1 for the survival level
    int LevelPoint = 0;  // index into the scene's level points
    LevelType type = LevelType::kill_enemies;
    int GoalValue = 20;
    std::vector<std::shared_ptr<Wave>> Waves;  // shared with copies of the level

    // One wave made by Wave(3, 2).
    LevelData();
    // Copies every value; the copy holds a new list of the same wave objects.
    LevelData(const LevelData&) = default;
    LevelData& operator=(const LevelData&) = default;
    bool IsSurvival() const { return LevelId == -1; }
    static void Fields(FieldTable<LevelData>& f);
};

struct WorldData {
    int WorldId = 0;
    std::string WorldName;  // localization id of the display name
    std::string SceneName;
    std::string WorldIcon;
    int DefaultSpawnWeight = 1;
    std::vector<LevelData> Levels;  // one default level in a new record
    bool randomReward = true;
    std::array<int, 4> powers{};  // fixed reward per power-up type
    int powerCount = 1;

    WorldData();
    static void Fields(FieldTable<WorldData>& f);
};

struct SurvivalCheckPoint {
    int Level = 0;         // survival record that unlocks the checkpoint
    int StartedLevel = 0;  // 0-based wave a run then starts from
    static void Fields(FieldTable<SurvivalCheckPoint>& f);
};

// The level content asset.
struct GameLevels {
    std::vector<WorldData> Worlds;
    WorldData TutorialWorld;
    LevelData SurvivalLevel;
    std::vector<SurvivalCheckPoint> survivalCheckPoint;
    static void Fields(FieldTable<GameLevels>& f);
};

}  // namespace nb
