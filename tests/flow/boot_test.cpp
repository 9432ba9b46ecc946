// The start of the game and the scene loads around the menu: a first start's logo, terms and tutorial,
// the tutorial level of a saved step, the stored world made consistent, the menu over the right world,
// the way back from world 2, the tutorial that is not yet finished, and a scene that fails to load.
#include <gtest/gtest.h>

#include <fstream>

#include "flow/store_notice.h"
#include "flow_world.h"
#include "menus/main_menu_window.h"

namespace nb {
namespace {

using test::FlowWorld;
using test::TempDir;

// Runs the game's start and its scene changes from the stored settings to what stands on the
// screen. A test first writes the settings that choose the way (terms, tutorial, stored world),
// then calls LoadBoot, steps frames until a condition holds, and checks the loaded scenes, the
// loader's selection and the log. The order matters, as the boot goes by what is stored. Tests of
// failing scenes replace a scene's source before the boot. The store notice test works without the
// fixture, since it has to spoil the settings file before a world is built over it.
class BootTest : public ::testing::Test {
protected:
    // The optional callback gets the engine, which lets a test register a broken scene before it
    // calls LoadBoot.
    std::unique_ptr<FlowWorld> World(std::function<void(Engine&)> prepare = {}) {
        return std::make_unique<FlowWorld>(data.path(), std::move(prepare));
    }
    // Frames until the loading overlay is down (at most a minute of game time).
    static bool Settled(FlowWorld& w) {
        // A hidden overlay proves little in the first moments after LoadBoot, so the wait cannot
        // end within the first 0.1 s. At 60 frames a second, 3600 frames make up the minute.
        return w.Until([&] { return !FlowWorld::Shown(w.loader->LoadingUI) && w.engine.time().time() > 0.1; }, 3600);
    }
    // Belongs to the fixture, so it outlives the worlds that the test bodies create, and several
    // worlds in one test use the same directory.
    TempDir data;
};

TEST_F(BootTest, AFirstStartShowsTheLogoThenTheTermsThenTutorialLevelOne) {
    auto w = World();
    w->LoadBoot();
    // Gathered over the frames of the wait, because the logo is gone again by the time the terms
    // are up and a check at the end would miss it.
    bool logo = false, termsDuringLogo = false;
    ASSERT_TRUE(w->Until([&] {
        logo |= FlowWorld::Shown(w->loader->Logo);
        termsDuringLogo |= FlowWorld::Shown(w->loader->Logo) && FlowWorld::Shown(w->loader->Terms);
        return FlowWorld::Shown(w->loader->Terms);
    }));
    EXPECT_TRUE(logo);
    EXPECT_FALSE(termsDuringLogo);
    // The terms may not come before the logo has had its two seconds.
    EXPECT_GE(w->engine.time().time(), 2.0);
    EXPECT_FALSE(w->SceneLoaded("Tutorial"));  // the terms hold the start
    // Three more seconds without an answer show that it is the tap that lets the start go on, not
    // a timer.
    w->Seconds(3);
    EXPECT_FALSE(w->SceneLoaded("Tutorial"));

    ASSERT_TRUE(w->Tap("AcceptTerms"));
    ASSERT_TRUE(Settled(*w));
    EXPECT_EQ(w->settings().GetInt("TermsOfUse"), 1);
    EXPECT_TRUE(w->SceneLoaded("Tutorial"));
    EXPECT_EQ(w->engine.GetActiveScene()->name(), "Tutorial");
    // Compares addresses: the selection points at the tutorial world inside the level data and is
    // not a copy.
    EXPECT_EQ(w->loader->SelectedWorld, &w->loader->Levels()->TutorialWorld);
    ASSERT_TRUE(w->loader->SelectedLevel);
    EXPECT_EQ(w->loader->SelectedLevel->LevelId, 0);
    // The tutorial needs nothing downloaded.
    EXPECT_TRUE(w->engine.Service<WebRequests>().started().empty());
    EXPECT_FALSE(w->SceneLoaded("MainMenu"));
}

TEST_F(BootTest, EachSavedTutorialStepPicksTheLevelItBelongsTo) {
    struct Case {
        int step, level;
    };
    // Steps up to 3 belong to level 0, steps 4 to 6 to level 1 and steps from 7 on to level 2. A
    // negative step counts as the start.
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{3, 0}, Case{4, 1}, Case{5, 1}, Case{6, 1}, Case{7, 2},
                         Case{9, 2}, Case{-3, 0}}) {
        EXPECT_EQ(SceneLoader::TutorialLevelFor(c.step), c.level) << "step " << c.step;
    }
    auto w = World();
    // Step 5 lies in level 1, the second one. The terms are set as accepted, or they would hold
    // the boot and it would never settle.
    w->settings().SetInt("CombatTutorialProgress", 5);
    w->settings().SetInt("TermsOfUse", 1);
    w->LoadBoot();
    ASSERT_TRUE(Settled(*w));
    ASSERT_TRUE(w->loader->SelectedLevel);
    EXPECT_EQ(w->loader->SelectedLevel->LevelId, 1);
}

