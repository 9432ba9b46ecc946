// The wave spawner: the ring, the spawn loop, the level routine's waves, survival, the ability offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/input.h"
#include "player/abilities.h"
#include "support/level_fixture.h"
#include "support/rows.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Each test builds a level, writes the spawner's fields directly where it needs a fixed situation,
// then steps the world until a condition holds or a time limit runs out. Spawn counts the running
// wave's spawns and SpawnKill its kills; CurentWave is a zero-based index, while titles and event
// names count from one.
class SpawnerTest : public LevelFixture {
public:
    // Kills the wave's only enemy once it is there, then waits for the continue prompt and taps it.
    void PlayOneEnemyWave(int nextWave) {
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's next
        // checks still run.
        ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 1; }, 5));
        for (Enemie* e : Enemies()) e->Death();
        ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 6));
        // The tap does not switch waves on the spot: the level routine moves CurentWave in a later
        // frame, hence the wait that follows.
        spawner->TapContinue();
        ASSERT_TRUE(RunUntil([&] { return spawner->CurentWave == nextWave; }, 1));
    }
    // The index in w is the ability type that the offer stores: 0 beacon, 1 radar, 2 battery, 3
    // headshot, 4 power, 5 second chance, 6 recharge. All seven objects are made anew, so no
    // weight from an earlier row survives.
    void SetAbilityWeights(std::array<int, 7> w) {
        characters->beaconAbility = std::make_shared<BeaconAbility>();
        characters->radarAbility = std::make_shared<RadarAbility>();
        characters->batteryAbility = std::make_shared<BatteryAbility>();
        characters->headshotAbility = std::make_shared<HeadshotAbility>();
        characters->powerAbility = std::make_shared<PowerAbility>();
        characters->secondChanceAbility = std::make_shared<SecondChanceAbility>();
        characters->rechargeAbility = std::make_shared<RechargeAbility>();
        characters->beaconAbility->Weight = w[0];
        characters->radarAbility->Weight = w[1];
        characters->batteryAbility->Weight = w[2];
        characters->headshotAbility->Weight = w[3];
        characters->powerAbility->Weight = w[4];
        characters->secondChanceAbility->Weight = w[5];
        characters->rechargeAbility->Weight = w[6];
    }
    // The layer decides what the volume does to ring points inside it. The default size reaches
    // 0.25 to each side, while neighbours on a 25-point ring of radius 6 stand about 1.5 apart, so
    // it covers a single point.
    GameObject* Volume(const std::string& name, Vector3 at, int layer, float size = 0.5f) {
        GameObject* g = world.Object(name);
        g->SetLayer(layer);
        g->transform().SetPosition(at);
        auto* box = g->AddComponent<BoxCollider>();
        box->SetSize({size, 2, size});
        box->SetTrigger(true);
        return g;
    }
};

// --- the ring

TEST_F(SpawnerTest, RingHasOnePointPerSpacingAndThreeTimesAsManyInTheTutorial) {
    // The counts fit the circumference divided by 1.5 and rounded down: for radius 6, 37.7 / 1.5
    // gives 25, and for radius 10, 62.8 / 1.5 gives 41. In the tutorial the divisor is a third of
    // that, 0.5, which gives 75.
    struct Row {
        float radius;
        bool afterTutorial;
        int count;
    } rows[] = {{6, true, 25}, {6, false, 75}, {3, true, 12}, {10, true, 41}};
    Build();
    Select(0, 0);
    // A centre off the origin and above the ground shows that the ring follows its x and z but not
    // its height.
    spawner->SpawnPoint = {2, 3, -1};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "radius " << r.radius << (r.afterTutorial ? "" : " in the tutorial"));
        CharacterManager::CombatTutorialCompleted = r.afterTutorial;
        // The rows share one spawner, so the exact sizes below also prove that a new ring replaces
        // the old one instead of adding to it.
        spawner->SetSpawnPoints(r.radius);
        // World 0 enters every free point twice.
        EXPECT_EQ(spawner->SpavnerPoints.size(), 2u * static_cast<std::size_t>(r.count));
        // The logged count is of places on the ring, before the double entries.
        EXPECT_TRUE(world.Logged(LogLevel::Info, ", Count = " + std::to_string(r.count)));
        for (const Vector3& p : spawner->SpavnerPoints) {
            EXPECT_EQ(p.y, 0);  // whatever the height of the centre
            EXPECT_NEAR(std::hypot(p.x - 2, p.z + 1), r.radius, 1e-4);
        }
        // The first point lies at angle zero, straight along +x from the centre; the weighting
        // test below relies on this for its point at {6, 0, 0}.
        EXPECT_NEAR(spawner->SpavnerPoints.front().x, 2 + r.radius, 1e-5);
    }
}

