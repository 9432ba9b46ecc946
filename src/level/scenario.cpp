// File fields of the animation scenario records.
#include "level/scenario.h"

namespace nb {

// Maps the animation scenario records to named data fields, from the single step up through the
// action to the whole scenario.
void ActionAnimation::Fields(FieldTable<ActionAnimation>& f) {
    f.Add("WaitEnd", &ActionAnimation::WaitEnd)
        .Add("TimeMin", &ActionAnimation::TimeMin)
        .Add("TimeMax", &ActionAnimation::TimeMax)
        .Add("animation", &ActionAnimation::animation);
}

void ScenarioAction::Fields(FieldTable<ScenarioAction>& f) {
    f.Add("Loop", &ScenarioAction::Loop).Add("animations", &ScenarioAction::animations);
}

// The strings are the keys on the data side and repeat the member spelling, "DefoultAction"
// included; changing a string alone would cut the link to data that uses it. The two Use flags
// decide whether their beam action is played at all.
void AnimationScenario::Fields(FieldTable<AnimationScenario>& f) {
    f.Add("DefoultAction", &AnimationScenario::DefoultAction)
        .Add("UseHitBeam", &AnimationScenario::UseHitBeam)
        .Add("HitBeamAction", &AnimationScenario::HitBeamAction)
        .Add("UseOutBeam", &AnimationScenario::UseOutBeam)
        .Add("OutBeamAction", &AnimationScenario::OutBeamAction)
        .Add("DeathAnimations", &AnimationScenario::DeathAnimations)
        .Add("AttackAnimations", &AnimationScenario::AttackAnimations)
        .Add("IdleAnimations", &AnimationScenario::IdleAnimations);
}

}  // namespace nb
