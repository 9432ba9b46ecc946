// The menus driven the way a player drives them, from the game's own start: headless runs from the boot
// whose scripts tap the menu's controls by name, and what the runs leave in the stored settings, the
// report and the loaded scenes. Runs that share a data folder are the same player starting again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "flow/flow_world.h"
#include "level/spawner.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "progress/character.h"
#include "progress/upgrades.h"
#include "support/runs.h"
#include "text/localization_manager.h"

namespace nb {
namespace {

using Json = nlohmann::json;
using test::TempDir;

// A returning player: terms accepted and both tutorials behind them, so the boot ends in the menu.
constexpr const char* kReturning = "set int TermsOfUse 1\nset int CombatTutorial 1\nset int MenuTutorial 1\n";

RunOptions BootRun(const std::filesystem::path& data, std::string script) {
    RunOptions o = test::ScriptedRun(data, std::move(script));
    o.boot = true;
    o.timeLimit = 900;  // a script that waits for ever ends here, as "time limit"
    return o;
}

using test::Play;

struct Report {
    explicit Report(const HeadlessRun& run) : json(Json::parse(run.ReportJson())) {}
    // A stored int; `missing` when the key is not stored.
    int Int(const std::string& key, int missing = -1) const {
        for (const Json& s : json["settings"])
            if (s["key"] == key && s.contains("int")) return s["int"];
        return missing;
    }
    std::string String(const std::string& key) const {
        for (const Json& s : json["settings"])
            if (s["key"] == key && s.contains("string")) return s["string"];
        return "<none>";
    }
    // Analytics events in the order they were sent.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const Json& e : json["analytics"]) out.push_back(e["name"]);
        return out;
    }
    bool Reported(const std::string& event) const {
        const auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    bool Loaded(const std::string& scene) const {
        for (const Json& s : json["scenes"])
            if (s == scene) return true;
        return false;
    }
    bool Warned(const std::string& fragment) const {
        for (const Json& l : json["log"])
            if (l["level"] == "warning" && l["text"].get<std::string>().find(fragment) != std::string::npos)
                return true;
        return false;
    }
    std::string result() const { return json["result"]; }
    std::string activeScene() const { return json["activeScene"]; }
    Json json;
};

// The text of a showing label by path at the end of a run; "<hidden>" when it is not showing.
std::string Label(HeadlessRun& run, std::string_view path) {
    GameObject* g = run.engine().Find(path);
    Text* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->text : "<hidden>";
}

std::shared_ptr<const UpgradesData> Upgrades(HeadlessRun& run) {
    return run.engine().resources().Load<UpgradesData>("UpgradesData");
}

TEST(MenuRunTest, AnUpgradeBoughtInTheMenuIsPaidStoredAndRaisesTheLampInTheNextLevel) {
    TempDir data;
    auto run = Play(BootRun(data.path(), std::string(kReturning) + R"(set int Points 1000
wait for PlayButton
tap UpgradesButton
tap MainMenu/Upgrades/Lines/Capacity/Buy
tap MainMenu/Upgrades/BackButton
tap PlayButton
wait 1 s
)"));
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    auto upgrades = Upgrades(*run);
    ASSERT_TRUE(upgrades && !upgrades->CapacityValues.empty());
    const UpgradeValues& first = upgrades->CapacityValues[0];
    EXPECT_EQ(r.Int("Points"), 1000 - first.points);
    EXPECT_EQ(r.Int("Capacity"), 1);
    EXPECT_TRUE(r.Reported("Upgrade_01_01"));
    EXPECT_EQ(r.activeScene(), "neighborhood");
    EXPECT_TRUE(r.Reported("Loc_start_01_01"));
    ASSERT_NE(run->lamp(), nullptr);
    EXPECT_GT(first.value, 0);
    EXPECT_FLOAT_EQ(run->lamp()->MaxCapacity, upgrades->CapacityBase + first.value);
}

TEST(MenuRunTest, APowerUpBoughtInTheMenuIsUsedInTheLevel) {
    TempDir data;
    auto run = Play(BootRun(data.path(), std::string(kReturning) + R"(set int Points 1000
wait for PlayButton
tap ShopButton
tap MainMenu/Shop/Items/KillAll/Buy
tap MainMenu/Shop/BackButton
tap PlayButton
wait 6 s
tap PowerKillAll
wait 2 frames
)"));
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    EXPECT_FALSE(r.Warned("script line"));  // every tap reached its control
    const auto events = r.Events();
    const auto bought = std::find(events.begin(), events.end(), "Power_buy_0");
    const auto used = std::find(events.begin(), events.end(), "Power_use_0");
    ASSERT_NE(bought, events.end());
    ASSERT_NE(used, events.end());
    EXPECT_LT(bought, used);
    EXPECT_LT(r.Int("Points"), 1000);
    EXPECT_EQ(r.Int("KillAllCount"), 0);  // one bought, one used
    EXPECT_EQ(Label(*run, "HUD/PowerUps/PowerKillAll/PowerKillAllCount"), "0");
}

TEST(MenuRunTest, ALockedWorldsTileDoesNothingUntilTheWorldBeforeItIsCompleted) {
    TempDir data;
    const std::string toWorldTwo = std::string(kReturning) + R"(wait for PlayButton
tap WorldsButton
tap World2
wait 1 s
)";
    {
        auto run = Play(BootRun(data.path(), toWorldTwo + "tap MainMenu/Worlds/Content/Tiles/World2/StartButton\n"
                                                          "wait 1 s\n"));
        ASSERT_TRUE(run);
        const Report r(*run);
        ASSERT_EQ(r.result(), "script done");
        EXPECT_TRUE(r.Loaded("neighborhood"));
        EXPECT_FALSE(r.Loaded("Cemetery"));
        EXPECT_EQ(r.Int("CurentSelectedWorldId"), -1);
        // The tap on the tile lands on its lock; its start control is not there to be pressed.
        EXPECT_TRUE(r.Warned("no control 'MainMenu/Worlds/Content/Tiles/World2/StartButton'"));
        EXPECT_EQ(Label(*run, "MainMenu/Worlds/Content/Tiles/World2/LockTextObj/LockText"),
                  "Complete world 1 to unlock");
    }
    {
        // The same player plays world 1's last level (well equipped, so the bot wins it) and completes
        // the world.
        RunOptions o;
        o.dataDir = data.path();
        o.printWaves = false;
        o.level = 4;
        o.autoplay = true;
        o.timeLimit = 900;
        o.scriptText =
            "set int Capacity 5\nset int Charging 5\nset int Discharge 5\nset int Power 5\n"
            "set int BeamWidth 5\nset int RotationSpeed 5\n";
        auto run = Play(o);
        ASSERT_TRUE(run);
        ASSERT_EQ(run->result(), "completed");
        EXPECT_EQ(run->engine().settings().GetInt("MaxWorldCompleted"), 1);
    }
    auto run = Play(BootRun(data.path(), toWorldTwo + "wait for PlayButton\n"));
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    EXPECT_TRUE(r.Loaded("Cemetery"));
    EXPECT_FALSE(r.Loaded("neighborhood"));
    EXPECT_EQ(r.Int("CurentSelectedWorldId"), 1);
    EXPECT_EQ(r.String("CurentSelectedWorld"), "Cemetery");
    EXPECT_EQ(Label(*run, "MainMenu/WorldName"), "World 2 - Cemetery");
}

TEST(MenuRunTest, TheResetWantsTheExactWordThenWipesEverythingAndStartsTheTutorialAsAFirstStartDoes) {
    TempDir data;
    const std::string presets = std::string(kReturning) + R"(set int Points 900
set int Capacity 3
set int World_0 5
set int World_1 2
set int MaxWorldCompleted 1
set int KillAllCount 2
set int RateMe 1
set int MenuTutorial 1
)";
    const char* keys[] = {"Points",         "Capacity", "World_0",        "World_1", "MaxWorldCompleted",
                          "KillAllCount",   "RateMe",   "CombatTutorial", "MenuTutorial"};
    const std::string toTheWord = R"(wait for PlayButton
tap SettingsButton
tap ResetButton
)";
    {
        auto run = Play(BootRun(data.path(), presets + toTheWord + "type ResetInput RESE\ntap ResetConfirm\n"
                                                                   "type ResetInput reset\ntap ResetConfirm\n"
                                                                   "wait 1 s\n"));
        ASSERT_TRUE(run);
        const Report r(*run);
        ASSERT_EQ(r.result(), "script done");
        EXPECT_TRUE(r.Warned("no control 'ResetConfirm'"));
        EXPECT_EQ(r.Int("Points"), 900);
        EXPECT_EQ(r.Int("Capacity"), 3);
        EXPECT_EQ(r.Int("World_0"), 5);
        EXPECT_EQ(r.Int("MaxWorldCompleted"), 1);
        EXPECT_EQ(r.activeScene(), "MainMenu");
    }
    // Frames, not seconds: the tutorial's first panel stops the game's clock.
    auto run =
        Play(BootRun(data.path(), toTheWord + "type ResetInput RESET\ntap ResetConfirm\nwait 300 frames\n"));
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    for (const char* key : keys) EXPECT_EQ(r.Int(key, 0), 0) << key;
    EXPECT_EQ(r.Int("TermsOfUse"), 1);  // the terms stay accepted
    EXPECT_EQ(r.activeScene(), "Tutorial");
    EXPECT_FALSE(r.Loaded("MainMenu"));
    EXPECT_FALSE(r.Loaded("neighborhood"));
    ASSERT_NE(run->sceneLoader(), nullptr);
    ASSERT_TRUE(run->sceneLoader()->SelectedLevel);
    const int level = run->sceneLoader()->SelectedLevel->LevelId;

