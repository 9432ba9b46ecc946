// The main menu's root window: the selected world and the start of its level.
#include "menus/main_menu_window.h"

#include <algorithm>
#include <string>

#include "flow/scene_loader.h"
#include "level/level_controller.h"
#include "level/level_data.h"
#include "platform/format.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "player/localized.h"
#include "player/player.h"
#include "progress/character.h"

namespace nb {

void MainMenuWindow::Fields(FieldTable<MainMenuWindow>& f) {
    f.Add("LevelTexture", &MainMenuWindow::LevelTexture)
        .Add("worldIcon", &MainMenuWindow::worldIcon)
        .Add("worldName", &MainMenuWindow::worldName)
        .Add("ProgressValue", &MainMenuWindow::ProgressValue)
        .Add("_showLocationSpeed", &MainMenuWindow::_showLocationSpeed);
}

void MainMenuWindow::Methods(MethodTable<MainMenuWindow>& m) {
    m.Add("SetWorldIcon", &MainMenuWindow::SetWorldIcon)
        .Add("ResetGui", &MainMenuWindow::ResetGui)
        .Add("StartStory", &MainMenuWindow::StartStory);
}

void MainMenuWindow::Awake() {
    _sceneLoader = engine().FindObjectOfType<SceneLoader>();
    _gameLevels = engine().resources().Load<GameLevels>("LevelsEditor");
    if (_sceneLoader) _openLevelSpeed = _sceneLoader->OpenLevelSpeed;
}

void MainMenuWindow::Start() {
    engine().time().SetTimeScale(1);
    ResetGui();
}

void MainMenuWindow::SetWorldIcon() {
    const WorldData* world = _sceneLoader ? _sceneLoader->SelectedWorld : nullptr;
    if (!world) return;
    if (worldIcon) worldIcon->sprite = "LocationIcons/" + world->WorldIcon;
    if (worldName)
        worldName->text = Format("{0} {1} - {2}", LocalizedText("ID_WORLD"), world->WorldId + 1,
                                 LocalizedText(world->WorldName));
    ResetGui();
}

void MainMenuWindow::ResetGui() {
    const WorldData* world = _sceneLoader ? _sceneLoader->SelectedWorld : nullptr;
    if (!world || !ProgressValue) return;
    const auto& progress = CharacterManager::WorldsProgress;
    const int id = world->WorldId;
    const int done = id >= 0 && id < static_cast<int>(progress.size()) ? progress[static_cast<std::size_t>(id)] : 0;
    ProgressValue->text = std::to_string(done) + "/" + std::to_string(world->Levels.size());
}

void MainMenuWindow::StartStory() {
    if (_starting) return;
    _starting = true;
    if (Player* player = engine().FindObjectOfType<Player>()) player->MoveToStartPoint();
    _levelController = engine().FindObjectOfType<LevelController>();
    if (_levelController) StartRoutine(_levelController->SetZoom());
    StartRoutine(LoadStoryLevel());
}

Routine MainMenuWindow::LoadStoryLevel() {
    float fade = 1;
    if (Transform* t = LevelTexture.get()) {
        while (t->localScale().x <= 4.3f) {
            const float k = std::clamp(_openLevelSpeed * engine().time().deltaTime(), 0.0f, 1.0f);
            const Vector3 s = t->localScale(), p = t->localPosition();
            t->SetLocalScale(s + (Vector3{5, 5, 5} - s) * k);
            t->SetLocalPosition(p + (Vector3{p.x, 0, p.z} - p) * k);
            if (worldIcon) worldIcon->color = Color(1, 1, 1, std::clamp(fade, 0.0f, 1.0f));
            fade -= engine().time().deltaTime() / _showLocationSpeed;
            co_await Wait::Frame();
        }
    }
    co_await Wait::Frame();
    if (SceneLoader* loader = _sceneLoader.get()) loader->InitializeLevel();
    co_await Wait::Frame();
}

}  // namespace nb
