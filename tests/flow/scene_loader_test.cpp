// The scene loader: the selection, the loading bar, which scenes are swapped, and the level start order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "support/hud_world.h"

namespace nb {
namespace {

using test::HudWorld;

// Boots a fresh HudWorld for each test, drives its scene loader, then reads back which scenes are
// loaded, what the overlay shows and what the log and analytics recorded. In the usual path Select
// fixes the world and level, a load call puts the overlay up, and frames are stepped until it
// hides. FindLevel must follow a load before the tests read w.ui or w.controller, because a
// swapped scene takes its HUD with it. StartProbe listens from the audio side to tell in which
// order the level's parts start.
class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.Boot();
        // This flag is static and so shared by the tests in this process; each one sets it rather
        // than rely on what an earlier test left.
        CharacterManager::CombatTutorialCompleted = true;
    }
    // A scene the engine does not find and one still waiting for its activation both give false,
    // so this can be asked in the middle of a load.
    bool Loaded(const char* scene) {
        Scene* s = w.engine.GetSceneByName(scene);
        return s && s->isLoaded();
    }
    // Steps frames until the loading overlay is hidden (at most `limit`).
    void UntilLoaded(int limit = 30) {
        // Reaching the limit is not a failure here, so a test that cares checks the overlay
        // afterwards. If the overlay is not up yet, no frame is stepped at all.
        for (int i = 0; i < limit && w.Shown(w.loader->LoadingUI); ++i) w.Frame();
    }
    void DebugLoad(int world, int level) {
        // A fatal assertion leaves only this helper: the calling test carries on, with the failure
        // recorded and nothing loaded.
        ASSERT_TRUE(w.loader->Select(world, level));
        w.loader->DebugLoadLevel(world, level);
        UntilLoaded();
        w.FindLevel();
    }

    HudWorld w;
};

TEST_F(SceneLoaderTest, TheBarIsFullOnceTheLoadReachesNinetyPercent) {
    ASSERT_TRUE(w.loader->Select(0, 0));
    w.loader->DebugLoadLevel(0, 0);
    ASSERT_TRUE(w.Shown(w.loader->LoadingUI));
    ASSERT_TRUE(w.Shown(w.loader->LoadingBar));
    std::vector<float> fills;
    // loadedWhenFull starts true so that a bar which never fills fails the check below instead of
    // passing it by default.
    bool sawFull = false, loadedWhenFull = true;
    for (int i = 0; i < 30 && w.Shown(w.loader->LoadingUI); ++i) {
        const float fill = w.loader->LoadingLine->fillAmount();
        // Only changes are kept, so the expected list does not depend on how many frames a stage
        // lasts. The fill is the progress divided by 0.9: 0.45 gives 0.5, and 0.9 gives 1.
        if (fills.empty() || fills.back() != fill) fills.push_back(fill);
        if (fill == 1.0f && !sawFull) {
            sawFull = true;
            loadedWhenFull = Loaded("neighborhood");
        }
        w.Frame();
    }
    EXPECT_EQ(fills, (std::vector<float>{0.0f, 0.5f, 1.0f}));  // progress 0, 0.45, 0.9
    EXPECT_FALSE(loadedWhenFull);  // full while the scene still waits for its activation
    EXPECT_TRUE(Loaded("neighborhood"));
    EXPECT_FALSE(w.Shown(w.loader->LoadingUI));
    EXPECT_FALSE(w.Shown(w.loader->LoadingBar));
}

TEST_F(SceneLoaderTest, UnloadingWhatIsNotLoadedIsSkippedQuietly) {
    // Right after boot neither the default scene name nor the menu is loaded.
    ASSERT_EQ(w.loader->SceneName, "Old Gas Station");
    DebugLoad(0, 0);
    EXPECT_TRUE(Loaded("neighborhood"));
    EXPECT_EQ(w.log().Count(LogLevel::Error, "cannot be unloaded"), 0u);
}