// The weight replaces the usual double entry and is not added to it: the weighted point appears 3
// times, not 5.
TEST_F(SpawnerTest, WeightingVolumeRepeatsAPointAndNoSpawnVolumeDropsIt) {
    Build();
    Select(0, 0);
    // The angle of point 12 of 25, about 173 degrees, so the blocked point is nearly opposite the
    // weighted one and the two volumes cannot touch the same point.
    const float a = 2 * 3.14159265f * 12 / 25;
    const Vector3 weighted{6, 0, 0}, blocked{6 * std::cos(a), 0, 6 * std::sin(a)};
    Volume("Weight", weighted, weightLayer)->AddComponent<DirectionWeight>()->Weight = 3;
    Volume("Rocks", blocked, noSpawnLayer);
    spawner->SetSpawnPoints(6);
    auto count = [&](Vector3 at) {
        return std::count(spawner->SpavnerPoints.begin(), spawner->SpavnerPoints.end(), at);
    };
    EXPECT_EQ(count(weighted), 3);
    EXPECT_EQ(count(blocked), 0);
    // Of 25 points one is weighted and one dropped, so 23 stay with two entries each: 46 + 3 = 49.
    EXPECT_EQ(spawner->SpavnerPoints.size(), 23u * 2 + 3);
}

// --- the spawn loop

TEST_F(SpawnerTest, OccupiedPointIsDrawnAgainWithoutANewInterval) {
    Build();
    StartStory(0, {KillWave(3)});
    const Vector3 spot{6, 0, 0};
    // With a single point in the pool each draw must land on the blocked spot. It is set after the
    // start so that it replaces the ring of the running level.
    spawner->SpavnerPoints = {spot};
    GameObject* blocker = world.Object("Blocker");
    blocker->SetLayer(bodyLayer);
    blocker->transform().SetPosition(spot);
    blocker->AddComponent<SphereCollider>()->SetRadius(0.5f);

    // A value above zero means the interval before the first spawn has been chosen; it is kept to
    // compare against later.
    ASSERT_TRUE(RunUntil([&] { return spawner->_timeToSpawn > 0; }, 3));
    const float interval = spawner->_timeToSpawn;
    world.Seconds(2);
    EXPECT_EQ(spawner->Spawn, 0);
    // The value changes when a new interval is chosen, so an equal one after two seconds shows
    // that blocked draws choose none.
    EXPECT_EQ(spawner->_timeToSpawn, interval);

    engine.Destroy(blocker);
    // The short limit holds because the interval has already run out: the spawn needs just a free
    // point, not another wait.
    ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 1; }, 0.1));
    EXPECT_EQ(spawner->_timeToSpawn, interval);
    ASSERT_EQ(Enemies().size(), 1u);
    EXPECT_EQ(Enemies()[0]->transform().position(), spot);
    // The failed draws before it fired no event.
    EXPECT_EQ(Fired("SpawnEnemy"), 1);
}