TEST_F(BootTest, TheStoredWorldIsMadeConsistentWithOneWarning) {
    struct Case {
        const char* name;
        int id;
        const char* scene;
        int completed;  // MaxWorldCompleted
        int wantId;
        bool warns;
    };
    // Ids count from 0, so world 2 has id 1, and it is open once MaxWorldCompleted is 1. With 0
    // completed the id falls back to 0. Id 7 with 9 completed is cut to 1, the last world. An
    // empty scene name is no fault by itself, as the first start shows.
    const Case cases[] = {
        {"a first start", 0, "", 0, 0, false},
        {"world 2, opened", 1, "Cemetery", 1, 1, false},
        {"world 2, not opened yet", 1, "Cemetery", 0, 0, true},
        {"an id past the worlds", 7, "", 9, 1, true},
        {"a negative id", -2, "", 0, 0, true},
        {"a scene of another world", 0, "Cemetery", 1, 0, true},
        {"a scene that does not exist", 0, "nowhere", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = World();
        // Every round writes all three settings, even the plain ones, because the rounds share a
        // data directory and must not depend on what the one before left there.
        w->settings().SetInt("CurentSelectedWorldId", c.id);
        w->settings().SetString("CurentSelectedWorld", c.scene);
        w->settings().SetInt("MaxWorldCompleted", c.completed);
        w->LoadBoot();
        // Reading the stored world is also what repairs it: the correction happens inside this
        // call or earlier in the boot, and the count below allows one warning for both together.
        const WorldData* world = w->loader->StoredWorld();
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->WorldId, c.wantId);
        EXPECT_EQ(w->log().Count(LogLevel::Warning, "the stored world"), c.warns ? 1u : 0u);
        if (c.warns) {
            // The repaired id and scene name are written back, which is why the second call finds
            // nothing to warn about.
            EXPECT_EQ(w->settings().GetInt("CurentSelectedWorldId"), c.wantId);
            EXPECT_EQ(w->settings().GetString("CurentSelectedWorld"), world->SceneName);
        }
        w->loader->StoredWorld();  // consistent now: nothing more to say
        EXPECT_EQ(w->log().Count(LogLevel::Warning, "the stored world"), c.warns ? 1u : 0u);
    }
}

