// Constructors and file fields of the level content records.
#include "progress/level_data.h"

namespace nb {

// Ties the members of the level content records to their names in the data and gives new records
// their starting content. The constructors nest: a new world holds one level, that level one wave,
// and that wave one enemy entry. Loaded content and records built in code therefore share the same
// types and field tables.
void LevelEnemie::Fields(FieldTable<LevelEnemie>& f) {
    f.Add("Enemie", &LevelEnemie::Enemie).Add("Weight", &LevelEnemie::Weight);
}

// Differs from Wave(), which leaves the spawn times and chances at 0 and the enemy list empty.
// Radius and type are not listed, so they keep the member defaults of 6 and kill_enemies. Wave(3,
// 2) thus means three kills, spawns 1 to 2 seconds apart, then a 2 second pause.
Wave::Wave(int length, int waitingTime)
    : Length(length),
      WaitingTime(waitingTime),
      SpawnMin(1),
      SpawnMax(2),
      StartBreakingChance(0.05f),
      UpBreakingChance(0.01f),
      enemies{std::make_shared<LevelEnemie>()} {}

void Wave::Fields(FieldTable<Wave>& f) {
    f.Add("Length", &Wave::Length)
        .Add("WaitingTime", &Wave::WaitingTime)
        .Add("Radius", &Wave::Radius)
        .Add("type", &Wave::type)
        .Add("SpawnMin", &Wave::SpawnMin)
        .Add("SpawnMax", &Wave::SpawnMax)
        .Add("StartBreakingChance", &Wave::StartBreakingChance)
        .Add("UpBreakingChance", &Wave::UpBreakingChance)
        .Add("enemies", &Wave::enemies);
}

// Each new level allocates its own wave, so two default levels share nothing; only copying a level
// makes them share.
LevelData::LevelData() : Waves{std::make_shared<Wave>(3, 2)} {}

void LevelData::Fields(FieldTable<LevelData>& f) {
    f.Add("LevelId", &LevelData::LevelId)
        .Add("LevelPoint", &LevelData::LevelPoint)
        .Add("type", &LevelData::type)
        .Add("GoalValue", &LevelData::GoalValue)
        .Add("Waves", &LevelData::Waves);
}

WorldData::WorldData() : Levels(1) {}

void WorldData::Fields(FieldTable<WorldData>& f) {
    f.Add("WorldId", &WorldData::WorldId)
        .Add("WorldName", &WorldData::WorldName)
        .Add("SceneName", &WorldData::SceneName)
        .Add("WorldIcon", &WorldData::WorldIcon)
        .Add("DefaultSpawnWeight", &WorldData::DefaultSpawnWeight)
        .Add("Levels", &WorldData::Levels)
        .Add("randomReward", &WorldData::randomReward)
        .Add("powers", &WorldData::powers)
        .Add("powerCount", &WorldData::powerCount);
}

void SurvivalCheckPoint::Fields(FieldTable<SurvivalCheckPoint>& f) {
    f.Add("Level", &SurvivalCheckPoint::Level).Add("StartedLevel", &SurvivalCheckPoint::StartedLevel);
}

// TutorialWorld and SurvivalLevel sit outside Worlds, so GetWorldsProgress makes no progress entry
// for them.
void GameLevels::Fields(FieldTable<GameLevels>& f) {
    f.Add("Worlds", &GameLevels::Worlds)
        .Add("TutorialWorld", &GameLevels::TutorialWorld)
        .Add("SurvivalLevel", &GameLevels::SurvivalLevel)
        .Add("survivalCheckPoint", &GameLevels::survivalCheckPoint);
}

}  // namespace nb