TEST_F(SpawnerTest, KillWaveSpawnsItsLengthAndEndsOnlyOnItsLastKill) {
    Build();
    StartStory(0, {KillWave(5), KillWave(1)});
    ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 5; }, 10));
    // Time enough for a sixth enemy to appear if the wave's length did not stop the spawning.
    world.Seconds(3);
    auto alive = Enemies();
    ASSERT_EQ(alive.size(), 5u);
    EXPECT_EQ(spawner->Spawn, 5);
    // A spawned enemy must come with its links to the spawner, the player and the UI already set.
    for (Enemie* e : alive) {
        EXPECT_EQ(e->PrefabName, "Walker");
        EXPECT_EQ(e->spawner, spawner);
        EXPECT_EQ(e->player, player);
        EXPECT_EQ(e->UI, ui);
    }

    for (int k = 0; k < 4; ++k) alive[k]->Death();
    // As long as the limit for the prompt after the last kill below, so four kills of five are
    // shown not to end the wave.
    world.Seconds(5);
    EXPECT_EQ(spawner->SpawnKill, 4);
    EXPECT_FALSE(tapPrompt->activeSelf());
    EXPECT_EQ(ui->KilledEnemies->text, "4/5");

    alive[4]->Death();
    ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 5));
    // Another wave follows, so the prompt shows its between-waves text; after a level's last wave
    // it shows the other one.
    EXPECT_TRUE(tapBetweenWaves->activeSelf());
    EXPECT_FALSE(tapLastWave->activeSelf());
    EXPECT_EQ(Fired("WaweComplete"), 1);
    world.Seconds(2);  // the game waits, paused, for the tap
    EXPECT_EQ(engine.time().timeScale(), 0);
    EXPECT_EQ(spawner->CurentWave, 0);

    spawner->TapContinue();
    EXPECT_FALSE(tapPrompt->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return spawner->CurentWave == 1; }, 0.1));
    EXPECT_EQ(engine.time().timeScale(), 1);
    EXPECT_EQ(spawner->Spawn, 0);
    EXPECT_EQ(spawner->SpawnKill, 0);
    // startVave is the wave the run began with, not the running one, so it stays 0 here.
    EXPECT_EQ(spawner->startVave, 0);
}

// leftovers is the number of earlier enemies expected to be still there after the start, saveGame
// the expected stored "SaveGame" value.
struct KillWaveStartRow {
    const char* label;
    bool afterTutorial;
    std::size_t leftovers;
    int saveGame;
};

class KillWaveStartTest : public SpawnerTest, public testing::WithParamInterface<KillWaveStartRow> {};

TEST_P(KillWaveStartTest, AfterTheTutorialClearsLeftoversWithoutCreditAndTurnsSavingOn) {
    const KillWaveStartRow& r = GetParam();
    Build(r.afterTutorial);
    // Made before the level starts, with a frame to settle, so the kill wave finds them already in
    // the scene.
    MakeEnemy({3, 0, 0});
    MakeEnemy({0, 0, 3});
    world.Frame();
    StartStory(0, {KillWave(3)});
    world.Frame();
    EXPECT_EQ(Enemies().size(), r.leftovers);
    // The sweep removes enemies without going through a kill: no wave progress, no points and
    // nothing added to the player's total.
    EXPECT_EQ(spawner->SpawnKill, 0);
    EXPECT_EQ(controller->PointsInLevel(), 0);
    EXPECT_EQ(player->KilledEnemies, 0);
    EXPECT_EQ(engine.settings().GetInt("SaveGame"), r.saveGame);
    EXPECT_EQ(saves->EnableSave, r.afterTutorial);
}

INSTANTIATE_TEST_SUITE_P(Level, KillWaveStartTest,
                         testing::Values(KillWaveStartRow{"AfterTutorial", true, 0, 1},
                                         KillWaveStartRow{"InTutorial", false, 2, 0}),
                         test::RowName());

// A hold-out wave can end while an enemy bites; the next kill wave's sweep leaves that one to finish its
// attack, or the level would stay lost (GameOver) with nothing left to end it.
TEST_F(SpawnerTest, TheLeftoverSweepSparesAnEnemyInTheMiddleOfItsAttack) {
    Build(true);
    Enemie* biting = MakeEnemy({3, 0, 0});
    MakeEnemy({0, 0, 3});
    world.Frame();
    // Set by hand in place of a real contact; this flag alone tells the two enemies apart for the
    // sweep.
    biting->_startAttack = true;
    StartStory(0, {KillWave(3)});
    world.Frame();
    ASSERT_EQ(Enemies().size(), 1u);
    EXPECT_EQ(Enemies().front(), biting);
}