TEST_F(SceneLoaderTest, LoadingAnotherWorldReplacesTheFirst) {
    DebugLoad(0, 0);
    // The Ref does not keep the HUD alive; it turns false once the object is destroyed, which is
    // how the unloading is seen below.
    Ref<GameUI> first = w.ui;
    DebugLoad(1, 2);
    EXPECT_FALSE(Loaded("neighborhood"));
    EXPECT_TRUE(Loaded("forest"));
    EXPECT_EQ(w.loader->SceneName, "forest");
    EXPECT_EQ(w.engine.GetActiveScene()->name(), "forest");
    EXPECT_FALSE(first);  // went with its scene
    ASSERT_NE(w.ui, nullptr);
    EXPECT_EQ(w.loader->_levelUI.get(), w.ui);
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 2);
    // Level ids count from zero and the label from one: id 2 of three levels reads 3/3.
    EXPECT_EQ(HudWorld::Str(w.ui->LevelNumber), "3/3");
}

// Notes, when the level controller starts the world's music, which of the other starts have run.
class StartProbe : public AudioSink {
public:
    // The probe must exist before the load it watches. As a local it is destroyed before the
    // fixture's engine, which its destructor still uses.
    explicit StartProbe(Engine& e) : engine_(e) { e.Service<AudioManager>().SetSink(this); }
    ~StartProbe() override { engine_.Service<AudioManager>().SetSink(nullptr); }
    void Play(const FiredSound& sound) override {
        // rfind with position 0 is a prefix test, so other sounds are ignored. Each start is
        // recognised by the trace it leaves: a log line, an analytics event or visible HUD
        // content.
        if (sound.name.rfind("PlayMusic", 0) != 0) return;
        seen = true;
        playerFirst = engine_.log().Has(LogLevel::Info, "PlayerInitialize");
        for (const AnalyticsEvent& e : engine_.analytics().events())
            spawnerFirst |= e.name.rfind("Loc_start_", 0) == 0;
        GameUI* ui = engine_.FindObjectOfType<GameUI>();
        hudFirst = ui && ui->Content && ui->Content->activeSelf();
    }
    bool seen = false, playerFirst = false, spawnerFirst = false, hudFirst = false;

private:
    Engine& engine_;
};

TEST_F(SceneLoaderTest, ALoadedLevelStartsWithTheLevelController) {
    StartProbe probe(w.engine);
    DebugLoad(0, 1);
    ASSERT_TRUE(probe.seen);
    EXPECT_FALSE(probe.playerFirst);
    EXPECT_FALSE(probe.spawnerFirst);
    EXPECT_FALSE(probe.hudFirst);
    // Then the player, the spawner and the HUD.
    EXPECT_TRUE(w.log().Has(LogLevel::Info, "PlayerInitialize"));
    EXPECT_TRUE(w.Shown(w.ui->Content));
    EXPECT_EQ(HudWorld::Str(w.ui->LevelNumber), "2/3");
    EXPECT_EQ(w.controller->LevelId, 1);
    bool started = false;
    // The event name carries the level first and then the world, both counted from one: world 0,
    // level 1 gives 02_01.
    for (const AnalyticsEvent& e : w.engine.analytics().events()) started |= e.name == "Loc_start_02_01";
    EXPECT_TRUE(started);
}

