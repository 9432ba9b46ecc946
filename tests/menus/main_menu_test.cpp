// The main menu: the selected world, the upgrade badge, the start language, the zoom into the level, the
// pop-ups, the progress reset and the developer objects.
#include <gtest/gtest.h>

#include <cmath>

#include "devtools/debug_window.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "menu_world.h"
#include "platform/render.h"

namespace nb {
namespace {

using test::MenuWorld;

TEST(MainMenuTest, ShowsTheSelectedWorldWithItsNumberPictureAndProgress) {
    struct Case {
        int world;
        const char* lang;
        int done;
        const char* name;
        const char* progress;
        const char* picture;
    };
    const Case cases[] = {
        {0, "en", 3, "World 1 - Neighborhood", "3/5", "LocationIcons/neighborhood"},
        {1, "en", 0, "World 2 - Cemetery", "0/4", "LocationIcons/cemetery"},
        {0, "de", 0, "Welt 1 - Wohnviertel", "0/5", "LocationIcons/neighborhood"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuWorld w;
        w.settings().SetInt("World_0", c.done);
        w.settings().SetString("Lang", c.lang);
        w.BootToMenu(c.world);
        EXPECT_EQ(w.Label("MainMenu/WorldName"), c.name);
        EXPECT_EQ(w.Label("MainMenu/ProgressValue"), c.progress);
        EXPECT_EQ(w.Showing("MainMenu/LevelTexture/WorldIcon")->GetComponent<Image>()->sprite, c.picture);
    }
}

TEST(MainMenuTest, TheBadgeShowsWhileOneUpgradeIsAffordable) {
    // One capacity level costs 100; every other track has a single level of 300, bought or not.
    const char* upgrades = R"({"CapacityValues": [{"value": 10, "points": 100}],
        "ChargingValues": [{"value": 1, "points": 300}], "DischargeValues": [{"value": 1, "points": 300}],
        "PowerValues": [{"value": 1, "points": 300}], "WidthValues": [{"value": 0.1, "points": 300}],
        "RotationSpeedValues": [{"value": 1, "points": 300}]})";
    struct Case {
        int points;
        int capacity, others;  // bought levels
        bool badge;
    };
    const Case cases[] = {
        {120, 0, 1, true},    // capacity affordable, every other track at its last level
        {99, 0, 0, false},    // nothing affordable
        {300, 1, 0, true},    // capacity maxed, the others affordable
        {5000, 1, 1, false},  // every track at its last level: nothing to buy, nothing read past a list
        {5000, 7, 9, false},  // levels past the lists (an edited store)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, levels " << c.capacity << "/" << c.others);
        MenuWorld w;
        w.engine.resources().AddSource("UpgradesData", upgrades);
        w.settings().SetInt("Points", c.points);
        w.settings().SetInt("Capacity", c.capacity);
        for (const char* key : {"Charging", "Discharge", "Power", "BeamWidth", "RotationSpeed"})
            w.settings().SetInt(key, c.others);
        w.BootToMenu();
        EXPECT_EQ(w.IsShowing("MainMenu/UpgradesButton/UpNotification"), c.badge);
    }
}

TEST(MainMenuTest, TheMenuKeepsThePlayersLanguageAndTellsTheLabels) {
    struct Case {
        const char* lang;      // stored "Lang"; nullptr: none
        const char* expected;  // the language once the menu is up
    };
    const Case cases[] = {
        {nullptr, "en"},  // the start language stays: no switch to "ru" at every start
        {"de", "de"},     // the choice made in the settings
        {"fr", "fr"},
        {"xx", "en"},  // a choice the worksheet does not have changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "none");
        MenuWorld w;
        if (c.lang) w.settings().SetString("Lang", c.lang);
        w.Boot();
        std::vector<std::string> heard;
        LocalizationManager* manager = LocalizationManager::Instance();
        const LanguageChangedHandler listener([&heard](const std::string& id) { heard.push_back(id); });
        manager->langugeChanged.Subscribe(listener);
        w.OpenMenu();
        EXPECT_EQ(w.Language(), c.expected);
        EXPECT_EQ(heard, std::vector<std::string>{c.expected});
        EXPECT_EQ(w.settings().GetString("currentLangugeId"), c.expected);
        EXPECT_FALSE(w.Logged(LogLevel::Error, ""));
        manager->langugeChanged.Unsubscribe(listener);
    }
}

TEST(MainMenuTest, LabelsOfTheMenuFollowALanguageChosenInTheSettings) {
    MenuWorld w;
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("SettingsButton"));
    ASSERT_TRUE(w.Tap("LangDe"));
    w.Frame();
    EXPECT_EQ(w.Label("MainMenu/WorldName"), "Welt 1 - Wohnviertel");
    EXPECT_EQ(w.Label("MainMenu/PlayButton/Label"), "Spielen");
    EXPECT_EQ(w.settings().GetString("Lang"), "de");
}

