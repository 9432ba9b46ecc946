// The main menu's root window: the selected world, the upgrade badge, the zoom into the level, the reset.
#include "menus/main_menu_window.h"

#include <algorithm>

#include "flow/scene_loader.h"
#include "level/level_controller.h"
#include "menus/select_world.h"
#include "menus/shop_window.h"
#include "menus/upgrades_window.h"
#include "platform/format.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/upgrades.h"

namespace nb {

namespace {
// The zoom stops once the picture's scale passes this mark, short of its target of 5.
constexpr float kZoomStopScale = 4.3f;
constexpr float kZoomTargetScale = 5.0f;

// How much of the zoom is done (0..1) at this scale of a picture that started at `from`.
float ZoomShare(float from, float scale) {
    if (kZoomStopScale <= from) return 1;
    return std::clamp((scale - from) / (kZoomStopScale - from), 0.0f, 1.0f);
}
}  // namespace

void MainMenuWindow::Fields(FieldTable<MainMenuWindow>& f) {
    f.Add("upgradesWindow", &MainMenuWindow::upgradesWindow)
        .Add("shopWindow", &MainMenuWindow::shopWindow)
        .Add("LevelTexture", &MainMenuWindow::LevelTexture)
        .Add("worldIcon", &MainMenuWindow::worldIcon)
        .Add("worldName", &MainMenuWindow::worldName)
        .Add("ProgressValue", &MainMenuWindow::ProgressValue)
        .Add("_openLevelSpeed", &MainMenuWindow::_openLevelSpeed)
        .Add("_showLocationSpeed", &MainMenuWindow::_showLocationSpeed)
        .Add("PopUp", &MainMenuWindow::PopUp)
        .Add("UpNotification", &MainMenuWindow::UpNotification)
        .Add("DebugObjects", &MainMenuWindow::DebugObjects);
}

void MainMenuWindow::Methods(MethodTable<MainMenuWindow>& m) {
    m.Add("SetWorldIcon", &MainMenuWindow::SetWorldIcon)
        .Add("CheckUpgradesNotification", &MainMenuWindow::CheckUpgradesNotification)
        .Add("ResetGui", &MainMenuWindow::ResetGui)
        .Add("ResetProgress", &MainMenuWindow::ResetProgress)
        .Add("StartStory", &MainMenuWindow::StartStory)
        .Add("StartSurvival", &MainMenuWindow::StartSurvival)
        .Add("OpenPopUp", &MainMenuWindow::OpenPopUp)
        .Add("PlayButton", &MainMenuWindow::PlayButton)
        .Add("PlayBuyPower", &MainMenuWindow::PlayBuyPower)
        .Add("PlayBuyUpgrade", &MainMenuWindow::PlayBuyUpgrade)
        .Add("PlayNoMoney", &MainMenuWindow::PlayNoMoney)
        .Add("DiasableSceneCamera", &MainMenuWindow::DiasableSceneCamera)
        .Add("EnableSceneCamera", &MainMenuWindow::EnableSceneCamera);
}

void MainMenuWindow::Awake() {
    Engine& e = engine();
    Upgrades = e.FindObjectOfType<UpgradesManager>();
    _sceneLoader = e.FindObjectOfType<SceneLoader>();
    _selectWorldWindow = e.FindObjectOfType<SelectWorldWindow>();
    _gameLevels = e.resources().Load<GameLevels>("LevelsEditor");
    // Without a loader (the menu scene loaded on its own) the menu shows, but cannot start anything; the
    // operations that need it say so.
    if (SceneLoader* loader = _sceneLoader.get()) _openLevelSpeed = loader->OpenLevelSpeed;
}

void MainMenuWindow::Start() {
    engine().time().SetTimeScale(1);
    SetLabel(ProgressValue, ProgressText());
    // The world's numbered name is composed here, so every language change rewrites it, the one restored
    // just below included.
    language_.Watch(*this, &MainMenuWindow::OnLanguageChanged);
    ApplyStoredLanguage();
}

void MainMenuWindow::OnEnable() {
    for (const Ref<GameObject>& o : DebugObjects) Show(o, false);
    CheckUpgradesNotification();
}

void MainMenuWindow::OnDestroy() {
    language_.Stop();
}

void MainMenuWindow::ApplyStoredLanguage() {
    // The player's choice from the settings window wins when the worksheet still has it; otherwise the
    // start language stays. Either way the labels hear of it once the menu is up.
    LocalizationManager* manager = LocalizationManager::Instance();
    if (!manager) return;
    const std::string chosen = engine().settings().GetString("Lang");
    try {
        if (!chosen.empty() && manager->HasLanguage(chosen))
            manager->SetLanguage(chosen);
        else if (const std::string current = manager->GetCurrentLangugeId(); !current.empty())
            manager->SetLanguage(current);
    } catch (const LocalizationArgumentError& e) {
        engine().log().Error(std::string("MainMenuWindow: ") + e.what());
    }
}

void MainMenuWindow::OnLanguageChanged() {
    if (_sceneLoader && _sceneLoader->SelectedWorld) SetWorldIcon();
}

std::string MainMenuWindow::ProgressText() const {
    const SceneLoader* loader = _sceneLoader.get();
    if (!loader || !loader->SelectedWorld || !_gameLevels) return std::string();
    const int w = loader->SelectedWorld->WorldId;
    const int done = w >= 0 && w < static_cast<int>(CharacterManager::WorldsProgress.size())
                         ? CharacterManager::WorldsProgress[w]
                         : 0;
    const int count = w >= 0 && w < static_cast<int>(_gameLevels->Worlds.size())
                          ? static_cast<int>(_gameLevels->Worlds[w].Levels.size())
                          : 0;
    return std::to_string(done) + "/" + std::to_string(count);
}

void MainMenuWindow::CheckUpgradesNotification() {
    const UpgradesManager* u = Upgrades.get();
    Show(UpNotification, u && u->AnyAffordable());
}

void MainMenuWindow::SetWorldIcon() {
    const SceneLoader* loader = _sceneLoader.get();
    const WorldData* world = loader ? loader->SelectedWorld : nullptr;
    if (!world) {
        engine().log().Error("MainMenuWindow.SetWorldIcon: no world is selected");
        return;
    }
    const std::string name = MenuText(world->WorldName);
    const std::string label = MenuText("ID_WORLD");
    if (Image* icon = worldIcon.get()) icon->sprite = "LocationIcons/" + world->WorldIcon;
    SetLabel(worldName, Format("{0} {1} - {2}", label, world->WorldId + 1, name));
}

void MainMenuWindow::ResetGui() {
    SetLabel(ProgressValue, ProgressText());
}

void MainMenuWindow::ResetProgress() {
    CharacterManager::ResetProgress();
    const std::string points = Format("{0}", CurrencyManager::Points());
    if (UpgradesWindow* u = upgradesWindow.get()) {
        SetLabel(u->Points, points);
        u->SetValues();
    }
    if (ShopWindow* s = shopWindow.get()) {
        SetLabel(s->Points, points);
        s->SetCounts();
    }
    ResetGui();
    if (SelectWorldWindow* w = _selectWorldWindow.get()) w->SetLock();
    CheckUpgradesNotification();

    // The combat tutorial is undone, so the next play must be the tutorial's, in its own scene: staying
    // here would run a story level in tutorial mode. Leave as a first start does.
    if (SceneLoader* loader = _sceneLoader.get()) {
        engine().log().Info("MainMenuWindow: progress reset; loading the tutorial");
        loader->StartRoutine(loader->LoadTutorialSceneDebug());
    } else {
        engine().log().Error("MainMenuWindow: no SceneLoader is loaded; the tutorial cannot be loaded");
    }
}

bool MainMenuWindow::IsOpeningLevel() const {
    return storyRoutine_ && engine().IsRoutineRunning(storyRoutine_);
}

void MainMenuWindow::StartStory() {
    // A second tap during the zoom would start the level twice (its waves and routines doubled).
    if (IsOpeningLevel()) return;
    Engine& e = engine();
    if (Player* player = e.FindObjectOfType<Player>())
        player->MoveToStartPoint();
    else
        e.log().Error("MainMenuWindow.StartStory: no Player is loaded");
    _levelController = e.FindObjectOfType<LevelController>();
    if (LevelController* lc = _levelController.get()) {
        // The preview camera lands on the play camera as the picture reaches its stop mark, so the zoom's
        // last frame is the level's own view.
        Ref<Transform> picture = LevelTexture;
        const float from = picture ? picture->localScale().x : 1.0f;
        StartRoutine(
            lc->SetZoom([picture, from] { return picture ? ZoomShare(from, picture->localScale().x) : 1.0f; }));
    }
    storyRoutine_ = StartRoutine(LoadStoryLevel());
}

Routine MainMenuWindow::LoadStoryLevel() {
    float fade = 1;
    const float from = LevelTexture ? LevelTexture->localScale().x : 1.0f;
    while (LevelTexture && LevelTexture->localScale().x <= kZoomStopScale) {
        Transform& t = *LevelTexture;
        const float dt = engine().time().deltaTime();
        const float factor = _openLevelSpeed * dt;
        t.SetLocalScale(Vector3::Lerp(t.localScale(), Vector3::One() * kZoomTargetScale, factor));
        // A UI picture is placed by its rectangle; anything else by its transform.
        if (auto* rect = t.GetComponent<RectTransform>()) {
            rect->anchoredPosition.y = mathf::Lerp(rect->anchoredPosition.y, 0.0f, factor);
        } else {
            const Vector3 p = t.localPosition();
            t.SetLocalPosition(Vector3::Lerp(p, {p.x, 0, p.z}, factor));
        }
        // The world's picture over the preview is gone by the zoom's end, whatever its own fade's pace: the
        // last frame is the level's view alone.
        const float left = 1 - ZoomShare(from, t.localScale().x);
        if (Image* icon = worldIcon.get()) icon->color = Color(1, 1, 1, std::min(fade, left));
        fade -= dt / _showLocationSpeed;
        co_await Wait::Frame();
    }
    co_await Wait::Frame();
    if (SceneLoader* loader = _sceneLoader.get())
        loader->InitializeLevel();
    else
        engine().log().Error("MainMenuWindow: no SceneLoader is loaded; the level cannot start");
    co_await Wait::Frame();
}

void MainMenuWindow::StartSurvival() {
    OpenPopUp(PopUpType::in_updates);
}

void MainMenuWindow::OpenPopUp(PopUpType type) {
    OpenPopUpOn(*this, PopUp, type);
}

void MainMenuWindow::PlayButton() {
    PlayMenuSound(*this, "Button");
}
void MainMenuWindow::PlayBuyPower() {
    PlayMenuSound(*this, "BuyPowerUp");
}
void MainMenuWindow::PlayBuyUpgrade() {
    PlayMenuSound(*this, "BuyUpgrade");
}
void MainMenuWindow::PlayNoMoney() {
    PlayMenuSound(*this, "NoMoney");
}

void MainMenuWindow::DiasableSceneCamera() {
    if (auto* preview = engine().FindObjectOfType<LoadCameraPreview>())
        if (Camera* c = preview->PrevCamera.get()) c->SetEnabled(false);
}

void MainMenuWindow::EnableSceneCamera() {
    if (auto* preview = engine().FindObjectOfType<LoadCameraPreview>())
        if (Camera* c = preview->PrevCamera.get()) c->SetEnabled(true);
}

}  // namespace nb