TEST_F(SceneLoaderTest, PlayFromTheMenuStartsWithThePlayer) {
    w.engine.RegisterSceneSource("MainMenu", R"({ "objects": [ { "name": "Menu" } ] })");
    ASSERT_TRUE(w.engine.LoadScene("MainMenu"));
    w.LoadLevel("neighborhood", 0, 0);
    // With the menu active and the scene name set to another scene, the later checks can pass only
    // if InitializeLevel changes both.
    w.engine.SetActiveScene("MainMenu");
    w.loader->SceneName = "Old Gas Station";  // the routine sets it from the selected world

    StartProbe probe(w.engine);
    // No frame is stepped before the probe is read, so the music must start within this call. The
    // menu is checked only after a frame.
    w.loader->InitializeLevel();
    ASSERT_TRUE(probe.seen);
    EXPECT_TRUE(probe.playerFirst);
    EXPECT_FALSE(probe.spawnerFirst);
    EXPECT_FALSE(probe.hudFirst);
    EXPECT_TRUE(w.Shown(w.ui->Content));
    EXPECT_EQ(w.loader->SceneName, "neighborhood");
    EXPECT_EQ(w.engine.GetActiveScene()->name(), "neighborhood");
    w.Frame();
    EXPECT_FALSE(Loaded("MainMenu"));
}

TEST_F(SceneLoaderTest, SurvivalLoadsItsOwnSceneOverTheWorld) {
    // With no world selected, the loader falls back to this stored id. It differs from world 0,
    // loaded next, so the two sources cannot be confused.
    w.settings().SetInt("CurentSelectedWorldId", 1);
    DebugLoad(0, 0);
    w.loader->SelectedWorld = nullptr;  // as in a run started without the menu
    w.loader->LoadSurvival();
    UntilLoaded();
    w.FindLevel();
    EXPECT_FALSE(Loaded("neighborhood"));
    EXPECT_TRUE(Loaded("Old Gas Station"));
    EXPECT_EQ(w.loader->SceneName, "Old Gas Station");
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, -1);
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[1]);
    // Survival has level id -1, and the label adds one, hence 0/3.
    EXPECT_EQ(HudWorld::Str(w.ui->LevelNumber), "0/3");
    EXPECT_TRUE(w.Shown(w.ui->SurvivalName));
}

TEST_F(SceneLoaderTest, RestartingSurvivalBuildsAFreshSceneAndHidesTheOverlayAFrameLater) {
    w.loader->LoadSurvival();
    UntilLoaded();
    w.FindLevel();
    Ref<GameUI> first = w.ui;
    // Marks the old HUD, so a false GameOver after the restart shows that the state was not
    // carried over.
    first->GameOver = true;

    first->RestartLevel();
    bool overlayWithFreshHud = false;
    for (int i = 0; i < 30 && w.Shown(w.loader->LoadingUI); ++i) {
        w.Frame();
        GameUI* now = w.engine.FindObjectOfType<GameUI>();
        // Checked after each frame and latched: the old HUD is gone, the new one shows its
        // content, and the overlay is still up. Hiding the overlay in the same frame would leave
        // this false.
        overlayWithFreshHud |= now && !first && w.Shown(now->Content) && w.Shown(w.loader->LoadingUI);
    }
    w.FindLevel();
    EXPECT_FALSE(first);
    ASSERT_NE(w.ui, nullptr);
    EXPECT_FALSE(w.ui->GameOver);
    EXPECT_TRUE(w.Shown(w.ui->Content));
    EXPECT_TRUE(overlayWithFreshHud);
    EXPECT_FALSE(w.Shown(w.loader->LoadingUI));
}

TEST_F(SceneLoaderTest, TheNextWorldsSceneIsLoadedAndItsLevelStarted) {
    DebugLoad(0, 2);
    ASSERT_TRUE(w.loader->Select(1, 0));
    w.loader->LoadNextLevel();
    // The overlay has to be up as soon as the call returns, or UntilLoaded would step no frames.
    EXPECT_TRUE(w.Shown(w.loader->LoadingUI));
    UntilLoaded();
    w.FindLevel();
    EXPECT_FALSE(Loaded("neighborhood"));
    EXPECT_TRUE(Loaded("forest"));
    EXPECT_EQ(w.loader->SceneName, "forest");
    EXPECT_EQ(w.engine.GetActiveScene()->name(), "forest");
    // Started like any level load, so the player does not stand in a scene where nothing begins.
    EXPECT_TRUE(w.Shown(w.ui->Content));
    EXPECT_EQ(w.controller->LevelId, 0);
    EXPECT_FALSE(w.Shown(w.loader->LoadingUI));
}

