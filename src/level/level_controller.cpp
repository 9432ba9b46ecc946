// The per-scene level hub: level points, handing the selected level's waves to the spawner, the power-ups
// and the menu camera's zoom into play.
#include "level/level_controller.h"

#include <string>

#include "flow/scene_loader.h"
#include "level/enemy.h"
#include "level/level_hud.h"
#include "level/level_steps.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/render.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb {

void LevelController::Fields(FieldTable<LevelController>& f) {
    f.Add("Points", &LevelController::Points)
        .Add("spawner", &LevelController::spawner)
        .Add("UI", &LevelController::UI)
        .Add("player", &LevelController::player)
        .Add("lamp", &LevelController::lamp)
        .Add("TextureCamera", &LevelController::TextureCamera)
        .Add("MainCamera", &LevelController::MainCamera)
        .Add("EditWorldID", &LevelController::EditWorldID)
        .Add("WaveEdit", &LevelController::WaveEdit)
        .Add("mask", &LevelController::mask)
        .Add("maskWeight", &LevelController::maskWeight)
        .Add("pointLength", &LevelController::pointLength);
}

void LevelController::Methods(MethodTable<LevelController>& m) {
    m.Add("Initialize", &LevelController::Initialize)
        .Add("SetNextLevel", &LevelController::SetNextLevel)
        .Add("UseKillAll", &LevelController::UseKillAll)
        .Add("UseBacklight", &LevelController::UseBacklight)
        .Add("UseParalyzer", &LevelController::UseParalyzer)
        .Add("UseAccumulator", &LevelController::UseAccumulator);
}

void LevelController::Awake() {
    LookUp();
    FindLevelPoints();
}

// Fills only what is still missing, so a controller created before the player or the boot scene's
// loader finds them when it is first used.
void LevelController::LookUp() {
    Engine& e = engine();
    if (!player) player = e.FindObjectOfType<Player>();
    if (!lamp) lamp = e.FindObjectOfType<Lamp>();
    if (!_sceneLoader) _sceneLoader = e.FindObjectOfType<SceneLoader>();
}

void LevelController::AddPoints(int points) {
    pointsInLevel_ = mathf::AddSaturated(pointsInLevel_, points);
}

void LevelController::FindLevelPoints() {
    level_steps::CollectLevelPoints(Points, LevelPoints, errors_, *this);
}

bool LevelController::HasSelection() {
    LookUp();
    return errors_.Check(_sceneLoader && _sceneLoader->SelectedLevel, *this, "no selected level");
}

void LevelController::Initialize() {
    if (!HasSelection()) return;
    const LevelData& level = *_sceneLoader->SelectedLevel;
    LevelId = level.LevelId;
    if (errors_.Check(static_cast<bool>(spawner), *this, "no spawner; the level's waves go nowhere"))
        spawner->waves.insert(spawner->waves.end(), level.Waves.begin(), level.Waves.end());
    if (errors_.Check(_sceneLoader->SelectedWorld != nullptr, *this, "no selected world; no music"))
        engine().Service<AudioManager>().FireCustomEvent(
            "PlayMusic" + std::to_string(_sceneLoader->SelectedWorld->WorldId), transform().position());
}

void LevelController::SetNextLevel() {
    if (!HasSelection()) return;
    const LevelData& level = *_sceneLoader->SelectedLevel;
    levelType = level.type;
    LevelId = level.LevelId;
    level_steps::StartNextLevel(level, spawner.get(), UI.get(), player.get(), errors_, *this);
}

// ---------------------------------------------------------------------------------------------------------
// Power-ups

void LevelController::UseKillAll() {
    LookUp();
    if (player && player->KilAllLight) {
        player->KilAllLight->Rebind();
        player->KilAllLight->SetTrigger("Start");
    }
    for (Enemie* e : engine().FindObjectsOfType<Enemie>()) e->DeathNoCombo();
    engine().analytics().ReportEvent("Power_use_0");
}

void LevelController::UseBacklight() {
    StartRoutine(UseBacklightPower());
    engine().analytics().ReportEvent("Power_use_1");
}

// A second use within the three seconds runs its own routine; whichever ends first turns the light off.
Routine LevelController::UseBacklightPower() {
    LookUp();
    if (!errors_.Check(static_cast<bool>(lamp), *this, "no lamp; the backlight does nothing")) co_return;
    lamp->Backlight = true;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(true);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(false);
    co_await Wait::Seconds(3);
    if (!lamp) co_return;
    lamp->Backlight = false;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(false);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(true);
}

void LevelController::UseParalyzer() {
    for (Enemie* e : engine().FindObjectsOfType<Enemie>()) e->UseParalyze();
    engine().analytics().ReportEvent("Power_use_2");
}

void LevelController::UseAccumulator() {
    LookUp();
    if (errors_.Check(static_cast<bool>(lamp), *this, "no lamp; the accumulator does nothing"))
        lamp->Capacity = lamp->MaxCapacity;
    engine().analytics().ReportEvent("Power_use_3");
}

// ---------------------------------------------------------------------------------------------------------

Routine LevelController::SetZoom() {
    if (!errors_.Check(TextureCamera && MainCamera, *this, "no TextureCamera or MainCamera; no zoom"))
        co_return;
    float speed = 0;
    while (TextureCamera && TextureCamera->fieldOfView > 60) {
        TextureCamera->fieldOfView -= 4;
        co_await Wait::Frame();
    }
    while (TextureCamera && TextureCamera->fieldOfView < 60) {
        TextureCamera->fieldOfView += 4;
        co_await Wait::Frame();
    }
    const Quaternion down = Quaternion::LookRotation(Vector3{0, -90, 0});
    while (TextureCamera && MainCamera &&
           TextureCamera->transform().position() != MainCamera->transform().position()) {
        Transform& view = TextureCamera->transform();
        const float t = speed * engine().time().deltaTime();
        view.SetPosition(Vector3::Lerp(view.position(), MainCamera->transform().position(), t));
        view.SetRotation(Quaternion::Lerp(view.rotation(), down, t));
        speed += 0.05f;
        co_await Wait::Frame();
    }
}

}  // namespace nb