TEST_F(BootTest, TheStoryBootShowsTheMenuOverTheCurrentWorld) {
    auto w = World();
    // Both tutorials done and the terms accepted: with any of the three missing, the boot could
    // stop short of the menu.
    w->settings().SetInt("CombatTutorial", 1);
    w->settings().SetInt("MenuTutorial", 1);
    w->settings().SetInt("TermsOfUse", 1);
    w->LoadBoot();
    ASSERT_TRUE(Settled(*w));
    EXPECT_TRUE(w->SceneLoaded("MainMenu"));
    EXPECT_TRUE(w->SceneLoaded("neighborhood"));  // with the stored name empty: the first world
    EXPECT_EQ(w->engine.GetActiveScene()->name(), "MainMenu");
    // SceneName follows the world under the menu, not the active scene, which is MainMenu here.
    EXPECT_EQ(w->loader->SceneName, "neighborhood");
    ASSERT_NE(w->loader->SelectedWorld, nullptr);
    EXPECT_EQ(w->loader->SelectedWorld->WorldId, 0);
    EXPECT_EQ(w->loader->SelectedLevel->LevelId, 0);
    auto* window = w->engine.FindObjectOfType<MainMenuWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->worldName->text, "World 1 - Neighborhood");
    EXPECT_EQ(window->ProgressValue->text, "0/5");

    // Play: the menu goes, the world scene is the level.
    ASSERT_TRUE(w->Tap("PlayButton"));
    ASSERT_TRUE(w->Until([&] { return !w->SceneLoaded("MainMenu"); }));
    EXPECT_EQ(w->engine.GetActiveScene()->name(), "neighborhood");
    GameUI* ui = w->engine.FindObjectOfType<GameUI>();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->Content->activeSelf());
    EXPECT_TRUE(w->Logged(LogLevel::Info, "Loc_start_01_01"));
}

TEST_F(BootTest, BackToTheMenuFromWorldTwoKeepsTheSceneNameOfWhatIsLoaded) {
    auto w = World();
    w->settings().SetInt("CombatTutorial", 1);
    w->settings().SetInt("MenuTutorial", 1);
    w->settings().SetInt("TermsOfUse", 1);
    // World 2 has to be open. With 0 completed, the stored id 1 would be put back to 0 and the
    // first world would load instead.
    w->settings().SetInt("MaxWorldCompleted", 1);
    w->settings().SetInt("CurentSelectedWorldId", 1);
    w->settings().SetString("CurentSelectedWorld", "Cemetery");
    w->LoadBoot();
    ASSERT_TRUE(Settled(*w));
    ASSERT_TRUE(w->SceneLoaded("Cemetery"));  // from the downloaded content
    ASSERT_TRUE(w->Tap("PlayButton"));
    ASSERT_TRUE(w->Until([&] { return !w->SceneLoaded("MainMenu"); }));
    w->Seconds(3);
    ASSERT_TRUE(w->Tap("PauseButton"));
    w->Frame();
    ASSERT_TRUE(w->Tap("PauseMenuButton"));
    // Waits for both, since the menu scene can be loaded while the overlay still covers it.
    ASSERT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu") && !FlowWorld::Shown(w->loader->LoadingUI); }));
    EXPECT_EQ(w->settings().GetInt("SaveGame"), 0);
    EXPECT_TRUE(w->SceneLoaded("Cemetery"));
    // The way back must keep the world that was played and not fall back to the first one.
    EXPECT_FALSE(w->SceneLoaded("neighborhood"));
    EXPECT_EQ(w->loader->SceneName, "Cemetery");
    EXPECT_EQ(w->loader->SelectedWorld->WorldId, 1);
    // The level was left from its pause, so the clock has to be back at normal speed.
    EXPECT_EQ(w->engine.time().timeScale(), 1.0);
}