// The zoom into the level, frame by frame: how many frames it animates and when the level starts.
struct ZoomRun {
    int animatedFrames = 0;  // frames on which the picture grew
    int startedAfter = -1;   // frames from the press until the level's start
    int starts = 0;          // level starts seen, up to a second after the first
};

int LevelStarts(MenuWorld& w) {
    int n = 0;
    for (const auto& e : w.engine.analytics().events()) n += e.name.starts_with("Loc_start_");
    return n;
}

ZoomRun Zoom(float speed, bool tapTwice) {
    MenuWorld w;
    w.BootToMenu();
    w.menu->_openLevelSpeed = speed;
    Ref<Transform> picture = w.menu->LevelTexture;
    ZoomRun run;
    EXPECT_TRUE(w.Tap("PlayButton"));
    float last = picture->localScale().x;
    for (int frame = 1; frame <= 300 && run.startedAfter < 0; ++frame) {
        if (tapTwice && frame == 5) {
            EXPECT_TRUE(w.Tap("PlayButton"));
        }
        w.Frame();
        if (picture && picture->localScale().x > last) ++run.animatedFrames;
        if (picture) last = picture->localScale().x;
        if (LevelStarts(w) > 0) run.startedAfter = frame;
    }
    w.Seconds(1);
    run.starts = LevelStarts(w);
    EXPECT_EQ(w.log().Count(LogLevel::Info, "PlayerInitialize"), static_cast<std::size_t>(run.starts));
    EXPECT_FALSE(w.Loaded("MainMenu"));
    return run;
}

TEST(MainMenuTest, PlayZoomsIntoTheLevelAndStartsItOnceAFrameAfterTheLastZoomStep) {
    const ZoomRun slow = Zoom(2, false);
    const ZoomRun fast = Zoom(6, false);
    EXPECT_GT(slow.animatedFrames, 24);  // a few dozen frames at speed 2 and 60 frames a second
    EXPECT_LT(fast.animatedFrames, slow.animatedFrames);
    EXPECT_EQ(slow.starts, 1);
    EXPECT_EQ(fast.starts, 1);
    // The level starts on the second frame after the last animated one: a wait of one frame, then the call.
    EXPECT_EQ(slow.startedAfter, slow.animatedFrames + 2);
}

// The zoom's last frame is the level's own view: the preview camera stands where the play camera stands,
// looks the same way and has its fitted field of view, at each aspect the window may have, and the world's
// picture over the preview has faded out.
TEST(MainMenuTest, TheZoomEndsWithThePreviewCameraOnThePlayCamera) {
    const Vector2 screens[] = {{720, 1280}, {1600, 900}};
    for (const Vector2 size : screens) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        MenuWorld w;
        w.engine.Service<Screen>().SetResolution(static_cast<int>(size.x), static_cast<int>(size.y));
        w.BootToMenu();
        auto* level = w.engine.FindObjectOfType<LevelController>();
        ASSERT_NE(level, nullptr);
        Camera* preview = level->TextureCamera.get();
        Camera* play = level->MainCamera.get();
        ASSERT_TRUE(preview && play);
        ASSERT_TRUE(w.Tap("PlayButton"));
        // The pose on the last frame drawn before the level starts.
        Vector3 seenAt, playAt;
        Quaternion seenTurn, playTurn;
        float seenFov = 0, playFov = 0, iconAlpha = -1;
        bool started = false;
        for (int frame = 0; frame < 300 && !started; ++frame) {
            w.Frame();
            started = LevelStarts(w) > 0;
            if (started || !preview) break;
            seenAt = preview->transform().position(), playAt = play->transform().position();
            seenTurn = preview->transform().rotation(), playTurn = play->transform().rotation();
            seenFov = preview->fieldOfView, playFov = play->fieldOfView;
            if (Image* icon = w.menu->worldIcon.get()) iconAlpha = icon->color.a;
        }
        ASSERT_TRUE(started);
        EXPECT_LT((seenAt - playAt).Magnitude(), 1e-3f)
            << "preview at " << seenAt.x << "," << seenAt.y << "," << seenAt.z << " play at " << playAt.x
            << "," << playAt.y << "," << playAt.z;
        EXPECT_GT(std::abs(Quaternion::Dot(seenTurn, playTurn)), 0.9999f);
        EXPECT_NEAR(seenFov, playFov, 1e-3f);
        // Nothing of the world's picture is left over the view.
        EXPECT_EQ(iconAlpha, 0);
    }
}

TEST(MainMenuTest, ASecondTapDuringTheZoomIsIgnored) {
    const ZoomRun twice = Zoom(2, true);
    EXPECT_EQ(twice.starts, 1);
}