    // A first start with the terms accepted goes to the same place.
    TempDir fresh;
    auto first = Play(BootRun(fresh.path(), "set int TermsOfUse 1\nwait 420 frames\n"));
    ASSERT_TRUE(first);
    const Report f(*first);
    EXPECT_EQ(f.activeScene(), "Tutorial");
    EXPECT_EQ(f.json["scenes"], r.json["scenes"]);
    EXPECT_EQ(first->sceneLoader()->SelectedLevel->LevelId, level);
    EXPECT_EQ(first->sceneLoader()->SelectedWorld, &first->sceneLoader()->Levels()->TutorialWorld);
    EXPECT_EQ(run->sceneLoader()->SelectedWorld, &run->sceneLoader()->Levels()->TutorialWorld);
}

TEST(MenuRunTest, ALanguageChosenInTheSettingsRelabelsTheMenuAndSurvivesARestart) {
    TempDir data;
    {
        auto run = Play(BootRun(data.path(), std::string(kReturning) + R"(wait for PlayButton
tap SettingsButton
tap LangDe
tap MainMenu/Settings/BackButton
wait 2 frames
)"));
        ASSERT_TRUE(run);
        const Report r(*run);
        ASSERT_EQ(r.result(), "script done");
        EXPECT_EQ(r.String("Lang"), "de");
        EXPECT_EQ(Label(*run, "MainMenu/PlayButton/Label"), "Spielen");
        EXPECT_EQ(Label(*run, "MainMenu/WorldName"), "Welt 1 - Wohnviertel");
    }
    auto run = Play(BootRun(data.path(), "wait for PlayButton\ntap SettingsButton\nwait 2 frames\n"));
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    EXPECT_EQ(LocalizationManager::Instance()->GetCurrentLangugeId(), "de");
    EXPECT_EQ(Label(*run, "MainMenu/PlayButton/Label"), "Spielen");
    EXPECT_EQ(Label(*run, "MainMenu/WorldName"), "Welt 1 - Wohnviertel");
    EXPECT_EQ(Label(*run, "MainMenu/Settings/Title"), "Einstellungen");
    EXPECT_NE(run->engine().Find("MainMenu/Settings/Languages/LangDe/Mark"), nullptr);
    EXPECT_EQ(run->engine().Find("MainMenu/Settings/Languages/LangEn/Mark"), nullptr);
}

TEST(MenuRunTest, TheSurvivalTileStartsSurvival) {
    TempDir data;
    auto run = Play(BootRun(data.path(), std::string(kReturning) + R"(wait for PlayButton
tap WorldsButton
tap SurvivalTile
wait 3 s
)"));
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    EXPECT_EQ(r.activeScene(), "Old Gas Station");
    EXPECT_FALSE(r.Loaded("MainMenu"));
    EXPECT_FALSE(r.Loaded("neighborhood"));
    EXPECT_TRUE(r.Reported("Survival_start_01"));
    EXPECT_EQ(run->engine().FindObjectsOfType<Spawner>().size(), 1u);
    ASSERT_NE(run->spawner(), nullptr);
    EXPECT_TRUE(run->spawner()->IsSurvival());
}

// The whole loop between runs: menu, an upgrade, world 1's first level played by the bot, and back to the
// menu through the pause window.
TEST(MenuRunTest, TheLoopFromTheMenuThroughALevelAndBackKeepsThePointsAndTheProgress) {
    TempDir data;
    RunOptions o = BootRun(data.path(), std::string(kReturning) + R"(set int Points 1000
wait for PlayButton
tap UpgradesButton
tap MainMenu/Upgrades/Lines/Capacity/Buy
tap MainMenu/Upgrades/BackButton
tap PlayButton
wait for LevelEnd
wait 2 s
tap PauseButton
tap PauseMenuButton
wait for PlayButton
)");
    o.autoplay = true;
    auto run = Play(o);
    ASSERT_TRUE(run);
    const Report r(*run);
    ASSERT_EQ(r.result(), "script done");
    EXPECT_FALSE(r.Warned("script line"));
    const int price = Upgrades(*run)->CapacityValues[0].points;
    // Level 1 is done; the points it earned are banked only at the world's end, so leaving the world for
    // the menu keeps the bank as it was after the purchase.
    EXPECT_EQ(r.Int("World_0"), 1);
    EXPECT_EQ(r.Int("Points"), 1000 - price);
    EXPECT_EQ(r.Int("Capacity"), 1);
    EXPECT_EQ(r.Int("SaveGame", 0), 0);
    EXPECT_EQ(r.activeScene(), "MainMenu");
    EXPECT_TRUE(r.Loaded("neighborhood"));
    EXPECT_EQ(Label(*run, "MainMenu/ProgressValue"), "1/5");
    EXPECT_EQ(Label(*run, "MainMenu/WorldName"), "World 1 - Neighborhood");
    EXPECT_EQ(CurrencyManager::Points(), 1000 - price);
    const auto events = r.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Loc_start_01_01"), 1);
}

}  // namespace
}  // namespace nb
