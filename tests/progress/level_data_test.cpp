// The level content records: defaults of new records, what copies share, and reading "LevelsEditor".
#include <gtest/gtest.h>

#include "platform/resources.h"
#include "progress/level_data.h"
#include "support/world.h"

namespace nb {
namespace {

// Checks the level content records in three respects: the defaults a new record starts with, what
// a copy shares with its source, and how the JSON asset fills the records. Waves and their enemy
// entries are held through shared pointers, so copying a record makes a new list that points to
// the same objects. The loading tests read an in-memory asset through the resources and use the
// log to tell accepted field names from unknown ones.
TEST(LevelDataTest, NewWorldHoldsOneDefaultLevel) {
    WorldData world;
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(world.Levels.size(), 1u);
    const LevelData& level = world.Levels[0];
    EXPECT_EQ(level.type, LevelType::kill_enemies);
    EXPECT_EQ(level.GoalValue, 20);
    ASSERT_EQ(level.Waves.size(), 1u);
    const Wave& w = *level.Waves[0];
    EXPECT_EQ(w.Length, 3);
    EXPECT_EQ(w.WaitingTime, 2);
    EXPECT_FLOAT_EQ(w.Radius, 6);
    // The wave carries a type of its own, which by default is the same as the level's.
    EXPECT_EQ(w.type, LevelType::kill_enemies);
    EXPECT_FLOAT_EQ(w.SpawnMin, 1);
    EXPECT_FLOAT_EQ(w.SpawnMax, 2);
    EXPECT_FLOAT_EQ(w.StartBreakingChance, 0.05f);
    EXPECT_FLOAT_EQ(w.UpBreakingChance, 0.01f);
    ASSERT_EQ(w.enemies.size(), 1u);
    EXPECT_EQ(w.enemies[0]->Weight, 5);
    EXPECT_EQ(w.enemies[0]->Enemie, "");
    EXPECT_EQ(world.DefaultSpawnWeight, 1);
    EXPECT_TRUE(world.randomReward);
    EXPECT_EQ(world.powerCount, 1);
}

TEST(LevelDataTest, CopiedLevelSharesItsWavesButNotItsList) {
    // The type and goal are set away from their defaults of kill_enemies and 20, so a copy that
    // missed one of them would be caught.
    LevelData source;
    source.LevelId = 4;
    source.LevelPoint = 2;
    source.type = LevelType::hold_out;
    source.GoalValue = 30;
    LevelData copy(source);
    EXPECT_EQ(copy.LevelId, 4);
    EXPECT_EQ(copy.LevelPoint, 2);
    EXPECT_EQ(copy.type, LevelType::hold_out);
    EXPECT_EQ(copy.GoalValue, 30);
    ASSERT_EQ(copy.Waves.size(), 1u);
    // Compares pointers, not contents: a change made to this wave through the copy also shows in
    // the source.
    EXPECT_EQ(copy.Waves[0], source.Waves[0]);  // the same wave object
    // Adding to the copy's list leaves the source with its single wave, since the lists themselves
    // are separate.
    copy.Waves.push_back(std::make_shared<Wave>(5, 1));
    EXPECT_EQ(source.Waves.size(), 1u);
}

TEST(LevelDataTest, CopiedWaveHoldsANewListOfTheSameEntries) {
    // The arguments are the length and then the waiting time, as the first two checks on the copy
    // show.
    Wave source(7, 3);
    source.Radius = 8;
    source.type = LevelType::hold_out;
    source.SpawnMin = 0.5f;
    source.SpawnMax = 1.5f;
    source.StartBreakingChance = 0.2f;
    source.UpBreakingChance = 0.1f;
    Wave copy(source);
    EXPECT_EQ(copy.Length, 7);
    EXPECT_EQ(copy.WaitingTime, 3);
    EXPECT_FLOAT_EQ(copy.Radius, 8);
    EXPECT_EQ(copy.type, LevelType::hold_out);
    EXPECT_FLOAT_EQ(copy.SpawnMin, 0.5f);
    EXPECT_FLOAT_EQ(copy.SpawnMax, 1.5f);
    EXPECT_FLOAT_EQ(copy.StartBreakingChance, 0.2f);
    EXPECT_FLOAT_EQ(copy.UpBreakingChance, 0.1f);
    ASSERT_EQ(copy.enemies.size(), 1u);
    // Copying a wave does not clone its enemy entries, so changing an entry's weight in one wave
    // changes it in the other.
    EXPECT_EQ(copy.enemies[0], source.enemies[0]);
    copy.enemies.push_back(std::make_shared<LevelEnemie>(1, "Runner"));
    EXPECT_EQ(source.enemies.size(), 1u);
}

TEST(LevelDataTest, AssetReadsEveryRecordByItsFieldNames) {
    test::World world;
    // The world and wave values checked against this asset differ from the defaults, such as a
    // Length of 30 against 3, so a field that was not read cannot pass unnoticed.
    world.engine.resources().AddSource("LevelsEditor", R"({
        "Worlds": [ { "WorldId": 0, "WorldName": "ID_WORLD_1", "SceneName": "neighborhood", "WorldIcon": "w1",
                      "DefaultSpawnWeight": 3, "randomReward": false, "powers": [1, 0, 2, 0], "powerCount": 2,
                      "Levels": [ { "LevelId": 0, "LevelPoint": 1, "type": "hold_out", "GoalValue": 40,
                                    "Waves": [ { "Length": 30, "WaitingTime": 4, "Radius": 7, "type": "hold_out",
                                                 "SpawnMin": 1, "SpawnMax": 3, "StartBreakingChance": 0.1,
                                                 "UpBreakingChance": 0.02,
                                                 "enemies": [ { "Enemie": "Walker", "Weight": 2 } ] } ] } ] } ],
        "TutorialWorld": { "SceneName": "tutorial" },
        "SurvivalLevel": { "LevelId": -1 },
        "survivalCheckPoint": [ { "Level": 5, "StartedLevel": 4 } ] })");
    auto levels = world.engine.resources().Load<GameLevels>("LevelsEditor");
    // The record is dereferenced from here on, so a failed load has to end the test.
    ASSERT_TRUE(levels);
    // A field name the records do not know is logged as an error, as the misspelt field below
    // shows, so an empty error log means the names above were recognised.
    EXPECT_EQ(world.engine.log().Count(LogLevel::Error, ""), 0u);
    ASSERT_EQ(levels->Worlds.size(), 1u);
    const WorldData& w = levels->Worlds[0];
    EXPECT_EQ(w.DefaultSpawnWeight, 3);
    EXPECT_FALSE(w.randomReward);
    EXPECT_EQ(w.powers[2], 2);
    ASSERT_EQ(w.Levels.size(), 1u);
    EXPECT_EQ(w.Levels[0].type, LevelType::hold_out);
    ASSERT_EQ(w.Levels[0].Waves.size(), 1u);  // the file's list replaces the default wave
    const Wave& wave = *w.Levels[0].Waves[0];
    EXPECT_EQ(wave.Length, 30);
    EXPECT_EQ(wave.type, LevelType::hold_out);
    EXPECT_FLOAT_EQ(wave.UpBreakingChance, 0.02f);
    ASSERT_EQ(wave.enemies.size(), 1u);
    EXPECT_EQ(wave.enemies[0]->Enemie, "Walker");
    EXPECT_EQ(wave.enemies[0]->Weight, 2);
    // The asset gives this level nothing but an id of -1, and that is enough for it to count as
    // the survival level.
    EXPECT_TRUE(levels->SurvivalLevel.IsSurvival());
    EXPECT_EQ(levels->TutorialWorld.SceneName, "tutorial");
    ASSERT_EQ(levels->survivalCheckPoint.size(), 1u);
    EXPECT_EQ(levels->survivalCheckPoint[0].StartedLevel, 4);
}

TEST(LevelDataTest, MisspeltFieldIsReportedWithItsPath) {
    test::World world;
    world.engine.resources().AddSource("LevelsEditor",
                                       R"({ "Worlds": [ { "Levels": [ { "Wavs": [] } ] } ] })");
    auto levels = world.engine.resources().Load<GameLevels>("LevelsEditor");
    // An unknown field does not make the load fail: the record is still returned and the mistake
    // appears only in the log.
    ASSERT_TRUE(levels);
    // The path carries the list indexes, so in a long asset the message leads to the exact record
    // that holds the wrong name.
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Worlds[0].Levels[0].Wavs"));
}

}  // namespace
}  // namespace nb