// Survivors of a hold-out wave can still be burned during its waiting time; those kills belong to no wave,
// so the next kill wave of 3 ends on its own third kill and its counter reads 3/3 then.
TEST_F(SpawnerTest, KillsBetweenWavesDoNotCountForTheNextKillWave) {
    Build();
    // The hold-out wave's spawn budget: two enemies, one to kill in the pause and one to survive
    // it.
    spawner->Length = 2;
    auto holdOut = MakeWave(LevelType::hold_out, 3, {{5, "Walker"}}, 2);
    StartStory(0, {holdOut, KillWave(3)});
    ASSERT_TRUE(RunUntil([&] { return ui->IsLevelPause; }, 5));
    ASSERT_EQ(Enemies().size(), 2u);
    Enemies().front()->Death();  // burned in the pause
    ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 4));
    spawner->TapContinue();
    ASSERT_TRUE(RunUntil([&] { return spawner->CurentWave == 1; }, 1));
    EXPECT_EQ(spawner->SpawnKill, 0);

    auto killNewcomers = [&] {
        // The list can still hold enemies that are already dying; the _death check keeps them from
        // being killed a second time.
        for (Enemie* e : Enemies())
            if (!e->_death) e->Death();
    };
    ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 2; }, 5));
    killNewcomers();
    // Had the kill in the pause been counted, 1 + 2 would make three and the wave would end here.
    world.Seconds(3);
    EXPECT_FALSE(tapPrompt->activeSelf()) << "the wave ended after two of its three kills";
    ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 3; }, 5));
    killNewcomers();
    EXPECT_EQ(ui->KilledEnemies->text, "3/3");
    EXPECT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 5));
}

TEST_F(SpawnerTest, HoldOutWaveLastsItsLengthInGameTimeAndSpawnsTheBudgetInForce) {
    Build();
    // For a hold-out wave the number given to MakeWave is its duration in seconds; how many
    // enemies come is set by the spawner's Length.
    spawner->Length = 3;
    StartStory(0, {MakeWave(LevelType::hold_out, 30)});
    const double start = engine.time().time();
    EXPECT_TRUE(ui->TimeLeftObj->activeSelf());
    EXPECT_FALSE(ui->KilledEnemiesObj->activeSelf());
    EXPECT_EQ(ui->TimeLeft->text, "0:30");
    world.Seconds(10);
    engine.time().SetTimeScale(0);
    world.Seconds(5);  // paused: the wave stands still
    engine.time().SetTimeScale(1);
    ASSERT_TRUE(RunUntil([&] { return ui->IsLevelPause; }, 40));
    // The five paused seconds must not count: 30 seconds of game time take about 35 of unscaled
    // time, which the next check bounds from below at 34. Two frames of slack cover the stepping.
    EXPECT_NEAR(engine.time().time() - start, 30, 2 * world.frame);
    EXPECT_GT(engine.time().unscaledTime(), 34);
    // Nobody was killed in 30 seconds, yet only the budget of three came. The enemies outlive the
    // wave while its counter goes back to 0.
    EXPECT_EQ(Enemies().size(), 3u);
    EXPECT_EQ(spawner->Spawn, 0);
    EXPECT_FALSE(spawner->EnableSpawner);
}

TEST_F(SpawnerTest, ShortcutKeyEndsTheRunningKillWave) {
    Build();
    StartStory(0, {KillWave(5), KillWave(1)});
    engine.Service<Input>().SetKey(Key::S, true);
    world.Frame();
    // Both counters jump past the wave's length of 5, and the prompt then comes without a single
    // enemy being killed.
    EXPECT_EQ(spawner->Spawn, 999);
    EXPECT_EQ(spawner->SpawnKill, 999);
    EXPECT_FALSE(spawner->FirstWave);
    engine.Service<Input>().SetKey(Key::S, false);
    EXPECT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 6));
}

// --- titles, events, survival