TEST_F(SceneLoaderTest, ABrokenSceneIsLoggedAndTheOverlayGoesAway) {
    w.engine.RegisterSceneSource("forest", "{ not a scene");
    DebugLoad(1, 0);
    EXPECT_FALSE(Loaded("forest"));
    EXPECT_TRUE(w.Logged(LogLevel::Error, "forest"));
    EXPECT_FALSE(w.Shown(w.loader->LoadingUI));
    EXPECT_EQ(w.engine.FindObjectOfType<GameUI>(), nullptr);
}

// A world scene that cannot be loaded must not leave the game waiting behind a hidden overlay: the load
// says why, once, to whoever takes over (the headless runner here; the menu with a message in the game).
TEST(SceneLoaderFailureTest, AWorldSceneThatFailsToLoadHandsOverWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", [](Engine& e) { e.RegisterScene("forest", "/nonexistent/forest.json"); },
         "No such file"},
        {"truncated file", [](Engine& e) { e.RegisterSceneSource("forest", R"({"objects": [{"name": )"); },
         "not well-formed JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils the engine's scene registration, so each gets its own world and repeats
        // the fixture's setup.
        HudWorld world;
        world.Boot();
        CharacterManager::CombatTutorialCompleted = true;
        c.spoil(world.engine);
        std::vector<std::string> reasons;
        world.loader->onLoadFailed = [&](const std::string& scene, const std::string& reason) {
            reasons.push_back(scene + ": " + reason);
        };
        ASSERT_TRUE(world.loader->Select(1, 0));
        world.loader->DebugLoadLevel(1, 0);
        // A fixed number of frames, not a wait for the overlay, so that a repeated report in a
        // later frame would be counted too.
        world.Frames(5);
        EXPECT_FALSE(world.Shown(world.loader->LoadingUI));
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_NE(reasons[0].find("forest"), std::string::npos) << reasons[0];
        EXPECT_NE(reasons[0].find(c.reason), std::string::npos) << reasons[0];
        EXPECT_EQ(world.log().Count(LogLevel::Error, "SceneLoader: the scene 'forest' could not be loaded"),
                  1u);
    }
}

TEST_F(SceneLoaderTest, SelectionOutsideTheContentIsRefused) {
    ASSERT_TRUE(w.loader->Select(1, 1));
    struct Case {
        int world, level;
    };
    // Valid ids are worlds 0 to 1 and levels 0 to 2, so the cases lie just outside each end. In
    // 0/3 the world alone is valid, yet the selection must stay at 1/1 as a whole.
    for (const Case& c : {Case{2, 0}, Case{-1, 0}, Case{0, 3}, Case{1, -1}}) {
        // Cleared for each case, so that an earlier refusal's error cannot satisfy this one's
        // check.
        w.log().Clear();
        EXPECT_FALSE(w.loader->Select(c.world, c.level)) << c.world << "/" << c.level;
        EXPECT_TRUE(w.Logged(LogLevel::Error, "SceneLoader")) << c.world << "/" << c.level;
        EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[1]);
        EXPECT_EQ(w.loader->SelectedLevel->LevelId, 1);
    }
}

TEST_F(SceneLoaderTest, MainMenuAndAddressesGoToTheirHandlers) {
    int calls = 0;
    w.loader->onMainMenuRequested = [&](const char*) { ++calls; };
    w.loader->LoadMainMenu();
    EXPECT_EQ(calls, 1);

    std::vector<std::string> opened;
    // Takes the place of the app's opener, so the test records the address and can check that it
    // arrives once and unchanged.
    w.engine.app().SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    w.loader->OpenUrl("https://example.com/nightbeam");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/nightbeam"}));
}

}  // namespace
}  // namespace nb
