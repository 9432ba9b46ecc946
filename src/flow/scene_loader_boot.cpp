// The scene loader's start-up and menu routines: the choice of start, the story boot with logo, terms
// and the content gate, the tutorial loads, the way back to the menu and the world swap under it.
#include <algorithm>
#include <string>

#include "flow/game_manager.h"
#include "flow/main_menu_view.h"
#include "flow/scene_loader.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "progress/stored_record.h"

namespace nb {

namespace {
// Decides how the game opens and runs the scene loads that lead to the menu or into the tutorial.
// InitializeGame copies the saved tutorial state into CharacterManager, then starts at most one
// routine: resume, story boot or tutorial. The routines are coroutines that wait frame by frame
// and share SceneName, SelectedWorld and SelectedLevel. SceneName has to name the loaded world
// scene when a swap begins, since the unload goes by it. After a load, LookUpLevel comes before
// any use of the level's component references.
constexpr const char* kMainMenuScene = "MainMenu";
constexpr double kLogoSeconds = 2;
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Choosing the start

void SceneLoader::InitializeGame() {
    Settings& s = engine().settings();
    CharacterManager::CombatTutorialCompleted = s.GetInt("CombatTutorial") != 0;
    CharacterManager::CombatTutorial = s.GetInt("CombatTutorialProgress");
    const GameLevels* levels = Levels();
    if (!levels) {
        engine().log().Error("SceneLoader.InitializeGame: no level content (LevelsEditor); nothing to start");
        return;
    }

    if (s.GetInt("SaveGame") != 0) {
        // The snapshot is read now, so that one that cannot be resumed sends the boot down the normal
        // branch instead of restoring an empty record as world 1, level 1.
        if (!_saveManager) _saveManager = engine().FindObjectOfType<SaveSceneManager>();
        std::string why;
        SaveSceneManager* saves = _saveManager.get();
        if (!saves) {
            why = "there is no SaveSceneManager";
        } else if (const bool hadFile = saves->HasFile(); !saves->LoadGame()) {
            // A snapshot that does not decode is moved aside by the load itself: gone now, yet it was there.
            why = !hadFile           ? "there is no snapshot file"
                  : saves->HasFile() ? "the snapshot cannot be read"
                                     : "the snapshot is damaged; it was set aside";
        } else if (!CanResume(saves->LdData, why)) {
            saves->SetFileAside();
        }
        if (why.empty()) {
            StartRoutine(SaveLoadLevelScene());
            return;
        }
        engine().log().Error("SceneLoader: the saved level is not resumed: " + why);
        record::DropRun(s);
    }

    if (CharacterManager::CombatTutorialCompleted) {
        if (const WorldData* world = StoredWorld()) SceneName = world->SceneName;
        StartRoutine(Initialize());
    } else {
        SceneName = levels->TutorialWorld.SceneName;
        StartRoutine(LoadTutorialScene());
    }
}

const WorldData* SceneLoader::StoredWorld() {
    const GameLevels* levels = Levels();
    if (!levels || levels->Worlds.empty()) return nullptr;
    Settings& s = engine().settings();
    const int count = static_cast<int>(levels->Worlds.size());
    const int stored = s.GetInt("CurentSelectedWorldId");
    // The worlds opened so far: the first, and one more for each world completed.
    const int opened = std::clamp(s.GetInt("MaxWorldCompleted"), 0, count - 1);
    const int id = std::clamp(stored, 0, opened);
    const WorldData& world = levels->Worlds[static_cast<std::size_t>(id)];
    const std::string name = s.GetString("CurentSelectedWorld");
    // An empty name is a first start, not a fault: the world's own scene is taken without a word.
    if (id != stored || (!name.empty() && name != world.SceneName)) {
        engine().log().Warning("SceneLoader: the stored world (" + std::to_string(stored) + ", '" + name +
                               "') is not one that can be shown; world " + std::to_string(id) + " ('" +
                               world.SceneName + "') is taken instead");
        record::SelectWorld(s, world.SceneName, id);
    }
    return &world;
}

// Steps below 0 also give the first level. The result is not checked against the number of
// tutorial levels; the caller limits it.
int SceneLoader::TutorialLevelFor(int step) {
    if (step >= 7) return 2;
    if (step >= 4) return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// The story boot

Routine SceneLoader::Initialize() {
    co_await AwaitContent();

    if (LoadingUI) LoadingUI->SetActive(true);
    if (Logo) Logo->SetActive(true);
    co_await Wait::Seconds(kLogoSeconds);
    if (Logo) Logo->SetActive(false);
    _firstStart = true;

    if (CharacterManager::TermsAccept == 0) {
        if (Terms) Terms->SetActive(true);
        while (CharacterManager::TermsAccept == 0) co_await Wait::Frame();
        if (Terms) Terms->SetActive(false);
    }

    if (LoadingBar) LoadingBar->SetActive(true);
    SetFill(0);
    const WorldData* world = StoredWorld();
    if (!world) {
        engine().log().Error("SceneLoader.Initialize: the level content has no world");
        co_return;
    }
    SceneName = world->SceneName;
    bool loaded = false;
    co_await LoadScene(SceneName, {.bar = false, .apply = false, .activate = false}, loaded);
    if (!loaded) co_return;
    SelectedWorld = world;
    if (!world->Levels.empty()) SelectedLevel = std::make_shared<LevelData>(world->Levels.front());

    co_await LoadScene(kMainMenuScene, {.activate = false}, loaded);
    if (!loaded) co_return;
    co_await Wait::Frame();
    engine().SetActiveScene(kMainMenuScene);
    if (MainMenuView* window = engine().FindObjectOfType<MainMenuView>()) window->SetWorldIcon();
    LookUpLevel();
    ShowLoading(false);
}

// ---------------------------------------------------------------------------------------------------------
// The tutorial

Routine SceneLoader::LoadTutorialScene() {
    if (LoadingUI) LoadingUI->SetActive(true);
    if (!_firstStart) {
        if (Logo) Logo->SetActive(true);
        co_await Wait::Seconds(kLogoSeconds);
        if (Logo) Logo->SetActive(false);
        _firstStart = true;
    } else {
        co_await Wait::Frame();
    }
    if (CharacterManager::TermsAccept == 0) {
        if (Terms) Terms->SetActive(true);
        while (CharacterManager::TermsAccept == 0) co_await Wait::Frame();
        if (Terms) Terms->SetActive(false);
    }

    if (LoadingBar) LoadingBar->SetActive(true);
    const GameLevels* levels = Levels();
    if (!levels || levels->TutorialWorld.Levels.empty()) {
        engine().log().Error("SceneLoader.LoadTutorialScene: the level content has no tutorial level");
        ShowLoading(false);
        co_return;
    }
    const WorldData& tutorial = levels->TutorialWorld;
    // A saved step between the level starts (a step of the second level, say) keeps the level it
    // belongs to, rather than whatever was selected before.
    const int level = std::min(TutorialLevelFor(CharacterManager::CombatTutorial),
                               static_cast<int>(tutorial.Levels.size()) - 1);
    SelectedLevel = std::make_shared<LevelData>(tutorial.Levels[static_cast<std::size_t>(level)]);

    SceneName = tutorial.SceneName;
    SetFill(0);
    bool loaded = false;
    co_await LoadScene(SceneName, {}, loaded);
    if (!loaded) co_return;
    SelectedWorld = &tutorial;
    if (_levelController) _levelController->Initialize();
    if (_player) _player->Initialize();
    if (_spawner && !CharacterManager::TutorLevelCompleted) _spawner->StartNewLevel();
    if (_spawner && CharacterManager::CombatTutorial > 0) _spawner->Spawn = 0;
    if (_levelUI) _levelUI->Initialize();
    _recovering = false;
    ShowLoading(false);
}

Routine SceneLoader::LoadTutorialSceneDebug() {
    if (LoadingUI) LoadingUI->SetActive(true);
    if (CharacterManager::TermsAccept == 0) {
        if (Terms) Terms->SetActive(true);
        while (CharacterManager::TermsAccept == 0) co_await Wait::Frame();
        if (Terms) Terms->SetActive(false);
    }
    if (LoadingBar) LoadingBar->SetActive(true);
    SetFill(0);
    const GameLevels* levels = Levels();
    if (!levels || levels->TutorialWorld.Levels.empty()) {
        engine().log().Error("SceneLoader.LoadTutorialSceneDebug: the level content has no tutorial level");
        ShowLoading(false);
        co_return;
    }
    const WorldData& tutorial = levels->TutorialWorld;
    SelectedLevel = std::make_shared<LevelData>(tutorial.Levels.front());
    LoadPlan plan{{SceneName, kMainMenuScene}, tutorial.SceneName, false, false};
    plan.after = [this, &tutorial] {
        engine().SetActiveScene(SceneName);
        LookUpLevel();
        SelectedWorld = &tutorial;
        SelectedLevel = std::make_shared<LevelData>(tutorial.Levels.front());
        InitializeLoaded();
    };
    co_await RunLoad(std::move(plan));
}

// ---------------------------------------------------------------------------------------------------------
// The menu

Routine SceneLoader::LoadMainMenuScene() {
    if (!CharacterManager::CombatTutorialCompleted) {
        // The menu comes after the combat tutorial: until then the way to it leads back into the tutorial,
        // at the step the player has reached.
        ShowLoading(true);
        if (auto op = StartUnload(SceneName))
            while (!op->isDone()) co_await Wait::Frame();
        co_await Wait::End(StartRoutine(LoadTutorialScene()));
        co_return;
    }
    co_await AwaitContent();

    ShowLoading(true);
    const WorldData* world = StoredWorld();
    if (!world) {
        engine().log().Error("SceneLoader.LoadMainMenuScene: the level content has no world");
        ShowLoading(false);
        co_return;
    }
    SelectedWorld = world;
    if (!world->Levels.empty()) SelectedLevel = std::make_shared<LevelData>(world->Levels.front());

    if (auto op = StartUnload(SceneName))
        while (!op->isDone()) co_await Wait::Frame();

    bool loaded = false;
    co_await LoadScene(kMainMenuScene, {.apply = false, .activate = false}, loaded);
    if (!loaded) co_return;
    engine().SetActiveScene(kMainMenuScene);

    // The scene under the menu is the stored world's, so SceneName names what is loaded and the next
    // world choice unloads the right one.
    SceneName = world->SceneName;
    co_await LoadScene(SceneName, {.bar = false, .activate = false}, loaded);
    if (!loaded) co_return;
    if (MainMenuView* window = engine().FindObjectOfType<MainMenuView>()) window->SetWorldIcon();
    LookUpLevel();
    _recovering = false;
    co_await Wait::Frame();
    ShowLoading(false);
}

// Not a coroutine itself: it fills the plan at the call, with the current SceneName as the scene
// to unload, and hands back RunLoad's routine. The plan neither initializes a level nor shows the
// bar, as the new scene only sits under the menu.
Routine SceneLoader::ReloadLevel(std::string name) {
    LoadPlan plan{{SceneName}, std::move(name), false, false, false};
    plan.after = [this] {
        LookUpLevel();
        if (LoadingObj) LoadingObj->SetActive(false);
        if (WorldsMenu) WorldsMenu->SetActive(false);
    };
    return RunLoad(std::move(plan));
}

}  // namespace nb