TEST_F(SpawnerTest, FirstWaveShowsTheLevelNumberAndLaterWavesTheirOwn) {
    Build();
    // Level index 2 reads as 3 in the event name and in the title of the first wave; from the
    // second wave on, the title gives the wave's own number.
    StartStory(2, {KillWave(1), KillWave(1)});
    EXPECT_TRUE(Reported("Loc_start_03_01"));
    EXPECT_TRUE(world.Logged(LogLevel::Info, "Loc_start_03_01"));
    EXPECT_EQ(ui->WaveNumber->text, "3");
    EXPECT_EQ(ui->WaveName->text, "ID_LEVEL");
    EXPECT_EQ(ui->KilledEnemies->text, "0/1");
    PlayOneEnemyWave(1);
    EXPECT_EQ(ui->WaveNumber->text, "2");
    EXPECT_EQ(ui->WaveName->text, "ID_WAVE");
}

TEST_F(SpawnerTest, SurvivalAppendsACopyOfItsLastWaveAndRaisesTheStoredRecord) {
    Build();
    StartSurvival({KillWave(1)});
    EXPECT_FALSE(Reported("Loc_start_01_01"));
    EXPECT_TRUE(Reported("Survival_start_01"));
    EXPECT_EQ(ui->WaveNumber->text, "1");
    EXPECT_EQ(engine.settings().GetInt("SurvivalRecord"), 0);
    for (int wave = 1; wave <= 3; ++wave) {
        SCOPED_TRACE(testing::Message() << "wave " << wave);
        PlayOneEnemyWave(wave);
        EXPECT_TRUE(tapBetweenWaves->activeSelf());
        EXPECT_EQ(engine.settings().GetInt("SurvivalRecord"), wave);
        EXPECT_EQ(ui->WaveNumber->text, std::to_string(wave + 1));
        // In survival the counter shows the player's total of kills over the run, not the
        // "killed/length" of a story wave.
        EXPECT_EQ(ui->KilledEnemies->text, std::to_string(player->KilledEnemies));
    }
    // One authored wave plus one appended after each of the three played.
    ASSERT_EQ(spawner->waves.size(), 4u);
    // The appended wave is an object of its own, so changing it leaves the original alone, but its
    // length and enemy entry equal the original's.
    EXPECT_NE(spawner->waves[1], spawner->waves[0]);
    EXPECT_EQ(spawner->waves[1]->Length, 1);
    EXPECT_EQ(spawner->waves[1]->enemies[0], spawner->waves[0]->enemies[0]);
    // The field runs one behind the store here: 2 while "SurvivalRecord" holds 3.
    EXPECT_EQ(spawner->_record, 2);
}

TEST_F(SpawnerTest, CheckpointsChooseTheSurvivalStartWave) {
    // The start is a zero-based index and the event counts from one: a record of 12 starts at
    // index 9 and reports wave 10, a record of 7 starts at index 4 and reports wave 5.
    struct Row {
        int record, start;
        const char* event;
    } rows[] = {{12, 9, "Survival_start_10"}, {7, 4, "Survival_start_05"}, {3, 0, "Survival_start_01"}};
    Build();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        // One spawner serves all rows, so the previous run must be stopped and its start wave
        // cleared before the next record is read.
        spawner->StopSpawner();
        spawner->startVave = 0;
        engine.settings().SetInt("SurvivalRecord", r.record);
        std::vector<std::shared_ptr<Wave>> waves;
        // Twelve waves, so that the highest start index, 9, exists without appending copies.
        for (int k = 0; k < 12; ++k) waves.push_back(KillWave(1));
        StartSurvival(waves);
        EXPECT_EQ(spawner->startVave, r.start);
        EXPECT_EQ(spawner->CurentWave, r.start);
        EXPECT_TRUE(Reported(r.event));
        EXPECT_TRUE(world.Logged(LogLevel::Info, r.event));
    }
}

TEST_F(SpawnerTest, SurvivalRecordIsStoredOnlyWhenBeaten) {
    struct Row {
        int stored, record, expected;
    } rows[] = {{3, 7, 7}, {9, 7, 9}};
    Build();
    for (const Row& r : rows) {
        engine.settings().SetInt("SurvivalRecord", r.stored);
        spawner->_record = r.record;
        spawner->CurentWave = 7;
        spawner->SaveSurvivalRecord();
        EXPECT_EQ(engine.settings().GetInt("SurvivalRecord"), r.expected);
    }
    // Index 7 is reported as wave 8. The event comes from the save call, which is the only step
    // these rows run.
    EXPECT_TRUE(Reported("Survival_dead_08"));
}

