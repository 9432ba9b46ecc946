// The tutorial played headless on the game's own content: a first start through all three levels to the
// main menu, a run killed in the middle of the combat lesson resumed at its saved step, and the backlight
// and broken-lamp lessons of the story starting when their conditions first occur, once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "flow/scene_loader.h"
#include "level/level_controller.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "progress/character.h"
#include "progress/upgrades.h"
#include "support/rows.h"
#include "tutorial/highlights.h"
#include "tutorial/tutorial_combat.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

namespace fs = std::filesystem;
using Json = nlohmann::json;

class TutorialRunTest : public ::testing::Test {
protected:
    fs::path dataDir;

    void SetUp() override {
        statics::ResetAll();
        // A folder no other run shares: a name of the test's own would be the same in every checkout on the
        // machine, and another checkout's run of this test would wipe it mid-run.
        std::string pattern = (fs::temp_directory_path() / "nightbeam-tutorial-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
    }
    void TearDown() override { fs::remove_all(dataDir); }

    // The common set-up: the bot plays, at 30 frames a second. With tutorial false the caller
    // chooses another way in, such as boot or its own prepare step.
    RunOptions Options(bool tutorial = true) {
        RunOptions o;
        o.assetsDir = NB_TEST_ASSETS_DIR;
        o.dataDir = dataDir;
        o.fps = 30;
        o.autoplay = true;
        o.tutorial = tutorial;
        o.printWaves = false;
        o.timeLimit = 600;
        return o;
    }
    // A failed start is recorded with EXPECT because gtest's ASSERT macros work only in functions
    // that return void; the run is handed back either way.
    std::unique_ptr<HeadlessRun> Start(RunOptions o) {
        statics::ResetAll();  // a new process
        auto r = std::make_unique<HeadlessRun>(std::move(o));
        std::string error;
        EXPECT_TRUE(r->Start(error)) << error;
        return r;
    }
    // Keeps the events whose name begins with "Tutor", in the order they were logged; rfind with
    // position 0 can match only at the start.
    static std::vector<std::string> TutorEvents(HeadlessRun& r) {
        std::vector<std::string> out;
        for (const auto& a : r.engine().analytics().events())
            if (a.name.rfind("Tutor", 0) == 0) out.push_back(a.name);
        return out;
    }
    static int Setting(HeadlessRun& r, const char* key) { return r.engine().settings().GetInt(key); }
    // Null while no TutorialCombat is loaded, so code that polls from the first frame has to check
    // it.
    static TutorialCombat* Lesson(HeadlessRun& r) { return r.engine().FindObjectOfType<TutorialCombat>(); }
    // A panel that is not found counts as hidden. activeSelf reads the panel's own switch and not
    // those of its parents.
    static bool PanelShown(HeadlessRun& r, int panel) {
        GameObject* p = r.engine().Find("HUD/Tutorial/Panel" + std::to_string(panel));
        return p && p->activeSelf();
    }
};

TEST_F(TutorialRunTest, AFirstStartPlaysTheWholeTutorialToTheMainMenu) {
    auto r = Start(Options());
    ASSERT_EQ(r->Run(), "main menu");
    EXPECT_EQ(Setting(*r, "CombatTutorial"), 1);
    EXPECT_EQ(Setting(*r, "TutorLevelCompleted"), 1);
    EXPECT_EQ(Setting(*r, "CombatTutorialProgress"), 7);
    EXPECT_GT(Setting(*r, "Points"), 0);
    // Every panel's highlight was shown, in order (the battery's panel has none; the warning may come in).
    std::vector<std::string> events = TutorEvents(*r);
    // The warning's event may or may not occur, so it is taken out wherever it stands; the rest
    // can then be compared as one exact list.
    std::erase(events, "Tutor11");
    EXPECT_EQ(events, (std::vector<std::string>{"Tutor0", "Tutor1", "Tutor2", "Tutor3", "Tutor4", "Tutor6", "Tutor7",
                                                "Tutor8", "Tutor9", "Tutor10"}));
    for (const char* level : {"Loc_start_01_01", "Loc_start_02_01", "Loc_start_03_01"}) {
        bool started = false;
        for (const auto& a : r->engine().analytics().events()) started |= a.name == level;
        EXPECT_TRUE(started) << level;
    }
}

// The game's own start on a fresh data folder: logo, terms, the tutorial's three levels with the first
// upgrade bought, then the menu and its own tutorial, which leads into the first world.
TEST_F(TutorialRunTest, AFirstStartFromTheBootPlaysBothTutorialsIntoTheFirstWorld) {
    RunOptions o = Options(false);
    o.boot = true;
    o.timeLimit = 0;
    o.scriptText = "wait 2.5 s\ntap AcceptTerms\nwait 600 s\n";  // the player accepts the terms
    auto r = Start(std::move(o));
    bool logo = false, terms = false;
    auto inMenu = [&] {
        Scene* active = r->engine().GetActiveScene();
        return active && active->name() == "MainMenu";
    };
    for (int frame = 0; !inMenu(); ++frame) {
        ASSERT_LT(frame, 30 * 400) << "no main menu; the run is in " << r->engine().GetActiveScene()->name();
        ASSERT_TRUE(r->Step()) << r->result();
        SceneLoader* loader = r->sceneLoader();
        logo |= loader->Logo && loader->Logo->activeSelf();
        terms |= loader->Terms && loader->Terms->activeSelf();
    }
    EXPECT_TRUE(logo);
    EXPECT_TRUE(terms);
    EXPECT_EQ(Setting(*r, "TermsOfUse"), 1);
    EXPECT_EQ(Setting(*r, "CombatTutorial"), 1);
    EXPECT_EQ(Setting(*r, "TutorLevelCompleted"), 1);
    EXPECT_EQ(Setting(*r, "CombatTutorialProgress"), 7);
    EXPECT_FALSE(r->engine().GetSceneByName("Tutorial")) << "the tutorial scene is unloaded";
    EXPECT_EQ(Setting(*r, "Capacity"), 1) << "the upgrade panel sold the first capacity level";
    int bought = 0;
    for (const auto& a : r->engine().analytics().events()) bought += a.name == "Upgrade_01_01";
    EXPECT_EQ(bought, 1);
    EXPECT_EQ(Setting(*r, "MenuTutorial"), 0);

    // The menu's own tutorial is there, and its last frame, over play, starts the first world.
    // (The tutorial's own levels reported "Loc_start_01_01" too: the first world's is the second.)
    auto started = [&] {
        int n = 0;
        for (const auto& a : r->engine().analytics().events()) n += a.name == "Loc_start_01_01";
        return n == 2;
    };
    for (int frame = 0; !started(); ++frame) {
        ASSERT_LT(frame, 30 * 60) << "the menu's tutorial did not lead into the first world";
        ASSERT_TRUE(r->Step()) << r->result();
    }
    EXPECT_EQ(Setting(*r, "MenuTutorial"), 1);
    for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(r->Step()) << r->result();  // the menu's unload
    EXPECT_FALSE(r->engine().GetSceneByName("MainMenu")) << "the menu is gone once the level starts";
    EXPECT_EQ(r->engine().GetActiveScene()->name(), "neighborhood");
    std::vector<std::string> events = TutorEvents(*r);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "Tutor0");
    auto done = std::find(events.begin(), events.end(), "Tutor10");
    ASSERT_NE(done, events.end());
    EXPECT_EQ(std::vector<std::string>(done + 1, events.end()),
              (std::vector<std::string>{"Tutor30", "Tutor31", "Tutor32"}));
}

