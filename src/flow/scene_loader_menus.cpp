// The scene loads the menus start: a world chosen in the world selection, and the tutorial after a reset
// or from the settings' developer entry.
#include <memory>
#include <string>

#include "flow/scene_loader.h"
#include "progress/character.h"

namespace nb {

void SceneLoader::ReloadLevelScene(const std::string& name) {
    StartRoutine(ReloadLevel(name));
}

Routine SceneLoader::ReloadLevel(std::string name) {
    if (auto op = StartUnload(SceneName))
        while (!op->isDone()) co_await Wait::Frame();
    SceneName = name;
    auto load = engine().LoadSceneAsync(SceneName);
    while (!load->isDone()) co_await Wait::Frame();
    if (load->failed()) engine().log().Error("SceneLoader.ReloadLevel: '" + name + "' did not load");
    LookUpLevel();
    if (LoadingObj) LoadingObj->SetActive(false);
    if (WorldsMenu) WorldsMenu->SetActive(false);
}

Routine SceneLoader::LoadTutorialSceneDebug() {
    if (LoadingUI) LoadingUI->SetActive(true);
    while (CharacterManager::TermsAccept == 0) {
        if (Terms) Terms->SetActive(true);
        co_await Wait::Frame();
    }
    if (Terms) Terms->SetActive(false);
    ShowLoading(true);
    const GameLevels* levels = Levels();
    if (!levels || levels->TutorialWorld.Levels.empty()) {
        engine().log().Error("SceneLoader.LoadTutorialSceneDebug: no tutorial level in the level content");
        ShowLoading(false);
        co_return;
    }
    // The selection is read while the level initializes, at the end of the load.
    SelectedWorld = &levels->TutorialWorld;
    SelectedLevel = std::make_shared<LevelData>(levels->TutorialWorld.Levels[0]);
    RoutineHandle load =
        StartRoutine(RunLoad({{SceneName, "MainMenu"}, levels->TutorialWorld.SceneName, true, false}));
    co_await Wait::End(load);
}

}  // namespace nb