// --- the ability offer and the level's end

TEST_F(SpawnerTest, OfferLeavesOutOwnedAbilitiesAndNeverRepeatsOne) {
    Build();
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "beacon and second chance owned" : "nothing owned");
        player->Baacon = owned;
        player->SecondChance = owned;
        std::set<int> seen;
        // The draw is random. Over 300 draws of three, a type that can be offered is all but
        // certain to turn up, so one never seen counts as left out.
        for (int draw = 0; draw < 300; ++draw) {
            spawner->GenereteAbility();
            const auto& a = spawner->abilityItemsGenerated;
            EXPECT_TRUE(a[0] != a[1] && a[0] != a[2] && a[1] != a[2]);
            seen.insert(a.begin(), a.end());
        }
        // Types 0 and 5 are the beacon and the second chance. Without them five types remain,
        // still enough for three different offers.
        EXPECT_EQ(seen.count(0) + seen.count(5), owned ? 0u : 2u);
        for (int type : {1, 2, 3, 4, 6}) EXPECT_EQ(seen.count(type), 1u) << type;
    }
}

TEST_F(SpawnerTest, PoolOfFewerThanThreeTypesOffersWhatItHas) {
    struct Row {
        const char* label;
        std::array<int, 7> weights;
        bool hasBeacon;
        std::set<int> offered;
    } rows[] = {
        {"two types", {0, 1, 2, 0, 0, 0, 0}, false, {1, 2}},
        {"owned beacon only", {3, 0, 0, 0, 0, 0, 0}, true, {}},
        {"no weights", {0, 0, 0, 0, 0, 0, 0}, false, {}},
    };
    Build();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        SetAbilityWeights(r.weights);
        player->Baacon = r.hasBeacon;
        spawner->GenereteAbility();
        const auto& a = spawner->abilityItemsGenerated;
        std::set<int> offered;
        for (int item : a)
            if (item >= 0) offered.insert(item);
        EXPECT_EQ(offered, r.offered);
        // An empty slot holds -1. With two types the offer has one -1, which together with the two
        // different types in the set leaves no room for a repeat.
        EXPECT_EQ(std::count(a.begin(), a.end(), -1), static_cast<long>(3 - r.offered.size()));
    }
}

TEST_F(SpawnerTest, AbilityWindowOpensOnlyWhenAChoiceIsDue) {
    // opens is the expected result; the other fields are the state put in place before the call.
    // The first row opens the window, and rows three to six each change one condition that keeps
    // it shut.
    struct Row {
        const char* label;
        int level;
        bool firstWave, completed, gameOver;
        std::array<int, 3> items;
        bool opens;
    } rows[] = {
        {"end of a story level", 0, false, false, false, {1, 2, 3}, true},
        {"two abilities to offer", 1, false, false, false, {1, 2, -1}, true},
        {"last level of the world", 2, false, false, false, {1, 2, 3}, false},
        {"first-wave flag still set", 0, true, false, false, {1, 2, 3}, false},
        {"level already completed", 0, false, true, false, {1, 2, 3}, false},
        {"level lost", 0, false, false, true, {1, 2, 3}, false},
        {"nothing to offer", 0, false, false, false, {-1, -1, -1}, false},
    };
    Build();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        // A row that opened the window leaves the time stopped, which would make the next row look
        // open too.
        engine.time().SetTimeScale(1);
        Select(0, r.level);
        controller->IsCompleted = r.completed;
        ui->GameOver = r.gameOver;
        spawner->abilityItemsGenerated = r.items;
        // The return value is false whether or not the window opens, so the stopped time is what
        // tells the cases apart.
        EXPECT_FALSE(spawner->ShowAbilityWindow(r.firstWave));
        EXPECT_EQ(engine.time().timeScale() == 0, r.opens);
    }
}

// window says whether the level is expected to stop for an ability choice before it is completed.
struct LevelEndRow {
    const char* label;
    int level;
    bool window;
};

class LevelEndTest : public SpawnerTest, public testing::WithParamInterface<LevelEndRow> {};

