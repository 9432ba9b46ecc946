// The steps both level controllers share.
#include "level/level_steps.h"

#include "level/level_hud.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "player/player.h"

namespace nb::level_steps {

// Rebuilds a point list from a scene object's children, and passes a level's waves and goal to the
// spawner and HUD before moving the player on; a missing object is reported and only its own step
// is skipped.
void CollectLevelPoints(const Ref<GameObject>& points, std::vector<Ref<GameObject>>& out, SetupErrors& errors,
                        Component& owner) {
    // Cleared before the check, so a missing parent leaves no points from an earlier call.
    out.clear();
    if (!errors.Check(static_cast<bool>(points), owner, "no Points object; the scene has no level points")) return;
    Transform& parent = points->transform();
    out.reserve(static_cast<std::size_t>(parent.childCount()));
    for (int i = 0; i < parent.childCount(); ++i) out.emplace_back(&parent.GetChild(i)->gameObject());
}

void StartNextLevel(const LevelData& level, Spawner* spawner, LevelHud* ui, Player* player, SetupErrors& errors,
                    Component& owner) {
    // The new waves are appended below, so without this the previous level's would stay in front
    // of them.
    if (spawner) spawner->waves.clear();
    if (errors.Check(ui != nullptr, owner, "no UI")) {
        // A level of any other type leaves the HUD's goal untouched.
        if (level.type == LevelType::hold_out)
            ui->SetHoldOutSeconds(level.GoalValue);
        else if (level.type == LevelType::kill_enemies)
            ui->SetKillGoal(level.GoalValue);
    }
    if (errors.Check(spawner != nullptr, owner, "no spawner; the level's waves go nowhere"))
        spawner->waves.insert(spawner->waves.end(), level.Waves.begin(), level.Waves.end());
    if (errors.Check(player != nullptr, owner, "no player")) player->NextLevel();
}

}  // namespace nb::level_steps
