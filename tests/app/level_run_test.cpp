// Whole levels played through the headless runner on the game's scenes, with small level lists of their
// own so each test shows one thing: banking at a world's end, a hold-out wave's length, a defeat, survival
// from a checkpoint, a second-chance rescue, an ability taken between levels, a power-up from its button,
// and the same seed giving the same run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/runner.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "player/camera_rig.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "support/run_content.h"

namespace nb {
namespace {

using namespace nb::test;

struct Run {
    std::unique_ptr<HeadlessRun> run;
    Json report;
};

RunOptions Options(std::string levels, bool autoplay, std::string script = "",
                   std::function<void(Engine&)> more = nullptr) {
    return ContentRun(std::move(levels), autoplay, std::move(script), std::move(more));
}

class LevelRunTest : public ::testing::Test {
protected:
    // Points and other progress live in statics that outlast a run, so each test starts from a
    // reset. A test that starts several runs must repeat the reset itself.
    void SetUp() override { statics::ResetAll(); }
    // A failed start is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the caller gets the run object either way.
    std::unique_ptr<HeadlessRun> Start(RunOptions o) {
        auto r = std::make_unique<HeadlessRun>(std::move(o));
        std::string error;
        EXPECT_TRUE(r->Start(error)) << error;
        return r;
    }
    static int Setting(HeadlessRun& r, const char* key) { return r.engine().settings().GetInt(key); }
    // Looks through everything logged since the start for an exact name, so it tells that an event
    // happened, not when or how often.
    static bool Reported(HeadlessRun& r, std::string_view name) {
        for (const auto& a : r.engine().analytics().events())
            if (a.name == name) return true;
        return false;
    }
};

TEST_F(LevelRunTest, AWorldWonBanksItsPointsAndStoresTheProgress) {
    auto r = Start(
        Options(Levels({LevelOf(0, 0, {WaveOf("Weak", 2)}), LevelOf(1, 1, {WaveOf("Weak", 2)})}), true));
    ASSERT_EQ(r->Run(), "completed");
    int run = r->levelController()->PointsInLevel();
    EXPECT_GE(run, 40);  // four kills of ten points, and maybe a combo bonus
    EXPECT_EQ(CurrencyManager::Points(), run);
    EXPECT_EQ(Setting(*r, "Points"), run);
    EXPECT_EQ(Setting(*r, "World_0"), 2);
    EXPECT_EQ(Setting(*r, "MaxWorldCompleted"), 1);
    EXPECT_EQ(Setting(*r, "KillAllCount"), 1);  // the world's fixed reward
    EXPECT_TRUE(Reported(*r, "Loc_start_01_01"));
    EXPECT_TRUE(Reported(*r, "Loc_start_02_01"));
}

TEST_F(LevelRunTest, AHoldOutWaveLastsItsSeconds) {
    auto r = Start(Options(Levels({LevelOf(0, 0, {WaveOf("Idle", 8, "hold_out")})}), false));
    double start = -1, paused = -1;
    // At most 900 frames, 30 s of game time, so a wave that never ends fails the checks below
    // instead of hanging the test.
    for (int i = 0; i < 30 * 30 && paused < 0; ++i) {
        r->Step();
        GameUI* ui = r->ui();
        if (start < 0 && Reported(*r, "Loc_start_01_01")) start = r->engine().time().time();
        // A pause counts only once the level's start has been seen; otherwise the difference below
        // could be taken from an unset start.
        if (start >= 0 && ui && ui->IsLevelPause) paused = r->engine().time().time();
    }
    ASSERT_GE(start, 0);
    ASSERT_GE(paused, 0);
    // Both moments are read once per frame, so the tolerance is one and a half frames: 1.5 / 30 =
    // 0.05 s.
    EXPECT_NEAR(paused - start, 8.0, 1.5 / 30);
    EXPECT_EQ(r->result(), "");  // nobody reached the player
}

// A world's run lasts as long as its levels do; only a limit asked for cuts it short.
TEST_F(LevelRunTest, AWorldRunHasNoTimeLimitUnlessOneIsGiven) {
    struct Row {
        double limit;
        const char* result;
    } rows[] = {{-1, "completed"}, {100, "time limit"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        // SetUp runs once for the whole test, not once per row.
        statics::ResetAll();
        // 650 s is well beyond the 300 s that Options sets, so the first row completes only if -1
        // really lifts the limit.
        RunOptions o = Options(Levels({LevelOf(0, 0, {WaveOf("Idle", 650, "hold_out")})}), true);
        // Five frames a second keep the long wave cheap: 650 s take 3250 steps instead of 19500.
        o.fps = 5;
        o.timeLimit = row.limit;
        auto r = Start(std::move(o));
        EXPECT_EQ(r->Run(), row.result);
        if (row.limit < 0) {
            EXPECT_GT(r->engine().time().unscaledTime(), 650);
        }
    }
}

// Nothing ever dies and nothing comes: the run says it is stuck instead of running for ever.
TEST_F(LevelRunTest, ARunThatMakesNoProgressEndsAsStalled) {
    RunOptions o = Options(Levels({LevelOf(0, 0, {WaveOf("Idle", 1)})}), false);
    o.fps = 10;
    // With no time limit and nobody playing, the stall check is the only thing left to end the
    // run.
    o.timeLimit = -1;
    o.stallLimit = 30;
    auto r = Start(std::move(o));
    EXPECT_EQ(r->Run(), "stalled");
    // The stall limit is 30 s; the other 30 s leave room for loading and the wave's start.
    EXPECT_LT(r->engine().time().unscaledTime(), 60);
    EXPECT_EQ(r->engine().log().Count(LogLevel::Error, "no progress"), 1u);
}

TEST_F(LevelRunTest, ADefeatBanksTheRunAndReportsWhereItHappened) {
    auto r = Start(Options(Levels({LevelOf(0, 0, {WaveOf("Weak", 2), WaveOf("Tough", 1)})}), true));
    ASSERT_EQ(r->Run(), "defeat");
    int run = r->levelController()->PointsInLevel();
    EXPECT_GE(run, 20);
    EXPECT_EQ(Setting(*r, "Points"), run);
    EXPECT_EQ(Setting(*r, "SaveGame"), 0);
    EXPECT_TRUE(Reported(*r, "Loc_dead_01_01_02"));
    EXPECT_TRUE(r->ui()->DefeatPanel->activeSelf());
    // The fatal bite is lit and the night's darkness lifted from it: it reads as what happened.
    Player* p = r->player();
    ASSERT_TRUE(p->BiteLight);
    EXPECT_TRUE(p->BiteLight->activeSelf());
    auto* darkness = p->BeamImage->transform().parent()->gameObject().GetComponent<CanvasGroup>();
    ASSERT_NE(darkness, nullptr);
    EXPECT_LT(darkness->alpha, 1);
}

TEST_F(LevelRunTest, SurvivalStartsAtTheCheckpointAndRaisesTheRecord) {
    std::vector<Json> endless(8, WaveOf("Weak", 2));
    // The script stores a record of 5 before play, and that is the checkpoint the start event must
    // name.
    RunOptions o =
        Options(Levels({LevelOf(0, 0, {WaveOf("Weak", 1)})}, endless), true, "set int SurvivalRecord 5\n");
    o.survival = true;
    o.timeLimit = 120;
    auto r = Start(std::move(o));
    // The limit is the expected end here: the bot is meant to be still alive after 120 s.
    EXPECT_EQ(r->Run(), "time limit");
    EXPECT_TRUE(Reported(*r, "Survival_start_05"));
    // At least one wave past the stored 5 is needed; at 5 the next check would hold even if the
    // record had never been raised.
    EXPECT_GE(r->spawner()->CurentWave, 6);
    EXPECT_EQ(Setting(*r, "SurvivalRecord"), r->spawner()->CurentWave);
    EXPECT_FALSE(Reported(*r, "Loc_start_01_01"));
}

TEST_F(LevelRunTest, ASecondChanceRescuesThePlayerAndPlayGoesOn) {
    auto r = Start(Options(Levels({LevelOf(0, 0, {WaveOf("Tough", 2)})}), false));
    // Own the second chance from the start.
    while (!r->player() || !r->spawner() || r->engine().time().time() < 0.5) ASSERT_TRUE(r->Step());
    r->player()->SecondChance = true;
    auto* camera = r->engine().FindObjectOfType<CameraMovement>();
    ASSERT_NE(camera, nullptr);
    double rescued = -1;
    for (int i = 0; i < 30 * 120 && rescued < 0; ++i) {
        ASSERT_TRUE(r->Step()) << "the run ended: " << r->result();
        if (r->player()->SecondChanceUse) rescued = r->engine().time().time();
    }
    ASSERT_GE(rescued, 0) << "no enemy reached the player";
    for (int i = 0; i < 30 * 3; ++i) ASSERT_TRUE(r->Step()) << r->result();
    EXPECT_FALSE(r->ui()->GameOver);
    EXPECT_TRUE(camera->Follow);
    EXPECT_FALSE(r->player()->StartEnemyAttack);
    EXPECT_FALSE(r->player()->BiteLight->activeSelf());  // the rescue ends the bite's light
    EXPECT_GE(r->engine().Service<AudioManager>().CountFired("SecondChance"), 1);
    EXPECT_GE(r->player()->KilledEnemies, 1);  // the attacker died in the rescue
}

TEST_F(LevelRunTest, AnAbilityTakenAtALevelsEndChangesTheLamp) {
    // Only lamp abilities are on offer; the bot takes damage-up first.
    auto charData = Files::ReadAll(std::string(NB_TEST_ASSETS_DIR) + "/resources/CharacterData.json");
    ASSERT_TRUE(charData);
    // The last two arguments make a syntax error throw and let the file contain comments.
    Json c = Json::parse(*charData, nullptr, true, true);
    for (const char* a : {"beaconAbility", "radarAbility", "headshotAbility", "secondChanceAbility"})
        c[a]["Weight"] = 0;
    // Equal weights leave the choice among the three to the bot's own preference, not to the odds.
    for (const char* a : {"batteryAbility", "powerAbility", "rechargeAbility"}) c[a]["Weight"] = 1;
    auto r =
        Start(Options(Levels({LevelOf(0, 0, {WaveOf("Weak", 2)}), LevelOf(1, 1, {WaveOf("Weak", 2)})}), true,
                      "", [text = c.dump()](Engine& e) { e.resources().AddSource("CharacterData", text); }));
    float before = -1;
    while (r->Step()) {
        // Keeps the first power above zero, so a lamp not yet set up is not taken as the starting
        // value.
        if (before < 0 && r->lamp() && r->lamp()->Power > 0) before = r->lamp()->Power;
        // Stops as soon as the second level is current, when only one ability can have been taken.
        if (r->levelController() && r->levelController()->LevelId == 1) break;
    }
    ASSERT_EQ(r->levelController()->LevelId, 1) << r->result();
    EXPECT_EQ(r->lamp()->PowerLevel, 1);
    EXPECT_TRUE(Reported(*r, "Passive_05"));
    EXPECT_GT(r->lamp()->Power, before);
}

TEST_F(LevelRunTest, APowerUpFromItsButtonKillsAndUsesTheStock) {
    // The script needs about 7 s (6 s for the wave to come in, 1 s for the kill to take effect),
    // which fits the 8 s loop below.
    auto r = Start(Options(Levels({LevelOf(0, 0, {WaveOf("Idle", 3)})}), false,
                           "set int KillAllCount 1\nwait 6 s\ntap PowerKillAll\nwait 1 s\n"));
    while (r->engine().time().time() < 8 && r->Step()) {
    }
    EXPECT_TRUE(Reported(*r, "Power_use_0"));
    EXPECT_EQ(Setting(*r, "KillAllCount"), 0);
    // All three had come in by then, and all three died.
    EXPECT_EQ(r->player()->KilledEnemies, 3);
    // Dead zombies may still be in the scene, so their health is checked rather than their
    // absence.
    for (Enemie* e : r->engine().FindObjectsOfType<Enemie>()) EXPECT_LE(e->Health, 0);
}

TEST_F(LevelRunTest, TheSameSeedGivesTheSameRun) {
    // Plays the game's own levels, with no content replaced. The reset comes before the run is
    // built, so nothing a previous run left in the statics can make two equal seeds differ.
    auto play = [](uint64_t seed) {
        RunOptions o;
        o.assetsDir = NB_TEST_ASSETS_DIR;
        o.fps = 30;
        o.autoplay = true;
        o.printWaves = false;
        o.seed = seed;
        o.timeLimit = 45;
        statics::ResetAll();
        HeadlessRun r(o);
        std::string error;
        EXPECT_TRUE(r.Start(error)) << error;
        r.Run();
        return r.ReportJson();
    };
    std::string a = play(7), b = play(7), c = play(8);
    EXPECT_EQ(a, b);
    // Without a differing seed, the equality above would also hold for a report that ignored the
    // seed altogether.
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace nb