struct UpgradeRow {
    const char* label;
    int points;    // stored before the start
    int capacity;  // capacity levels bought before the start; -1: all of them
    bool buys;
};

class UpgradePanelTest : public TutorialRunTest, public ::testing::WithParamInterface<UpgradeRow> {
protected:
    HeadlessRun* run = nullptr;
    UISystem& ui() { return run->engine().Service<UISystem>(); }
    bool Shown(const std::string& path) { return run->engine().Find(path) != nullptr; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(run->Step()) << run->result();
    }
    // Frames until the tap area at `path` accepts taps.
    void UntilReady(const std::string& path) {
        for (int frame = 0;; ++frame) {
            ASSERT_LT(frame, 30 * 60) << path << " never accepted a tap";
            GameObject* g = run->engine().Find(path);
            auto* tap = g ? g->GetComponent<TutorialEmpty>() : nullptr;
            if (tap && tap->PressReady) return;
            ASSERT_TRUE(run->Step()) << run->result();
        }
    }
};

// The won last level, resumed on its result panel: panel 8's tap leads to the purchase on panel 9.
TEST_P(UpgradePanelTest, ThePanelSellsTheNextCapacityLevelAndMovesOnOnlyOnceItIsBought) {
    UpgradeRow row = GetParam();
    if (row.capacity < 0) {
        const Json data = Json::parse(*Files::ReadAll(std::string(NB_TEST_ASSETS_DIR) + "/resources/UpgradesData.json"));
        row.capacity = static_cast<int>(data["CapacityValues"].size());
    }
    RunOptions o = Options();
    o.autoplay = false;
    o.scriptText = "set int CombatTutorialProgress 7\nset int TutorLevelCompleted 1\nset int Points " +
                   std::to_string(row.points) + "\nset int Capacity " + std::to_string(row.capacity) + "\n";
    auto r = Start(std::move(o));
    run = r.get();
    const std::string panel9 = "HUD/Tutorial/Panel9";
    UntilReady("HUD/Tutorial/Panel8/Tutor8Tap");
    ASSERT_TRUE(ui().Press("Tutor8Tap"));
    Frames(2);
    ASSERT_TRUE(Shown(panel9));
    const auto& prices = r->engine().FindObjectOfType<UpgradesManager>()->CapacityValues;
    ASSERT_EQ(row.buys, row.capacity < static_cast<int>(prices.size()));
    const int price = row.buys ? prices[row.capacity].points : 0;
    EXPECT_EQ(CurrencyManager::Points(), row.buys ? std::max(row.points, price) : row.points);

    // A tap beside the line (panel 8's tap area beneath) buys nothing and keeps the lesson here.
    ui().Press("Tutor8Tap");
    Frames(2);
    EXPECT_EQ(Lesson(*r)->Step, 8);
    EXPECT_TRUE(Shown(panel9));
    EXPECT_EQ(Setting(*r, "Capacity"), row.capacity);

    EXPECT_EQ(Shown(panel9 + "/Box/Capacity/Buy"), row.buys);
    EXPECT_EQ(Shown(panel9 + "/Box/Capacity/MaxLevel"), !row.buys);
    const bool frameDrawn = r->engine().Find(panel9 + "/Tutor9Frame")->GetComponent<Image>()->enabled();
    EXPECT_EQ(frameDrawn, row.buys) << "a frame is drawn only around a control that shows";
    if (row.buys) {
        EXPECT_EQ(r->engine().Find(panel9 + "/Box/Capacity/Buy/Price")->GetComponent<Text>()->text,
                  std::to_string(price));
        EXPECT_TRUE(ui().Press("Tutor9Frame"));
    } else {
        EXPECT_FALSE(ui().Press("Tutor9Frame")) << "no frame to tap where no price is";
        Frames(1);
        EXPECT_EQ(Lesson(*r)->Step, 8);
        UntilReady(panel9 + "/Box/Capacity/MaxLevel");
        EXPECT_TRUE(ui().Press(panel9 + "/Box/Capacity/MaxLevel"));
    }
    EXPECT_EQ(Lesson(*r)->Step, 9);
    EXPECT_EQ(Setting(*r, "Capacity"), row.capacity + (row.buys ? 1 : 0));
    const int left = row.buys ? std::max(row.points, price) - price : row.points;
    EXPECT_EQ(CurrencyManager::Points(), left);
    EXPECT_EQ(Setting(*r, "Points"), left);
    int bought = 0;
    for (const auto& a : r->engine().analytics().events()) bought += a.name.rfind("Upgrade_01_", 0) == 0;
    EXPECT_EQ(bought, row.buys ? 1 : 0);
    Frames(1);
    EXPECT_FALSE(Shown(panel9));
    EXPECT_TRUE(Shown("HUD/Tutorial/Panel10"));
}