TEST_F(BootTest, TheMenusWorldSwapAndTutorialReplayLoadWhatTheyName) {
    auto w = World();
    w->settings().SetInt("CombatTutorial", 1);
    w->settings().SetInt("MenuTutorial", 1);
    w->settings().SetInt("TermsOfUse", 1);
    w->settings().SetInt("MaxWorldCompleted", 1);
    w->LoadBoot();
    ASSERT_TRUE(Settled(*w));
    // The world window's choice: the scene under the menu is swapped, the menu stays in front.
    GameObject* spinner = w->engine.CreateObject("Spinner");
    GameObject* worlds = w->engine.CreateObject("Worlds");
    // The loader is handed two bare objects to switch off. The spinner going inactive is part of
    // the wait, and the worlds object must be off once the swap is done.
    w->loader->LoadingObj = spinner;
    w->loader->WorldsMenu = worlds;
    w->loader->ReloadLevelScene("Cemetery");
    ASSERT_TRUE(w->Until([&] { return w->SceneLoaded("Cemetery") && !spinner->activeSelf(); }));
    EXPECT_FALSE(w->SceneLoaded("neighborhood"));
    EXPECT_EQ(w->loader->SceneName, "Cemetery");
    // The swap changes SceneName only; the menu stays the active scene.
    EXPECT_EQ(w->engine.GetActiveScene()->name(), "MainMenu");
    EXPECT_FALSE(worlds->activeSelf());

    // The settings window's replay of the tutorial: menu and world go, the tutorial's first level comes.
    w->loader->LoadTutorialDebug();
    ASSERT_TRUE(w->Until([&] { return w->SceneLoaded("Tutorial") && !FlowWorld::Shown(w->loader->LoadingUI); }));
    EXPECT_FALSE(w->SceneLoaded("MainMenu"));
    EXPECT_FALSE(w->SceneLoaded("Cemetery"));
    EXPECT_EQ(w->engine.GetActiveScene()->name(), "Tutorial");
    EXPECT_EQ(w->loader->SelectedWorld, &w->loader->Levels()->TutorialWorld);
    EXPECT_EQ(w->loader->SelectedLevel->LevelId, 0);
}

// The terms are accepted but the combat tutorial is not finished, so asking for the menu has to
// end in the tutorial again, at the level of the current step.
TEST_F(BootTest, TheWayToTheMenuDuringTheTutorialLeadsBackIntoIt) {
    auto w = World();
    w->settings().SetInt("TermsOfUse", 1);
    w->LoadBoot();
    ASSERT_TRUE(Settled(*w));
    ASSERT_TRUE(w->SceneLoaded("Tutorial"));
    // The tutorial has moved on to its second level's step meanwhile.
    CharacterManager::CombatTutorial = 4;
    // A Ref turns empty when its object is destroyed. The scene is called Tutorial before and
    // after, so the old GameUI going away is what tells the new load from the old one.
    Ref<GameUI> ui = w->engine.FindObjectOfType<GameUI>();
    ASSERT_TRUE(ui);
    ui->MainMenu();
    bool logoAgain = false;
    ASSERT_TRUE(w->Until([&] {
        logoAgain |= FlowWorld::Shown(w->loader->Logo);
        return !ui && w->SceneLoaded("Tutorial") && !FlowWorld::Shown(w->loader->LoadingUI);
    }, 600));
    EXPECT_FALSE(logoAgain) << "the logo shows once per process";
    EXPECT_EQ(w->loader->SelectedLevel->LevelId, 1);
    EXPECT_FALSE(w->SceneLoaded("MainMenu"));
    EXPECT_TRUE(w->engine.Service<WebRequests>().started().empty());
}

TEST_F(BootTest, AWorldSceneThatFailsToLoadGoesBackToTheMenuWithAMessage) {
    // The source is cut off in the middle, so the scene cannot be parsed however often it is
    // tried.
    auto w = World([](Engine& e) { e.RegisterSceneSource("neighborhood", "{ \"objects\": [ broken"); });
    w->settings().SetInt("CombatTutorial", 1);
    w->settings().SetInt("MenuTutorial", 1);
    w->settings().SetInt("TermsOfUse", 1);
    w->LoadBoot();
    ASSERT_TRUE(w->Until([&] { return FlowWorld::Shown(w->loader->LoadError); }, 3600));
    ASSERT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu"); }, 600));
    w->Frames(300);  // and it stays there: no second round of attempts
    // Two failed attempts and no more. The count is taken after the 300 extra frames, about five
    // seconds, so that a later round would show up in it.
    EXPECT_EQ(w->log().Count(LogLevel::Error, "SceneLoader: the scene 'neighborhood' could not be loaded"), 2u);
    EXPECT_TRUE(FlowWorld::Shown(w->loader->LoadError));
    EXPECT_EQ(w->loader->LoadErrorText->text, "This area could not be loaded. You are back in the menu.");
    // The overlay has to be gone too, or it would cover the message and its button.
    EXPECT_FALSE(FlowWorld::Shown(w->loader->LoadingUI));
    ASSERT_TRUE(w->Tap("LoadErrorOk"));
    w->Frame();
    EXPECT_FALSE(FlowWorld::Shown(w->loader->LoadError));
}

