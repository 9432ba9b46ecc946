// The level hub's shared steps: level points, the selected level's waves and goal, the run's points, the
// power-ups and the menu camera's zoom into play.
#include "level/level_hub.h"

#include <algorithm>

#include "level/enemy.h"
#include "level/level_hud.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/math.h"
#include "platform/render.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/level_selection.h"

namespace nb {

// Connects the level's objects and carries the selected level's data to them. Awake resolves the
// references and level points; later entry points repeat the look-up for whatever was still
// missing. Initialize and SetNextLevel both read _sceneLoader and feed the spawner, but the first
// appends waves while the second replaces them. Power-ups act directly on the enemies or the lamp
// and then report their use. SetZoom runs as a routine over many frames and ends early when its
// landing is complete.
void LevelHub::Fields(FieldTable<LevelHub>& f) {
    f.Add("Points", &LevelHub::Points)
        .Add("spawner", &LevelHub::spawner)
        .Add("UI", &LevelHub::UI)
        .Add("player", &LevelHub::player)
        .Add("lamp", &LevelHub::lamp)
        .Add("TextureCamera", &LevelHub::TextureCamera)
        .Add("MainCamera", &LevelHub::MainCamera)
        .Add("EditWorldID", &LevelHub::EditWorldID)
        .Add("WaveEdit", &LevelHub::WaveEdit)
        .Add("mask", &LevelHub::mask);
}

void LevelHub::Awake() {
    LookUp();
    FindLevelPoints();
}

void LevelHub::LookUp() {
    Engine& e = engine();
    if (!player) player = e.FindObjectOfType<Player>();
    if (!lamp) lamp = e.FindObjectOfType<Lamp>();
    if (!_sceneLoader) _sceneLoader = e.FindObjectOfType<LevelSelection>();
}

void LevelHub::AddPoints(int points) {
    pointsInLevel_ = mathf::AddSaturated(pointsInLevel_, points);
}

void LevelHub::FindLevelPoints() {
    // Clearing first lets a repeated call rebuild the list without duplicates. With no Points
    // object the list stays empty.
    LevelPoints.clear();
    if (!errors_.Check(static_cast<bool>(Points), *this, "no Points object; the scene has no level points"))
        return;
    Transform& parent = Points->transform();
    LevelPoints.reserve(static_cast<std::size_t>(parent.childCount()));
    for (int i = 0; i < parent.childCount(); ++i) LevelPoints.emplace_back(&parent.GetChild(i)->gameObject());
}

bool LevelHub::HasSelection() {
    // Looks again on each call, because the object holding the selection may not have existed at
    // Awake.
    LookUp();
    return errors_.Check(_sceneLoader && _sceneLoader->SelectedLevel, *this, "no selected level");
}

void LevelHub::Initialize() {
    if (!HasSelection()) return;
    const LevelData& level = *_sceneLoader->SelectedLevel;
    LevelId = level.LevelId;
    // Waves already queued stay in front of the new ones. A missing spawner is logged, but the
    // music still starts.
    if (errors_.Check(static_cast<bool>(spawner), *this, "no spawner; the level's waves go nowhere"))
        spawner->waves.insert(spawner->waves.end(), level.Waves.begin(), level.Waves.end());
    StartMusic();
}

void LevelHub::SetNextLevel() {
    if (!HasSelection()) return;
    const LevelData& level = *_sceneLoader->SelectedLevel;
    levelType = level.type;
    LevelId = level.LevelId;
    // Must come before the insert below, or the old level's waves would play ahead of the new
    // ones.
    if (Spawner* s = spawner.get()) s->waves.clear();
    // GoalValue is read by level type: seconds for hold_out, a kill count for kill_enemies. Other
    // types leave the HUD's goal as it was.
    if (LevelHud* ui = UI.get(); errors_.Check(ui != nullptr, *this, "no UI")) {
        if (level.type == LevelType::hold_out)
            ui->SetHoldOutSeconds(level.GoalValue);
        else if (level.type == LevelType::kill_enemies)
            ui->SetKillGoal(level.GoalValue);
    }
    if (errors_.Check(static_cast<bool>(spawner), *this, "no spawner; the level's waves go nowhere"))
        spawner->waves.insert(spawner->waves.end(), level.Waves.begin(), level.Waves.end());
    // The player is sent on last, when the waves and the goal are already in place.
    if (errors_.Check(static_cast<bool>(player), *this, "no player")) player->NextLevel();
}

// ---------------------------------------------------------------------------------------------------------
// Power-ups

void LevelHub::ReportPowerUp(const char* event) {
    engine().analytics().ReportEvent(event);
}

void LevelHub::UseKillAll() {
    LookUp();
    // The light is only for show: without it the kills and the report still happen.
    if (player && player->KilAllLight) {
        player->KilAllLight->Rebind();
        player->KilAllLight->SetTrigger("Start");
    }
    for (Enemie* e : engine().FindObjectsOfType<Enemie>()) KillForPowerUp(*e);
    ReportPowerUp("Power_use_0");
}

void LevelHub::UseBacklight() {
    // The report follows at once and does not wait for the three seconds; it is sent even when the
    // routine finds no lamp.
    StartRoutine(UseBacklightPower());
    ReportPowerUp("Power_use_1");
}

// A second use within the three seconds runs its own routine; whichever ends first turns the light off.
Routine LevelHub::UseBacklightPower() {
    LookUp();
    if (!errors_.Check(static_cast<bool>(lamp), *this, "no lamp; the backlight does nothing")) co_return;
    lamp->Backlight = true;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(true);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(false);
    co_await Wait::Seconds(3);
    // The lamp may have been destroyed during the wait, so the reference is tested again before
    // use.
    if (!lamp) co_return;
    lamp->Backlight = false;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(false);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(true);
}

void LevelHub::UseParalyzer() {
    for (Enemie* e : engine().FindObjectsOfType<Enemie>()) e->UseParalyze();
    ReportPowerUp("Power_use_2");
}

void LevelHub::UseAccumulator() {
    LookUp();
    // Sets the charge to the lamp's current maximum, whatever was left. The use is reported with
    // or without a lamp.
    if (errors_.Check(static_cast<bool>(lamp), *this, "no lamp; the accumulator does nothing"))
        lamp->Capacity = lamp->MaxCapacity;
    ReportPowerUp("Power_use_3");
}

// ---------------------------------------------------------------------------------------------------------

Routine LevelHub::SetZoom(std::function<float()> landing) {
    if (!errors_.Check(TextureCamera && MainCamera, *this, "no TextureCamera or MainCamera; no zoom"))
        co_return;
    // The camera's own path runs on these; what it shows is that path pulled onto the play camera by the
    // landing's share (none without a landing).
    Vector3 position = TextureCamera->transform().position();
    Quaternion rotation = TextureCamera->transform().rotation();
    float fieldOfView = TextureCamera->fieldOfView;
    // Captures by reference the path's locals, which live in the coroutine's frame, so each call
    // shows the latest step. It writes only to the camera, never back to the path, so the blend
    // does not feed into the next step.
    auto show = [&]() {
        float share = landing ? std::clamp(landing(), 0.0f, 1.0f) : 0.0f;
        // A share of 0.25 becomes about 0.16, 0.5 stays 0.5, and 0.75 becomes about 0.84.
        share = share * share * (3 - 2 * share);  // eased, so the pull starts and lands gently
        Transform& view = TextureCamera->transform();
        const Transform& play = MainCamera->transform();
        // At both ends the pose is copied outright, so a finished landing matches the play camera
        // exactly, with no rounding from the interpolation.
        if (share <= 0) {
            view.SetPosition(position);
            view.SetRotation(rotation);
            TextureCamera->fieldOfView = fieldOfView;
        } else if (share >= 1) {
            view.SetPosition(play.position());
            view.SetRotation(play.rotation());
            TextureCamera->fieldOfView = MainCamera->fieldOfView;
        } else {
            view.SetPosition(Vector3::Lerp(position, play.position(), share));
            view.SetRotation(Quaternion::Lerp(rotation, play.rotation(), share));
            TextureCamera->fieldOfView = mathf::Lerp(fieldOfView, MainCamera->fieldOfView, share);
        }
        // True tells the loops below to stop, even when the camera's own path is unfinished.
        return share >= 1;
    };
    // Either camera can vanish between frames, and show() dereferences both, so each loop tests
    // this before calling it.
    auto present = [&]() { return TextureCamera && MainCamera; };
    float speed = 0;
    // The step is per frame, not per second: from 80 it takes five frames to reach 60.
    while (present() && fieldOfView > 60) {
        fieldOfView -= 4;
        if (show()) co_return;
        co_await Wait::Frame();
    }
    // Runs for a start below 60, or when the loop above stepped past it: 70 goes to 66, 62, 58 and
    // then up to 62.
    while (present() && fieldOfView < 60) {
        fieldOfView += 4;
        if (show()) co_return;
        co_await Wait::Frame();
    }
    // The path turns to look straight down, not to the play camera's rotation; only the landing's
    // pull brings that rotation in.
    const Quaternion down = Quaternion::LookRotation(Vector3{0, -90, 0});
    while (present() && position != MainCamera->transform().position()) {
        // Speed starts at 0, so the first pass does not move the camera. It gains 0.05 a frame:
        // after 60 frames at 60 frames per second it is 3, and t is 0.05. The target is read anew
        // each frame, so a moving play camera is followed.
        const float t = speed * engine().time().deltaTime();
        position = Vector3::Lerp(position, MainCamera->transform().position(), t);
        rotation = Quaternion::Lerp(rotation, down, t);
        speed += 0.05f;
        if (show()) co_return;
        co_await Wait::Frame();
    }
    // The path is done: a landing still under way goes on until the menu's zoom ends.
    while (landing && present() && !show()) co_await Wait::Frame();
}

}  // namespace nb
