// The steps both level controllers share.
#include "level/level_steps.h"

#include "hud/game_ui.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb::level_steps {

void CollectLevelPoints(const Ref<GameObject>& points, std::vector<Ref<GameObject>>& out, SetupErrors& errors,
                        Component& owner) {
    out.clear();
    if (!errors.Check(static_cast<bool>(points), owner, "no Points object; the scene has no level points")) return;
    Transform& parent = points->transform();
    out.reserve(static_cast<std::size_t>(parent.childCount()));
    for (int i = 0; i < parent.childCount(); ++i) out.emplace_back(&parent.GetChild(i)->gameObject());
}

void StartNextLevel(const LevelData& level, Spawner* spawner, GameUI* ui, Player* player, SetupErrors& errors,
                    Component& owner) {
    if (spawner) spawner->waves.clear();
    if (errors.Check(ui != nullptr, owner, "no UI")) {
        if (level.type == LevelType::hold_out)
            ui->time = level.GoalValue;
        else if (level.type == LevelType::kill_enemies)
            ui->NeedToKill = level.GoalValue;
    }
    if (errors.Check(spawner != nullptr, owner, "no spawner; the level's waves go nowhere"))
        spawner->waves.insert(spawner->waves.end(), level.Waves.begin(), level.Waves.end());
    if (errors.Check(player != nullptr, owner, "no player")) player->NextLevel();
}

// A second use within the three seconds runs its own routine; whichever ends first turns the light off.
Routine Backlight(Ref<Lamp> lamp, SetupErrors& errors, Component& owner) {
    if (!errors.Check(static_cast<bool>(lamp), owner, "no lamp; the backlight does nothing")) co_return;
    lamp->Backlight = true;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(true);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(false);
    co_await Wait::Seconds(3);
    if (!lamp) co_return;
    lamp->Backlight = false;
    if (lamp->BacklightObj) lamp->BacklightObj->SetActive(false);
    if (lamp->LampBeamObj) lamp->LampBeamObj->SetActive(true);
}

Routine Zoom(Ref<Camera> preview, Ref<Camera> play, Engine& engine, SetupErrors& errors, Component& owner) {
    if (!errors.Check(preview && play, owner, "no TextureCamera or MainCamera; no zoom")) co_return;
    float speed = 0;
    while (preview && preview->fieldOfView > 60) {
        preview->fieldOfView -= 4;
        co_await Wait::Frame();
    }
    while (preview && preview->fieldOfView < 60) {
        preview->fieldOfView += 4;
        co_await Wait::Frame();
    }
    const Quaternion down = Quaternion::LookRotation(Vector3{0, -90, 0});
    while (preview && play && preview->transform().position() != play->transform().position()) {
        Transform& view = preview->transform();
        const float t = speed * engine.time().deltaTime();
        view.SetPosition(Vector3::Lerp(view.position(), play->transform().position(), t));
        view.SetRotation(Quaternion::Lerp(view.rotation(), down, t));
        speed += 0.05f;
        co_await Wait::Frame();
    }
}

}  // namespace nb::level_steps
