// What the HUD says, read as the player reads it: the labels a run's report lists (wave banners, survival's
// goal, a won level's "+points" going at the next level), and the closing line of a won world.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/runner.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "player/player.h"
#include "support/rows.h"
#include "support/run_content.h"

namespace nb {
namespace {

using namespace nb::test;
using test::PrintTo;

RunOptions Options(std::string levels, bool autoplay, std::string script = "") {
    return ContentRun(std::move(levels), autoplay, std::move(script));
}

std::unique_ptr<HeadlessRun> Start(RunOptions o) {
    statics::ResetAll();
    auto r = std::make_unique<HeadlessRun>(std::move(o));
    std::string error;
    EXPECT_TRUE(r->Start(error)) << error;
    return r;
}

// The shown labels by path, as the report lists them.
std::map<std::string, std::string> ByPath(const Json& labels) {
    std::map<std::string, std::string> out;
    for (const Json& l : labels) out[l.at("path").get<std::string>()] = l.at("text").get<std::string>();
    return out;
}
std::map<std::string, std::string> Shown(const HeadlessRun& r) {
    return ByPath(Json::parse(r.ShownLabelsJson()));
}
std::optional<std::string> Text(const std::map<std::string, std::string>& labels, const std::string& path) {
    auto it = labels.find(path);
    if (it == labels.end()) return std::nullopt;
    return it->second;
}

constexpr const char* kBannerNumber = "HUD/Content/WaveTitle/WaveNumber";
constexpr const char* kBannerWord = "HUD/Content/WaveTitle/WaveNumber/WaveName";
constexpr const char* kHeadline = "HUD/Content/LevelInfo/LevelNumber";
constexpr const char* kKills = "HUD/Content/KilledEnemiesObj/KilledEnemies";
constexpr const char* kClock = "HUD/Content/TimeLeftObj/TimeLeft";
constexpr const char* kWonPoints = "HUD/Content/PointsLevel";

// Steps until `done` holds (false when the run ends or `seconds` of game time pass first).
bool StepUntil(HeadlessRun& r, const std::function<bool()>& done, double seconds = 240) {
    while (r.engine().time().unscaledTime() < seconds) {
        if (done()) return true;
        if (!r.Step()) return done();
    }
    return done();
}

TEST(HudWordsTest, TheReportListsTheLabelsShownAtTheEnd) {
    // The banner plays in half a second after the wave's start and fades out within a few seconds.
    const char* script = "wait for WaveName\nwait 1 s\nquit\n";
    auto r = Start(Options(Levels({LevelOf(0, 0, {WaveOf("Idle", 3)})}), false, script));
    ASSERT_EQ(r->Run(), "quit");
    const Json report = Json::parse(r->ReportJson());
    const auto labels = ByPath(report.at("final").at("labels"));
    EXPECT_EQ(Text(labels, kBannerNumber), "1");
    EXPECT_EQ(Text(labels, kBannerWord), "Level");
    EXPECT_EQ(Text(labels, kHeadline), "1/1");
    EXPECT_EQ(Text(labels, kKills), "0/3");
    EXPECT_EQ(Text(labels, "HUD/Content/PointsBox/Points"), "0");
    // Hidden windows and empty texts are not what the player sees.
    EXPECT_FALSE(Text(labels, "HUD/Content/DefeatPanel/DefeatTitle"));
    EXPECT_FALSE(Text(labels, "HUD/Content/PauseWindow/PauseTitle"));
    EXPECT_FALSE(Text(labels, kClock));
    EXPECT_EQ(report.at("final").at("labels"), Json::parse(r->ShownLabelsJson()));

    // A window opened in the run's last step is listed in the player's words, not by its text ids.
    r->ui()->DefeatPanel->SetActive(true);
    const auto opened = Shown(*r);
    EXPECT_EQ(Text(opened, "HUD/Content/DefeatPanel/DefeatTitle"), "Defeat");
    EXPECT_EQ(Text(opened, "HUD/Content/DefeatPanel/DefeatMenuButton/DefeatMenuButtonLabel"), "Main menu");

    // Once faded out the banner is gone from the list, though its object stays active.
    auto later = Start(Options(Levels({LevelOf(0, 0, {WaveOf("Idle", 3)})}), false, "wait 8 s\nquit\n"));
    ASSERT_EQ(later->Run(), "quit");
    ASSERT_TRUE(later->ui()->WaveNumber->gameObject().activeInHierarchy());
    const auto faded = Shown(*later);
    EXPECT_FALSE(Text(faded, kBannerNumber));
    EXPECT_FALSE(Text(faded, kBannerWord));
    EXPECT_EQ(Text(faded, kKills), "0/3");
}

struct BannerCase {
    const char* label;
    std::function<std::string()> levels;
    bool survival;
    int level;  // the story level the run starts at
    int wave;   // the wave whose banner is read
    const char* number;
    const char* word;
};

class WaveBannerTest : public ::testing::TestWithParam<BannerCase> {};

TEST_P(WaveBannerTest, NamesTheLevelFirstAndThenTheWave) {
    const BannerCase& c = GetParam();
    RunOptions o = Options(c.levels(), true);
    o.survival = c.survival;
    o.level = c.level;
    auto r = Start(std::move(o));
    // Past the banner's start: it plays in half a second after the wave's setup.
    double setUp = -1;
    ASSERT_TRUE(StepUntil(*r,
                          [&] {
                              Spawner* s = r->spawner();
                              if (setUp < 0 && s && s->CurentWave == c.wave && r->ui() &&
                                  r->ui()->Content->activeSelf())
                                  setUp = r->engine().time().time();
                              return setUp >= 0 && r->engine().time().time() >= setUp + 0.8;
                          }))
        << "wave " << c.wave << " never started: " << r->result();
    const auto labels = Shown(*r);
    EXPECT_EQ(Text(labels, kBannerNumber), c.number);
    EXPECT_EQ(Text(labels, kBannerWord), c.word);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, WaveBannerTest,
    ::testing::Values(
        BannerCase{
            "StoryOpensWithTheLevelsNumber",
            [] {
                return Levels({LevelOf(0, 0, {WaveOf("Weak", 1)}), LevelOf(1, 1, {WaveOf("Weak", 2)})});
            },
            false, 1, 0, "2", "Level"},
        BannerCase{"AKillWaveAfterTheFirst",
                   [] {
                       return Levels({LevelOf(0, 0, {WaveOf("Weak", 1), WaveOf("Weak", 2)})});
                   },
                   false, 0, 1, "2", "Wave"},
        BannerCase{"AHoldOutWaveAfterTheFirst",
                   [] {
                       return Levels({LevelOf(0, 0, {WaveOf("Weak", 1)}),
                                      LevelOf(1, 1, {WaveOf("Weak", 1), WaveOf("Idle", 8, "hold_out")})});
                   },
                   false, 1, 1, "2", "Wave"},
        BannerCase{
            "SurvivalsFirstWave",
            [] {
                return Levels({LevelOf(0, 0, {WaveOf("Weak", 1)})}, {WaveOf("Weak", 1), WaveOf("Weak", 1)});
            },
            true, 0, 0, "1", "Wave"},
        BannerCase{"SurvivalsHoldOutWave",
                   [] {
                       return Levels({LevelOf(0, 0, {WaveOf("Weak", 1)})},
                                     {WaveOf("Weak", 1), WaveOf("Idle", 8, "hold_out")});
                   },
                   true, 0, 1, "2", "Wave"}),
    RowName());

// Survival has no level number: the headline carries the wave's own goal, and the kill row the run's kills.
TEST(HudWordsTest, SurvivalShowsItsWavesOwnGoal) {
    RunOptions o = Options(
        Levels({LevelOf(0, 0, {WaveOf("Weak", 1)})}, {WaveOf("Idle", 8, "hold_out"), WaveOf("Weak", 3)}),
        true);
    o.survival = true;
    auto r = Start(std::move(o));
    ASSERT_TRUE(
        StepUntil(*r, [&] { return r->ui() && r->ui()->Content->activeSelf() && r->ui()->time < 8; }));
    auto labels = Shown(*r);
    ASSERT_TRUE(Text(labels, kClock));
    EXPECT_EQ(Text(labels, kHeadline), Text(labels, kClock));
    EXPECT_NE(Text(labels, kHeadline), "0:00");

    ASSERT_TRUE(StepUntil(*r, [&] { return r->spawner()->CurentWave == 1 && r->ui()->NeedToKill == 3; }));
    EXPECT_EQ(Text(Shown(*r), kHeadline), "0/3");
    ASSERT_TRUE(StepUntil(*r, [&] { return r->player()->KilledEnemies == 1; })) << r->result();
    labels = Shown(*r);
    EXPECT_EQ(Text(labels, kHeadline), "1/3");
    EXPECT_EQ(Text(labels, kKills), "1");
}

// The "+points" of a won level stands while the player walks to the next point, and goes as that level
// starts: in a world and in the tutorial.
TEST(HudWordsTest, AWonLevelsPointsGoAtTheNextLevel) {
    for (const bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial ? "the tutorial" : "a world");
        Json levels = Json::parse(Levels({LevelOf(0, 0, {WaveOf("Weak", 2)}), LevelOf(1, 1, {WaveOf("Weak", 2)}),
                                          LevelOf(2, 2, {WaveOf("Weak", 2)})}));
        // The tutorial's levels stand at points of their own too, so there is a walk between them.
        for (int i = 0; i < 3; ++i) levels["TutorialWorld"]["Levels"][i]["LevelPoint"] = i;
        RunOptions o = Options(levels.dump(), true);
        o.tutorial = tutorial;
        auto r = Start(std::move(o));
        ASSERT_TRUE(StepUntil(*r, [&] { return r->levelController() && r->levelController()->LevelId == 1; }));
        const auto walking = Shown(*r);
        ASSERT_TRUE(Text(walking, kWonPoints));
        EXPECT_EQ(Text(walking, kWonPoints)->front(), '+');
        // Arrived: the new level has begun.
        ASSERT_TRUE(StepUntil(*r, [&] { return !r->ui()->Completed && !r->levelController()->IsCompleted; }));
        EXPECT_FALSE(Text(Shown(*r), kWonPoints));
    }
}

// A world's end puts the level's wave back to 0; that is the world's close, never a new wave's line.
TEST(HudWordsTest, AWonWorldClosesWithALineOfItsOwn) {
    RunOptions o = Options(
        Levels({LevelOf(0, 0, {WaveOf("Weak", 2)}), LevelOf(1, 1, {WaveOf("Weak", 1), WaveOf("Weak", 2)})}),
        true);
    o.printWaves = true;
    testing::internal::CaptureStdout();
    auto r = Start(std::move(o));
    const std::string result = r->Run();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, "completed");
    const int points = r->levelController()->PointsInLevel();
    EXPECT_NE(out.find("world 1 level 2 wave 2: kills 2, points " + std::to_string(points)),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("world 1 level 2 wave 1: kills 0"), std::string::npos) << out;
    EXPECT_NE(out.find("world 1 completed: points " + std::to_string(points) + ", battery "),
              std::string::npos)
        << out;

    const Json report = Json::parse(r->ReportJson());
    const Json& waves = report.at("waves");
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(waves.back().at("level"), 1);
    EXPECT_EQ(waves.back().at("wave"), 1);
    EXPECT_EQ(waves.back().at("kills"), 2);
    ASSERT_TRUE(report.contains("closing"));
    EXPECT_EQ(report.at("closing").at("world"), 0);
    EXPECT_EQ(report.at("closing").at("level"), 1);
    EXPECT_EQ(report.at("closing").at("points"), points);
}

}  // namespace
}  // namespace nb
