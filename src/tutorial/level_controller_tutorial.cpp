// The tutorial scene's level hub: level points, the selected level's waves, the power-ups and the menu
// camera's zoom, as the story's hub does them, with the tutorial's own differences.
#include "tutorial/level_controller_tutorial.h"

#include <cmath>
#include <string>

#include "flow/scene_loader.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_steps.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb {

namespace {
// Wanted distance along a ring between neighbouring marks in DrawGizmos.
constexpr float kRingSpacing = 1.5f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

void LevelControllerTutorial::Fields(FieldTable<LevelControllerTutorial>& f) {
    f.Add("Points", &LevelControllerTutorial::Points)
        .Add("spawner", &LevelControllerTutorial::spawner)
        .Add("UI", &LevelControllerTutorial::UI)
        .Add("player", &LevelControllerTutorial::player)
        .Add("lamp", &LevelControllerTutorial::lamp)
        .Add("TextureCamera", &LevelControllerTutorial::TextureCamera)
        .Add("MainCamera", &LevelControllerTutorial::MainCamera)
        .Add("EditWorldID", &LevelControllerTutorial::EditWorldID)
        .Add("WaveEdit", &LevelControllerTutorial::WaveEdit)
        .Add("mask", &LevelControllerTutorial::mask);
}

void LevelControllerTutorial::Methods(MethodTable<LevelControllerTutorial>& m) {
    m.Add("Initialize", &LevelControllerTutorial::Initialize)
        .Add("SetNextLevel", &LevelControllerTutorial::SetNextLevel)
        .Add("UseKillAll", &LevelControllerTutorial::UseKillAll)
        .Add("UseBacklight", &LevelControllerTutorial::UseBacklight)
        .Add("UseParalyzer", &LevelControllerTutorial::UseParalyzer)
        .Add("UseAccumulator", &LevelControllerTutorial::UseAccumulator)
        .Add("DrawGizmos", &LevelControllerTutorial::DrawGizmos);
}

void LevelControllerTutorial::Awake() {
    LookUp();
    FindLevelPoints();
}

// Fills only empty references, so those set in the editor are kept. The methods that need the
// player, lamp or loader call it again, which finds an object that appeared after Awake.
void LevelControllerTutorial::LookUp() {
    Engine& e = engine();
    if (!player) player = e.FindObjectOfType<Player>();
    if (!lamp) lamp = e.FindObjectOfType<Lamp>();
    if (!_sceneLoader) _sceneLoader = e.FindObjectOfType<SceneLoader>();
}

void LevelControllerTutorial::FindLevelPoints() {
    level_steps::CollectLevelPoints(Points, LevelPoints, errors_, *this);
}

// Callers dereference SelectedLevel straight after this, so it must be true before they go on. It
// looks up the loader first, and reports an error when the loader or its selection is missing.
bool LevelControllerTutorial::HasSelection() {
    LookUp();
    return errors_.Check(_sceneLoader && _sceneLoader->SelectedLevel, *this, "no selected level");
}

void LevelControllerTutorial::Initialize() {
    if (!HasSelection()) return;
    const LevelData& level = *_sceneLoader->SelectedLevel;
    LevelId = level.LevelId;
    // The waves are added behind those the spawner already holds, so each call appends the level's
    // waves once more. Without a spawner only this part is skipped: LevelId is set and the music
    // still starts.
    if (errors_.Check(static_cast<bool>(spawner), *this, "no spawner; the level's waves go nowhere"))
        spawner->waves.insert(spawner->waves.end(), level.Waves.begin(), level.Waves.end());
    // One training track, whichever world the tutorial counts as.
    engine().Service<AudioManager>().FireCustomEvent("PlayMusic", transform().position());
}

void LevelControllerTutorial::SetNextLevel() {
    if (!HasSelection()) return;
    const LevelData& level = *_sceneLoader->SelectedLevel;
    // Unlike Initialize, this also takes over the level's type, and leaves the spawner, UI and
    // player to the shared step code. Both fields are set before that code runs.
    levelType = level.type;
    LevelId = level.LevelId;
    level_steps::StartNextLevel(level, spawner.get(), UI.get(), player.get(), errors_, *this);
}

// ---------------------------------------------------------------------------------------------------------
// Power-ups

void LevelControllerTutorial::Report(const char* event) {
    engine().analytics().ReportEvent(event);
    engine().log().Info(event);
}

void LevelControllerTutorial::UseKillAll() {
    LookUp();
    // The light is only an effect: without a player or its light the enemies still die and the use
    // is still reported.
    if (player && player->KilAllLight) {
        player->KilAllLight->Rebind();
        player->KilAllLight->SetTrigger("Start");
    }
    // In training every kill counts for the combo, so the power-up shows what a chain is worth.
    for (Enemie* e : engine().FindObjectsOfType<Enemie>()) e->Death();
    Report("Power_use_0");
}

void LevelControllerTutorial::UseBacklight() {
    // The effect lasts several seconds, so it runs as a routine and this method returns without
    // waiting for it to end.
    StartRoutine(UseBacklightPower());
    Report("Power_use_1");
}

// Swaps the normal beam for the backlight, waits 3 seconds and swaps back. The two beam objects
// are optional, and the Backlight flag is set with or without them.
Routine LevelControllerTutorial::UseBacklightPower() {
    LookUp();
    if (!errors_.Check(static_cast<bool>(lamp), *this, "no lamp; the backlight does nothing")) co_return;
    lamp->Backlight = true;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(true);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(false);
    co_await Wait::Seconds(3);
    // The lamp may have been destroyed during the wait, so the reference is tested again before it
    // is used.
    if (!lamp) co_return;
    lamp->Backlight = false;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(false);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(true);
}

void LevelControllerTutorial::UseParalyzer() {
    for (Enemie* e : engine().FindObjectsOfType<Enemie>()) e->UseParalyze();
    Report("Power_use_2");
}

void LevelControllerTutorial::UseAccumulator() {
    LookUp();
    if (errors_.Check(static_cast<bool>(lamp), *this, "no lamp; the accumulator does nothing"))
        lamp->Capacity = lamp->MaxCapacity;
    Report("Power_use_3");
}

// ---------------------------------------------------------------------------------------------------------

Routine LevelControllerTutorial::SetZoom() {
    if (!errors_.Check(TextureCamera && MainCamera, *this, "no TextureCamera or MainCamera; no zoom"))
        co_return;
    // Starts at zero and grows by 0.05 a frame, so the camera move further down begins gently.
    float speed = 0;
    // Steps of 4 a frame, down to 60 or below, then up to 60 or above. From 70 it goes 66, 62, 58
    // and then back to 62, so the final angle is at least 60 and less than 64.
    while (TextureCamera && TextureCamera->fieldOfView > 60) {
        TextureCamera->fieldOfView -= 4;
        co_await Wait::Frame();
    }
    while (TextureCamera && TextureCamera->fieldOfView < 60) {
        TextureCamera->fieldOfView += 4;
        co_await Wait::Frame();
    }
    // Only the direction counts, not the length of 90: the view ends up looking straight down.
    const Quaternion down = Quaternion::LookRotation(Vector3{0, -90, 0});
    // Both cameras are tested each frame, since either may be destroyed while the routine waits.
    // The target position is read anew each time, so a moving MainCamera is followed.
    while (TextureCamera && MainCamera &&
           TextureCamera->transform().position() != MainCamera->transform().position()) {
        Transform& view = TextureCamera->transform();
        // The share of the remaining way covered this frame. At 0.02 seconds a frame it is 0 on
        // the first pass, and 0.1 once speed has reached 5 after 100 passes.
        const float t = speed * engine().time().deltaTime();
        view.SetPosition(Vector3::Lerp(view.position(), MainCamera->transform().position(), t));
        view.SetRotation(Quaternion::Lerp(view.rotation(), down, t));
        speed += 0.05f;
        co_await Wait::Frame();
    }
}

void LevelControllerTutorial::LateUpdate() {
    if (engine().Service<Gizmos>().active()) DrawGizmos();
}

void LevelControllerTutorial::DrawGizmos() {
    Gizmos& gizmos = engine().Service<Gizmos>();
    // Tested here as well as in LateUpdate, because the method table also lets this be called by
    // name.
    if (!gizmos.active()) return;
    auto levels = engine().resources().Load<GameLevels>("LevelsEditor");
    if (!levels || EditWorldID < 0 || EditWorldID >= static_cast<int>(levels->Worlds.size())) return;
    const WorldData& world = levels->Worlds[EditWorldID];
    Physics& physics = engine().Service<Physics>();
    for (std::size_t j = 0; j < LevelPoints.size(); ++j) {
        // Point j belongs to level j of the edited world, so an empty slot is skipped without
        // shifting the later pairs.
        if (!LevelPoints[j]) continue;
        // Stays 0 when the level, the wave or its data is missing. The mark count is then 0 too,
        // and nothing is drawn for this point.
        float radius = 0;
        if (j < world.Levels.size() && WaveEdit >= 0 &&
            WaveEdit < static_cast<int>(world.Levels[j].Waves.size()) && world.Levels[j].Waves[WaveEdit])
            radius = world.Levels[j].Waves[WaveEdit]->Radius;
        const Vector3 centre = LevelPoints[j]->transform().position();
        // Rounded down, so marks are never closer along the ring than kRingSpacing. A radius of 3
        // gives 18.85 / 1.5 = 12.57, so 12 marks, 30 degrees apart.
        const int count = static_cast<int>(radius * kTwoPi / kRingSpacing);
        for (int k = 0; k < count; ++k) {
            const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(count);
            // The ring lies at height 0 whatever the height of the level point; only its x and z
            // are used.
            const Vector3 p{centre.x + radius * std::cos(a), 0, centre.z + radius * std::sin(a)};
            // The test sphere has the size of the drawn one, so a mark appears only where it would
            // touch nothing on the layers in `mask`. Gaps in the ring show the blocked places.
            if (!physics.OverlapSphere(p, 0.2f, mask).empty()) continue;
            gizmos.WireSphere(p, 0.2f, Color(1, 0, 0));
        }
    }
}

}  // namespace nb
