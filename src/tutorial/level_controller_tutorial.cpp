// The tutorial scene's level hub: the tutorial's music, kill-all and power-up reports, and the level-design
// drawing of the spawn rings; the rest is the shared hub's.
#include "tutorial/level_controller_tutorial.h"

#include <cmath>

#include "level/enemy.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace nb {

namespace {
// Spacing is measured along the arc. DrawGizmos rounds the mark count down, so the real gap is
// this value or slightly more.
constexpr float kRingSpacing = 1.5f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

void LevelControllerTutorial::Fields(FieldTable<LevelControllerTutorial>& f) {
    f.Inherit<LevelHub>();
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

void LevelControllerTutorial::StartMusic() {
    engine().Service<AudioManager>().FireCustomEvent("PlayMusic", transform().position());
}

void LevelControllerTutorial::KillForPowerUp(Enemie& enemy) {
    enemy.Death();
}

void LevelControllerTutorial::ReportPowerUp(const char* event) {
    engine().analytics().ReportEvent(event);
    engine().log().Info(event);
}

void LevelControllerTutorial::LateUpdate() {
    if (engine().Service<Gizmos>().active()) DrawGizmos();
}

void LevelControllerTutorial::DrawGizmos() {
    Gizmos& gizmos = engine().Service<Gizmos>();
    // Checked here as well as in LateUpdate, because Methods registers DrawGizmos by name and a
    // call made that way skips LateUpdate's check.
    if (!gizmos.active()) return;
    auto levels = engine().resources().Load<GameLevels>("LevelsEditor");
    if (!levels || EditWorldID < 0 || EditWorldID >= static_cast<int>(levels->Worlds.size())) return;
    const WorldData& world = levels->Worlds[EditWorldID];
    Physics& physics = engine().Service<Physics>();
    for (std::size_t j = 0; j < LevelPoints.size(); ++j) {
        // An empty slot is skipped but keeps its index, so point j still pairs with level j of the
        // world.
        if (!LevelPoints[j]) continue;
        float radius = 0;
        if (j < world.Levels.size() && WaveEdit >= 0 &&
            WaveEdit < static_cast<int>(world.Levels[j].Waves.size()) && world.Levels[j].Waves[WaveEdit])
            radius = world.Levels[j].Waves[WaveEdit]->Radius;
        const Vector3 centre = LevelPoints[j]->transform().position();
        // Radius 3 gives 18.85 / 1.5 = 12.57, cut to 12 marks 30 degrees apart. A radius left at 0
        // gives a count of 0, so the loop draws nothing and its division by count is never
        // reached.
        const int count = static_cast<int>(radius * kTwoPi / kRingSpacing);
        for (int k = 0; k < count; ++k) {
            const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(count);
            // Marks lie on the plane y = 0 whatever the height of the level point; only its x and
            // z are used.
            const Vector3 p{centre.x + radius * std::cos(a), 0, centre.z + radius * std::sin(a)};
            // The probe has the same 0.2 radius as the drawn mark, so a mark is left out as soon
            // as its own sphere touches something in the mask.
            if (!physics.OverlapSphere(p, 0.2f, mask).empty()) continue;
            gizmos.WireSphere(p, 0.2f, Color(1, 0, 0));
        }
    }
}

}  // namespace nb