TEST(MainMenuTest, PopUpsShowTheirMessageOrAmountAndCloseWithTheirControl) {
    struct Case {
        PopUpType type;
        int value;
        const char* message;  // the message label, "<hidden>" when the amount shows instead
        const char* amount;
    };
    const Case cases[] = {
        {PopUpType::no_star, 0, "Not enough points!", "<hidden>"},
        {PopUpType::in_updates, 0, "Coming in a future update!", "<hidden>"},
        {PopUpType::add_money, 1000, "<hidden>", "+1000"},
        {PopUpType::other, 0, "", "<hidden>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.type));
        MenuWorld w;
        w.BootToMenu();
        PopApWindow* made = OpenPopUpOn(*w.menu, w.menu->PopUp, c.type, c.value);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->transform().parent(), &w.menu->transform());
        w.Frame();
        EXPECT_EQ(w.Label("MainMenu/PopUp/Box/Message"), c.message);
        EXPECT_EQ(w.Label("MainMenu/PopUp/Box/ValueObj/Value"), c.amount);
        EXPECT_TRUE(w.Tap("MainMenu/PopUp/Box/CloseButton"));
        w.Frame();
        EXPECT_TRUE(w.PopUps().empty());
    }
}

TEST(MainMenuTest, TheMenusSurvivalControlAnnouncesAnUpdate) {
    MenuWorld w;
    w.BootToMenu();
    w.menu->StartSurvival();
    w.Frame();
    ASSERT_EQ(w.PopUps().size(), 1u);
    EXPECT_EQ(w.PopUps()[0]->type, PopUpType::in_updates);
    EXPECT_TRUE(w.Loaded("neighborhood"));
}

TEST(MainMenuTest, MenuSoundsFireAtTheMenu) {
    MenuWorld w;
    w.BootToMenu();
    w.menu->PlayButton();
    w.menu->PlayBuyPower();
    w.menu->PlayBuyUpgrade();
    w.menu->PlayNoMoney();
    for (const char* e : {"Button", "BuyPowerUp", "BuyUpgrade", "NoMoney"})
        EXPECT_EQ(w.audio().CountFired(e), 1) << e;
}

TEST(MainMenuTest, AResetWipesTheProgressAndLeavesForTheTutorial) {
    MenuWorld w;
    w.settings().SetInt("Points", 4000);
    w.settings().SetInt("Capacity", 2);
    w.settings().SetInt("World_0", 5);
    w.settings().SetInt("World_1", 2);
    w.settings().SetInt("MaxWorldCompleted", 1);
    w.settings().SetInt("KillAllCount", 3);
    w.settings().SetInt("RateMe", 1);
    w.settings().SetInt("CombatTutorial", 1);
    w.settings().SetInt("MenuTutorial", 1);
    w.settings().SetInt("TermsOfUse", 1);
    w.settings().SetString("Lang", "de");
    w.settings().SetString("CurentSelectedWorld", "Cemetery");
    w.settings().SetInt("CurentSelectedWorldId", 1);
    w.BootToMenu(1);
    w.menu->ResetProgress();
    for (const char* key : {"Points", "Capacity", "World_0", "World_1", "MaxWorldCompleted", "KillAllCount",
                            "RateMe", "CombatTutorial", "MenuTutorial"})
        EXPECT_EQ(w.settings().GetInt(key, -1), 0) << key;
    EXPECT_EQ(w.settings().GetString("CurentSelectedWorld"), "neighborhood");
    EXPECT_EQ(w.settings().GetInt("TermsOfUse"), 1);  // kept, as the language is
    EXPECT_EQ(w.settings().GetString("Lang"), "de");
    EXPECT_EQ(CurrencyManager::Points(), 0);
    EXPECT_EQ(UpgradesManager::CapacityLevel, 0);

    // The combat tutorial is undone, so the game goes where a first start goes: the tutorial.
    ASSERT_TRUE(w.FramesUntil([&] { return w.Loaded("Tutorial") && !w.Shown(w.loader->LoadingUI); }));
    EXPECT_FALSE(w.Loaded("MainMenu"));
    EXPECT_FALSE(w.Loaded("Cemetery"));
    EXPECT_EQ(w.engine.GetActiveScene()->name(), "Tutorial");
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->TutorialWorld);
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 0);
    EXPECT_EQ(w.engine.FindObjectsOfType<Spawner>().size(), 1u);
}

TEST(MainMenuTest, DeveloperObjectsStayOutOfAPlayersRun) {
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer tools on" : "a player's run");
        MenuWorld w;
        devtools::SetEnabled(dev);
        w.settings().SetInt("Points", 300);
        w.BootToMenu();
        EXPECT_FALSE(w.IsShowing("MainMenu/DevPanel"));
        EXPECT_EQ(w.Tap("DevButton"), dev);
        EXPECT_EQ(w.IsShowing("MainMenu/DevPanel"), dev);
        // Even reached some other way, the cheat does nothing in a player's run.
        auto* cheat = w.engine.Find("MainMenu")
                          ->transform()
                          .Find("DevPanel")
                          ->gameObject()
                          .GetComponent<DebugAddpoints>();
        ASSERT_NE(cheat, nullptr);
        cheat->AddPoints(1000);
        EXPECT_EQ(CurrencyManager::Points(), dev ? 1300 : 300);
        EXPECT_EQ(w.Logged(LogLevel::Warning, "developer tools are off"), !dev);
    }
}

}  // namespace
}  // namespace nb