TEST_P(LevelEndTest, WaitsForTheAbilityChoiceExceptAfterTheWorldsLastLevel) {
    const LevelEndRow& r = GetParam();
    Build();
    StartStory(r.level, {KillWave(1)});
    ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 1; }, 5));
    for (Enemie* e : Enemies()) e->Death();
    ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 6));
    EXPECT_TRUE(tapLastWave->activeSelf());
    EXPECT_FALSE(tapBetweenWaves->activeSelf());
    spawner->TapContinue();
    world.Seconds(1);
    // While the window is open the level is not yet completed, even after a second; after the
    // world's last level there is no choice and it is completed by then.
    EXPECT_EQ(controller->IsCompleted, !r.window);
    if (r.window) {
        EXPECT_EQ(engine.time().timeScale(), 0);
        // Closing the window is played by letting time run again, which is what the level routine
        // waits for.
        engine.time().SetTimeScale(1);  // the player has chosen
        ASSERT_TRUE(RunUntil([&] { return controller->IsCompleted; }, 0.3));
    }
    EXPECT_TRUE(ui->Completed);
    EXPECT_FALSE(spawner->FirstWave);
    EXPECT_FALSE(spawner->AbulytyGenerated);
}

INSTANTIATE_TEST_SUITE_P(Level, LevelEndTest,
                         testing::Values(LevelEndRow{"StoryLevel", 0, true},
                                         LevelEndRow{"LastOfWorld", 2, false}),
                         test::RowName());

// An enemy that reaches the player just before the level's end is dealt with first: a second chance lets
// the level end as usual (the ability choice included), a defeat ends the run. The level is never marked
// completed with the attack still open, which would leave GameOver set for the next level.
struct AttackAtLevelEndRow {
    const char* label;
    bool secondChance;
};

class AttackAtLevelEndTest : public SpawnerTest, public testing::WithParamInterface<AttackAtLevelEndRow> {};

TEST_P(AttackAtLevelEndTest, TheLevelEndsOnlyOnceTheAttackIsOver) {
    const AttackAtLevelEndRow& r = GetParam();
    Build();
    player->SecondChance = r.secondChance;
    // A budget of 0 keeps the hold-out wave empty, so the biter made below is the only enemy.
    spawner->Length = 0;
    StartStory(0, {MakeWave(LevelType::hold_out, 2)});
    ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 6));
    // Made once the prompt is up, so the attack starts after the wave is over but before the level
    // is completed.
    Ref<Enemie> biter = MakeEnemy({0, 0, 1});
    world.Frame();
    GameObject* mouth = world.Object("PlayerVolume");
    mouth->SetTag("Player");
    // The contact is handed straight to the enemy, without moving it to the player; it sets
    // GameOver at once.
    engine.SendTriggerEnter(biter->gameObject(), *mouth->AddComponent<SphereCollider>());
    ASSERT_TRUE(ui->GameOver);
    spawner->TapContinue();

    bool completedWhileBiting = false, windowOpened = false, completed = false;
    // Stepped frame by frame, because completion and an open attack might overlap for a single
    // frame that a check at the end would miss.
    for (double t = 0; t < 4; t += world.frame) {
        world.Frame();
        if (ui->Completed && ui->GameOver) completedWhileBiting = true;
        completed |= ui->Completed;
        // (The prompt's own pause lasts a frame or two past the tap.)
        if (t > 0.5 && engine.time().timeScale() == 0) {
            windowOpened = true;
            engine.time().SetTimeScale(1);  // the player has chosen
        }
    }
    EXPECT_FALSE(completedWhileBiting);
    EXPECT_EQ(windowOpened, r.secondChance);
    EXPECT_EQ(completed, r.secondChance);
    // A second chance clears GameOver and the level goes on to its end; a defeat leaves it set and
    // fires "LevelFail" once.
    EXPECT_EQ(ui->GameOver, !r.secondChance);
    EXPECT_EQ(Fired("LevelFail"), r.secondChance ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Level, AttackAtLevelEndTest,
                         testing::Values(AttackAtLevelEndRow{"SecondChance", true},
                                         AttackAtLevelEndRow{"Defeat", false}),
                         test::RowName());

