// The scene loader: the selection of world and level, loading and unloading world scenes with the loading
// bar, and starting the level of a freshly loaded scene.
#include "flow/scene_loader.h"

#include <algorithm>
#include <string>

#include "flow/assets_manager.h"
#include "flow/downloaded_content.h"
#include "flow/game_manager.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/app.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/localized.h"
#include "player/player.h"
#include "progress/snapshot.h"

namespace nb {

namespace {
constexpr const char* kSurvivalScene = "Old Gas Station";
constexpr const char* kMainMenuScene = "MainMenu";

// The component a level start needs; none (a set-up error of the scene) is logged and skipped.
template <class T>
T* Found(Engine& engine, const Ref<T>& ref, const std::string& scene, const char* type) {
    if (T* t = ref.get()) return t;
    engine.log().Error("SceneLoader: the level scene '" + scene + "' has no active " + type);
    return nullptr;
}
}  // namespace

void SceneLoader::Fields(FieldTable<SceneLoader>& f) {
    f.Add("LevelsEditor", &SceneLoader::LevelsEditor)
        .Add("OpenLevelSpeed", &SceneLoader::OpenLevelSpeed)
        .Add("SceneName", &SceneLoader::SceneName)
        .Add("LoadingLine", &SceneLoader::LoadingLine)
        .Add("LoadingUI", &SceneLoader::LoadingUI)
        .Add("LoadingBar", &SceneLoader::LoadingBar)
        .Add("Logo", &SceneLoader::Logo)
        .Add("Terms", &SceneLoader::Terms)
        .Add("LoadingObj", &SceneLoader::LoadingObj)
        .Add("WorldsMenu", &SceneLoader::WorldsMenu)
        .Add("asetsManager", &SceneLoader::asetsManager)
        .Add("LoadError", &SceneLoader::LoadError)
        .Add("LoadErrorText", &SceneLoader::LoadErrorText);
}

void SceneLoader::Methods(MethodTable<SceneLoader>& m) {
    m.Add("InitializeLevel", &SceneLoader::InitializeLevel)
        .Add("InitializeGame", &SceneLoader::InitializeGame)
        .Add("LoadMainMenu", &SceneLoader::LoadMainMenu)
        .Add("LoadTutorial", &SceneLoader::LoadTutorial)
        .Add("LoadTutorialDebug", &SceneLoader::LoadTutorialDebug)
        .Add("SaveLoadLevel", &SceneLoader::SaveLoadLevel)
        .Add("CloseLoadError", &SceneLoader::CloseLoadError)
        .Add("LoadLevel", &SceneLoader::LoadLevel)
        .Add("LoadSurvival", &SceneLoader::LoadSurvival)
        .Add("RestartSurvival", &SceneLoader::RestartSurvival)
        .Add("LoadNextLevel", &SceneLoader::LoadNextLevel);
}

void SceneLoader::Start() {
    if (!_saveManager) _saveManager = engine().FindObjectOfType<SaveSceneManager>();
}

// ---------------------------------------------------------------------------------------------------------
// Selection

bool SceneLoader::Select(int world, int level) {
    const GameLevels* levels = Levels();
    if (!levels) {
        engine().log().Error("SceneLoader: no level content (LevelsEditor) to select from");
        return false;
    }
    if (world < 0 || world >= static_cast<int>(levels->Worlds.size())) {
        engine().log().Error("SceneLoader: no world " + std::to_string(world) + " in LevelsEditor (it has " +
                             std::to_string(levels->Worlds.size()) + ")");
        return false;
    }
    const WorldData& w = levels->Worlds[world];
    if (level < 0 || level >= static_cast<int>(w.Levels.size())) {
        engine().log().Error("SceneLoader: world " + std::to_string(world) + " has no level " +
                             std::to_string(level) + " (it has " + std::to_string(w.Levels.size()) + ")");
        return false;
    }
    SelectedWorld = &w;
    SelectedLevel = std::make_shared<LevelData>(w.Levels[level]);
    return true;
}

bool SceneLoader::SelectSurvival() {
    const GameLevels* levels = Levels();
    if (!levels) {
        engine().log().Error("SceneLoader: no level content (LevelsEditor) to select from");
        return false;
    }
    SelectedLevel = std::make_shared<LevelData>(levels->SurvivalLevel);
    // Survival keeps the world the menu shows; a run started without the menu takes the stored one.
    if (!SelectedWorld && !levels->Worlds.empty()) {
        int id = engine().settings().GetInt("CurentSelectedWorldId");
        if (id < 0 || id >= static_cast<int>(levels->Worlds.size())) id = 0;
        SelectedWorld = &levels->Worlds[id];
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Plain operations

void SceneLoader::InitializeLevel() {
    if (!SelectedWorld) {
        engine().log().Error("SceneLoader.InitializeLevel: no world is selected");
        return;
    }
    StartUnload(kMainMenuScene);  // not waited for
    SceneName = SelectedWorld->SceneName;
    engine().SetActiveScene(SceneName);
    if (!_player || !_levelController || !_spawner || !_levelUI) LookUpLevel();
    if (Player* p = Found(engine(), _player, SceneName, "Player")) p->Initialize();
    if (LevelController* lc = Found(engine(), _levelController, SceneName, "LevelController"))
        lc->Initialize();
    if (Spawner* s = Found(engine(), _spawner, SceneName, "Spawner")) s->StartNewLevel();
    if (GameUI* ui = Found(engine(), _levelUI, SceneName, "GameUI")) ui->Initialize();
}

void SceneLoader::LoadMainMenu() {
    if (onMainMenuRequested)
        onMainMenuRequested("main menu");
    else
        StartRoutine(LoadMainMenuScene());
}

void SceneLoader::LoadTutorial() {
    StartRoutine(LoadTutorialScene());
}
void SceneLoader::LoadTutorialDebug() {
    StartRoutine(LoadTutorialSceneDebug());
}
void SceneLoader::ReloadLevelScene(const std::string& name) {
    StartRoutine(ReloadLevel(name));
}
void SceneLoader::SaveLoadLevel() {
    StartRoutine(SaveLoadLevelScene());
}

void SceneLoader::DebugLoadLevel(int world, int level) {
    StartRoutine(DebugLoadLevelScene(world, level));
}
void SceneLoader::LoadLevel() {
    StartRoutine(LoadLevelScene());
}
void SceneLoader::LoadSurvival() {
    StartRoutine(LoadSurvivalScene());
}
void SceneLoader::RestartSurvival() {
    StartRoutine(RestartSurvivalScene());
}
void SceneLoader::RetryLevel() {
    if (!SelectedWorld || !SelectedLevel || SelectedLevel->IsSurvival()) {
        engine().log().Error("SceneLoader.RetryLevel: no story level is selected");
        return;
    }
    // The level's scene is loaded again: the one on screen holds the defeat (a fallen player, the
    // stopped spawner, enemies mid-attack).
    StartRoutine(DebugLoadLevelScene(SelectedWorld->WorldId, SelectedLevel->LevelId));
}
void SceneLoader::LoadNextLevel() {
    StartRoutine(LoadNextLevelScene());
}

void SceneLoader::CloseLoadError() {
    if (LoadError) LoadError->SetActive(false);
}

void SceneLoader::OpenUrl(const std::string& url) {
    engine().app().OpenUrl(url);
}

// ---------------------------------------------------------------------------------------------------------
// Routines. Each wait on a scene operation checks once per frame; loads move the bar while they run.

Routine SceneLoader::DebugLoadLevelScene(int world, int level) {
    ShowLoading(true);
    const GameLevels* levels = Levels();
    if (!levels || world < 0 || world >= static_cast<int>(levels->Worlds.size()) || level < 0 ||
        level >= static_cast<int>(levels->Worlds[world].Levels.size())) {
        engine().log().Error("SceneLoader.DebugLoadLevelScene: no level " + std::to_string(level) +
                             " in world " + std::to_string(world));
        ShowLoading(false);
        return RunLoad({});
    }
    SelectedLevel = std::make_shared<LevelData>(levels->Worlds[world].Levels[level]);
    // The caller has chosen the world already; a caller that did not gets the level's own world.
    if (!SelectedWorld) SelectedWorld = &levels->Worlds[world];
    return RunLoad({{SceneName, kMainMenuScene}, SelectedWorld->SceneName, true, false});
}

Routine SceneLoader::LoadLevelScene() {
    return RunLoad({{}, SceneName, false, false, false});
}

Routine SceneLoader::LoadSurvivalScene() {
    ShowLoading(true);
    if (!SelectSurvival()) {
        ShowLoading(false);
        return RunLoad({});
    }
    return RunLoad({{SceneName, kMainMenuScene}, kSurvivalScene, true, false});
}

Routine SceneLoader::RestartSurvivalScene() {
    ShowLoading(true);
    return RunLoad({{kSurvivalScene}, kSurvivalScene, true, true});
}

Routine SceneLoader::LoadNextLevelScene() {
    ShowLoading(true);
    if (!SelectedWorld) {
        engine().log().Error("SceneLoader.LoadNextLevelScene: no world is selected");
        ShowLoading(false);
        return RunLoad({});
    }
    // The next world's level is started like every other level load; without it the player would stand
    // in the new scene with nothing ever starting.
    return RunLoad({{SceneName}, SelectedWorld->SceneName, true, false});
}

// The shared shape of the loads: unload what is named (each waited for), load the scene additively with
// the bar following, then make it active, look the level up and initialize it, and hide the overlay.
Routine SceneLoader::RunLoad(LoadPlan plan) {
    if (plan.scene.empty()) co_return;
    for (const std::string& name : plan.unload)
        if (auto op = StartUnload(name))
            while (!op->isDone()) co_await Wait::Frame();

    SceneName = plan.scene;
    bool loaded = false;
    co_await LoadScene(plan.scene, {.bar = plan.showBar, .activate = plan.initialize}, loaded);
    if (!loaded) co_return;
    if (plan.initialize) InitializeLoaded();
    if (plan.after) plan.after();
    if (!plan.showBar) co_return;
    if (plan.hideAFrameLater) co_await Wait::Frame();
    ShowLoading(false);
}

Routine SceneLoader::LoadScene(std::string scene, SceneLoad how, bool& loaded) {
    loaded = false;
    auto load = engine().LoadSceneAsync(scene);
    while (!load->isDone()) {
        if (how.bar) SetFill(load->progress());
        co_await Wait::Frame();
    }
    if (load->failed()) {
        LoadFailed(scene, load->error());
        co_return;
    }
    loaded = true;
    if (how.apply) ApplyAfterLoad();
    if (how.activate) {
        engine().SetActiveScene(scene);
        LookUpLevel();
    }
}

void SceneLoader::LoadFailed(const std::string& scene, const std::string& reason) {
    engine().log().Error("SceneLoader: the scene '" + scene + "' could not be loaded: " +
                         (reason.empty() ? std::string("no reason given") : reason));
    ShowLoading(false);
    if (onLoadFailed) {
        onLoadFailed(scene, reason);
        return;
    }
    if (LoadErrorText) LoadErrorText->text = LocalizedText("ID_LOAD_FAILED");
    if (LoadError) LoadError->SetActive(true);
    // The menu is the way on. When the menu itself failed, or the way there did, there is nowhere to go
    // but the message (trying again would go round for ever).
    if (scene == kMainMenuScene || _recovering) return;
    if (Scene* menu = engine().GetSceneByName(kMainMenuScene); menu && menu->isLoaded()) return;
    _recovering = true;
    StartRoutine(LoadMainMenuScene());
}

Routine SceneLoader::AwaitContent() {
    StartContentGate();
    DownloadedContent& content = engine().Service<DownloadedContent>();
    while (!content.mounted()) co_await Wait::Frame();
}

void SceneLoader::StartContentGate() {
    if (engine().Service<DownloadedContent>().mounted()) return;
    if (!asetsManager) asetsManager = engine().FindObjectOfType<AssetsManager>();
    if (AssetsManager* assets = asetsManager.get()) {
        if (!assets->IsDownloading()) assets->DownloadAsset(0);
    } else {
        engine().log().Error("SceneLoader: no AssetsManager; the downloadable content never comes");
    }
}

void SceneLoader::ApplyAfterLoad() {
    GameManager::ApplySoundSwitches(engine());
}

// ---------------------------------------------------------------------------------------------------------
// Helpers

std::shared_ptr<AsyncOperation> SceneLoader::StartUnload(const std::string& name) {
    // Nothing to unload is not an error: the first load after boot finds no world scene yet.
    Scene* scene = engine().GetSceneByName(name);
    if (!scene || !scene->isLoaded()) return nullptr;
    return engine().UnloadSceneAsync(name);
}

void SceneLoader::LookUpLevel() {
    Engine& e = engine();
    _levelController = e.FindObjectOfType<LevelController>();
    _levelUI = e.FindObjectOfType<GameUI>();
    _player = e.FindObjectOfType<Player>();
    _spawner = e.FindObjectOfType<Spawner>();
    _lamp = e.FindObjectOfType<Lamp>();
}

void SceneLoader::InitializeLoaded() {
    if (LevelController* lc = Found(engine(), _levelController, SceneName, "LevelController"))
        lc->Initialize();
    if (Player* p = Found(engine(), _player, SceneName, "Player")) p->Initialize();
    if (Spawner* s = Found(engine(), _spawner, SceneName, "Spawner")) s->StartNewLevel();
    if (GameUI* ui = Found(engine(), _levelUI, SceneName, "GameUI")) ui->Initialize();
}

void SceneLoader::ShowLoading(bool show) {
    if (show) {
        if (LoadingUI) LoadingUI->SetActive(true);
        if (LoadingBar) LoadingBar->SetActive(true);
        SetFill(0);
    } else {
        if (LoadingBar) LoadingBar->SetActive(false);
        if (LoadingUI) LoadingUI->SetActive(false);
    }
}

void SceneLoader::SetFill(float progress) {
    // A load stops at 0.9 until its scene is activated, so 0.9 already reads as a full bar.
    if (LoadingLine) LoadingLine->SetFillAmount(std::clamp(progress / 0.9f, 0.0f, 1.0f));
}

}  // namespace nb