INSTANTIATE_TEST_SUITE_P(Purses, UpgradePanelTest,
                         ::testing::Values(UpgradeRow{"TooFewPointsAreToppedUpToThePrice", 30, 0, true},
                                           UpgradeRow{"MorePointsKeepTheChange", 750, 0, true},
                                           UpgradeRow{"TheSecondLevelCostsItsOwnPrice", 0, 1, true},
                                           UpgradeRow{"NothingLeftToBuyOffersAWayOn", 80, -1, false}),
                         test::RowName());

// One kill and what the next start must show. The lesson resumes at the last saved step, which can
// lie before the step reached: killed at step 5, it comes back at step 4, in level 1 with panel 4
// open, the game running and 20 points.
struct ResumeRow {
    const char* label;
    int killAtStep;  // the run ends on the first frame at this step
    int savedStep;
    int level;
    int panel;
    bool paused;
    int points;
};

class ResumeRunTest : public TutorialRunTest, public ::testing::WithParamInterface<ResumeRow> {};

TEST_P(ResumeRunTest, ARunKilledInTheLessonResumesAtItsSavedStep) {
    const ResumeRow& row = GetParam();
    {
        auto first = Start(Options());
        for (int frame = 0; !Lesson(*first) || Lesson(*first)->Step < row.killAtStep; ++frame) {
            ASSERT_LT(frame, 30 * 400) << "never reached step " << row.killAtStep;
            ASSERT_TRUE(first->Step()) << first->result();
        }
        EXPECT_EQ(Setting(*first, "CombatTutorialProgress"), row.savedStep);
    }  // killed: nothing more is stored

    auto second = Start(Options());
    for (int frame = 0; frame < 36; ++frame) ASSERT_TRUE(second->Step());
    ASSERT_NE(second->levelController(), nullptr);
    EXPECT_EQ(second->levelController()->LevelId, row.level);
    EXPECT_EQ(Lesson(*second)->Step, row.savedStep);
    EXPECT_TRUE(PanelShown(*second, row.panel));
    EXPECT_EQ(second->engine().time().timeScale() == 0, row.paused);
    EXPECT_EQ(second->levelController()->PointsInLevel(), row.points);
    EXPECT_EQ(second->Run(), "main menu");
    EXPECT_EQ(Setting(*second, "CombatTutorial"), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, ResumeRunTest,
                         ::testing::Values(ResumeRow{"InTheFirstWave", 3, 0, 0, 0, true, 0},
                                           ResumeRow{"InTheBatteryLevel", 5, 4, 1, 4, false, 20},
                                           ResumeRow{"InTheLastLevel", 7, 7, 2, 7, true, 40}),
                         test::RowName());

// A world of two levels whose lamp breaks at its first check, played by a player who owns backlights.
TEST_F(TutorialRunTest, TheStorysLessonsOpenWhenTheirConditionsFirstOccurAndOnlyOnce) {
    const char* kLurker = R"({"template": "Enemies/Walker", "name": "Lurker",
        "components": [{"type": "Enemie", "Health": 240, "MoveSpeed": 30}]})";
    // Built by calling the lambda at once. It starts from the game's own level list and replaces
    // only the levels of the first world, so the rest of the list stays as the game has it. A
    // StartBreakingChance of 1 makes the lamp break at its first check.
    auto levels = [] {
        auto wave = Json{{"Length", 6}, {"WaitingTime", 1}, {"Radius", 7}, {"type", "kill_enemies"}, {"SpawnMin", 0.5},
                         {"SpawnMax", 1.0}, {"StartBreakingChance", 1}, {"UpBreakingChance", 0},
                         {"enemies", {{{"Enemie", "Lurker"}, {"Weight", 1}}}}};
        auto level = [&](int id) {
            return Json{{"LevelId", id}, {"LevelPoint", id}, {"type", "kill_enemies"}, {"GoalValue", 6}, {"Waves", {wave}}};
        };
        Json l = Json::parse(*Files::ReadAll(std::string(NB_TEST_ASSETS_DIR) + "/resources/LevelsEditor.json"));
        l["Worlds"][0]["Levels"] = {level(0), level(1)};
        return l.dump();
    }();
    // The prepare step holds levels and kLurker by reference, so both must outlive each run that
    // is started with it.
    auto story = [&] {
        RunOptions o = Options(false);
        o.prepare = [&](Engine& e) {
            e.resources().AddSource("LevelsEditor", levels);
            e.resources().AddSource("Enemies/Lurker", kLurker);
            // Given only where no count is stored. The second run shares the data folder and so
            // keeps what the first left, instead of being handed a new backlight.
            if (!e.settings().HasKey("BacklightCount")) e.settings().SetInt("BacklightCount", 1);
        };
        return o;
    };
    std::vector<std::string> lessons = {"Tutor20", "Tutor21", "Tutor22", "Tutor23"};
    {
        auto r = Start(story());
        const std::string result = r->Run();
        // Winning or losing does not matter here, as long as the level was played to an end.
        EXPECT_TRUE(result == "completed" || result == "defeat") << result;
        std::vector<std::string> events = TutorEvents(*r);
        // Exactly one of each: a lesson that never opened and one that opened twice in the run
        // both fail.
        for (const auto& e : lessons) EXPECT_EQ(std::count(events.begin(), events.end(), e), 1) << e;
        EXPECT_EQ(Setting(*r, "PowerTutorialCompleted"), 1);
        EXPECT_EQ(Setting(*r, "LampBrokenTutorial"), 1);
        bool used = false;
        for (const auto& a : r->engine().analytics().events()) used |= a.name == "Power_use_1";
        EXPECT_TRUE(used) << "the lesson's tap on the framed button used the backlight";
    }
    auto again = Start(story());
    again->Run();
    // The check covers each event that starts with "Tutor", not just the four lessons above.
    EXPECT_TRUE(TutorEvents(*again).empty()) << "each lesson is shown once for good";
}

}  // namespace
}  // namespace nb