// --- the decisions on what content may leave empty or change

TEST_F(SpawnerTest, LaterWaveDrawsFromItsOwnKindsAndWeights) {
    AddEnemyTemplate("Runner", IdleScenario());
    AddEnemyTemplate("Crawler", IdleScenario());
    Build();
    // The first wave has two kinds, the second just one, so a draw made from the first wave's list
    // would show as a wrong prefab or as index 1.
    StartStory(0, {KillWave(1, {{1, "Walker"}, {4, "Runner"}}), KillWave(4, {{1, "Crawler"}})});
    PlayOneEnemyWave(1);
    // Cleared so that the index count at the end covers the second wave alone.
    world.log().Clear();
    ASSERT_TRUE(RunUntil([&] { return spawner->Spawn == 4; }, 10));
    for (Enemie* e : Enemies()) EXPECT_EQ(e->PrefabName, "Crawler");
    EXPECT_EQ(Enemies().size(), 4u);
    EXPECT_EQ(world.log().Count(LogLevel::Info, "enemieId = 1"), 0u);
}

// Two ways to have nothing to draw: a ring with every point blocked, or an enemy kind of weight 0.
// error is the part of the message expected for each.
struct EmptyDrawRow {
    const char* label;
    bool blockRing;
    int weight;
    const char* error;
};

class EmptyDrawTest : public SpawnerTest, public testing::WithParamInterface<EmptyDrawRow> {};

TEST_P(EmptyDrawTest, SpawnsNothingAndReportsOncePerWave) {
    const EmptyDrawRow& r = GetParam();
    Build();
    // A box of 30 around the origin reaches 15 to each side and covers the whole ring.
    if (r.blockRing) Volume("Rocks", {0, 0, 0}, noSpawnLayer, 30);
    spawner->Length = 5;
    auto wave = [&] { return MakeWave(LevelType::hold_out, 3, {{r.weight, "Walker"}}); };
    StartStory(0, {wave(), wave()});
    ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 8));
    // The wave keeps running for its three seconds with nothing to spawn, yet logs the error once
    // and still ends with the prompt.
    EXPECT_EQ(world.log().Count(LogLevel::Error, r.error), 1u);
    spawner->TapContinue();
    ASSERT_TRUE(RunUntil([&] { return spawner->CurentWave == 1; }, 1));
    ASSERT_TRUE(RunUntil([&] { return tapPrompt->activeSelf(); }, 8));
    // The log is not cleared in between, so 2 means one message for each wave.
    EXPECT_EQ(world.log().Count(LogLevel::Error, r.error), 2u);
    EXPECT_TRUE(Enemies().empty());
}

INSTANTIATE_TEST_SUITE_P(Level, EmptyDrawTest,
                         testing::Values(EmptyDrawRow{"RingBlocked", true, 5, "spawn-point pool is empty"},
                                         EmptyDrawRow{"NoWeight", false, 0, "weighted enemy list is empty"}),
                         test::RowName());

// Loaded enemies are rebuilt from their saved state and bypass the wave's count and the spawn
// event; an entry with health 0 makes no enemy, so two entries give one.
TEST_F(SpawnerTest, ResumedEnemiesKeepTheirHealthAndAreNotCounted) {
    Build();
    std::vector<SpawnedEnemie> saved(2);
    saved[0].prefabName = "Walker";
    saved[0].CurentHealth = 4;
    saved[0].Position = {1, 0, 2};
    saved[1].prefabName = "Walker";
    saved[1].CurentHealth = 0;  // died before the save
    saved[1].Position = {3, 0, 3};
    spawner->SpawnLoadedEnemies(saved);
    auto made = Enemies();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->Health, 4);
    EXPECT_EQ(made[0]->PrefabName, "Walker");
    EXPECT_EQ(made[0]->transform().position(), (Vector3{1, 0, 2}));
    EXPECT_EQ(made[0]->spawner, spawner);
    EXPECT_EQ(made[0]->PlayerLamp, lamp);
    EXPECT_EQ(spawner->Spawn, 0);
    EXPECT_EQ(Fired("SpawnEnemy"), 0);
}

}  // namespace
}  // namespace nb::test