// While the tutorial is unfinished, the way to the menu leads back into it, so returning there
// could load the same broken scene again and again. Ten seconds of frames with at most two errors
// show that it stops instead.
TEST_F(BootTest, ATutorialThatFailsToLoadStopsAtTheMessage) {
    auto w = World([](Engine& e) { e.RegisterSceneSource("Tutorial", "not a scene"); });
    w->settings().SetInt("TermsOfUse", 1);
    w->LoadBoot();
    ASSERT_TRUE(w->Until([&] { return FlowWorld::Shown(w->loader->LoadError); }, 3600));
    w->Frames(600);
    EXPECT_LE(w->log().Count(LogLevel::Error, "the scene 'Tutorial' could not be loaded"), 2u);
    EXPECT_TRUE(FlowWorld::Shown(w->loader->LoadError));
}

// A store that could not be used as it stood is told to the player at the start, in their language, with
// one OK; a healthy one shows nothing.
TEST(StoreNoticeTest, ADamagedOrUnwritableStoreIsShownAtTheStart) {
    // The text member serves twice: it names the object that must be visible, and null means that
    // no notice is expected.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* text;  // the text shown, or none for no notice
        const char* says;
    };
    // The damaged store is a file of 4096 bytes that are no database. The unwritable one is a
    // directory under the file's name, which cannot be opened as a file. The healthy case leaves
    // the path alone, so the store starts new.
    const Case cases[] = {
        {"damaged", [](const auto& db) { std::ofstream(db, std::ios::binary) << std::string(4096, 'x'); },
         "StoreDamagedText", "Your saved progress was damaged."},
        {"unwritable", [](const auto& db) { std::filesystem::create_directories(db); }, "StoreUnwritableText",
         "Your progress cannot be saved"},
        {"healthy", [](const auto&) {}, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        // Has to come before the world is built over this directory, so that the store is already
        // spoiled when it is first used. Each case has its own directory, so no damage carries
        // over.
        c.spoil(data / "settings.db");
        FlowWorld w(data.path());
        w.LoadBoot();
        w.Frames(3);
        StoreNotice* notice = w.engine.FindObjectOfType<StoreNotice>();
        // The notice object is there in the healthy case as well; only its panel stays hidden.
        ASSERT_TRUE(notice && notice->Panel);
        GameObject* panel = notice->Panel.get();
        EXPECT_EQ(panel->activeInHierarchy(), c.text != nullptr);
        if (!c.text) continue;
        GameObject* shown = w.engine.Find(std::string("Dialogs/StoreNotice/") + c.text);
        ASSERT_TRUE(shown && shown->activeInHierarchy());
        Text* text = shown->GetComponent<Text>();
        ASSERT_NE(text, nullptr);
        // Searching backwards from position 0 can only match at the very start, so this checks how
        // the text begins and leaves the rest of the wording free.
        EXPECT_EQ(text->text.rfind(c.says, 0), 0u) << text->text;
        EXPECT_TRUE(w.Tap("StoreNoticeOk"));
        EXPECT_FALSE(panel->activeInHierarchy());
    }
}

}  // namespace
}  // namespace nb
