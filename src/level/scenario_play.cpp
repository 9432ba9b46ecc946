// Playback of an enemy's animation scenario: the MoveScenario routine, the beam switches, the one-off plays.
#include <algorithm>
#include <string>

#include "level/enemy.h"
#include "platform/animation.h"

namespace nb {

// Picks animations from the enemy's selected scenario and plays them on its model. Light changes
// go through ResetScenario to StartScenario, which stores the chosen action in _selectedScenario
// and starts MoveScenario to walk its steps; idle, attack and death animations are single random
// picks outside that routine. One scenario routine is tracked at a time, in _scenarioRoutine. An
// index outside EnemyScenario yields no scenario, which callers must handle.
const AnimationScenario* Enemie::Scenario() const {
    if (_scenario < 0 || static_cast<std::size_t>(_scenario) >= EnemyScenario.size()) return nullptr;
    return EnemyScenario[_scenario].get();
}

// Before the first frame there is no model yet, so nothing to play and nothing to report.
bool Enemie::HasModel() {
    if (!modelMade_) return false;
    return errors_.Check(static_cast<bool>(animator), *this, "no Animator on the model");
}

void Enemie::CrossFadeTo(const std::string& state, float transition) {
    if (HasModel()) animator->CrossFade(state, transition, 0);
}

// Keeps the address of the action, not a copy, so the scenario must outlive the routine. The old
// routine is stopped first, or two would drive the same animator, and the selection is stored
// before the start because MoveScenario reads it on entry.
void Enemie::StartScenario(const ScenarioAction& scenario) {
    if (_scenarioRoutine) StopRoutine(_scenarioRoutine);
    _selectedScenario = &scenario;
    _scenarioRoutine = StartRoutine(MoveScenario());
}

void Enemie::ResetScenario(const ScenarioAction& scenario) {
    // Staying lit must not restart the beam action.
    if (&scenario == _selectedScenario) return;
    StartScenario(scenario);
}

// Without UseHitBeam the current action simply goes on; the same holds for UseOutBeam when the
// light leaves.
void Enemie::TriggerOnLight() {
    const AnimationScenario* s = Scenario();
    if (s && s->UseHitBeam) ResetScenario(s->HitBeamAction);
}

void Enemie::TriggerOffLight() {
    const AnimationScenario* s = Scenario();
    if (s && s->UseOutBeam) ResetScenario(s->OutBeamAction);
}

void Enemie::PlayIdleAnimation() {
    const AnimationScenario* s = Scenario();
    if (!errors_.Check(s && !s->IdleAnimations.empty(), *this, "no idle animations in the scenario")) return;
    // The upper bound is exclusive: with three idle animations the pick is 0, 1 or 2. The check
    // above guarantees at least one entry.
    const int pick = engine().random().Range(0, static_cast<int>(s->IdleAnimations.size()));
    CrossFadeTo(BaseLayerState(s->IdleAnimations[pick]), 0.1f);
}

void Enemie::PlayAttackAnimation() {
    const AnimationScenario* s = Scenario();
    if (!errors_.Check(s && !s->AttackAnimations.empty(), *this, "no attack animations in the scenario"))
        return;
    const int pick = engine().random().Range(0, static_cast<int>(s->AttackAnimations.size()));
    // Play switches at once, where the idle animation blends in over 0.1.
    if (HasModel()) animator->Play(BaseLayerState(s->AttackAnimations[pick]), 0);
}

void Enemie::PlayDeathAnimation() {
    const AnimationScenario* s = Scenario();
    if (!errors_.Check(s && !s->DeathAnimations.empty(), *this, "no death animations in the scenario"))
        return;
    const int pick = engine().random().Range(0, static_cast<int>(s->DeathAnimations.size()));
    if (HasModel()) animator->Play(BaseLayerState(s->DeathAnimations[pick]), 0);
}

void Enemie::SetAnimation(const std::string& animation, int value) {
    if (!HasModel()) return;
    // The integer is set before the trigger, so a transition fired by the trigger already sees the
    // new value. For "Attack" the parameters are "AttackValue" and "Attack".
    animator->SetInteger(animation + "Value", value);
    animator->SetTrigger(animation);
}

Routine Enemie::MoveScenario() {
    // A local copy keeps this routine on the action it was started for.
    const ScenarioAction* action = _selectedScenario;
    if (!action) co_return;
    const std::size_t n = action->animations.size();
    if (n <= 1) {
        engine().log().Info("Count = " + std::to_string(n));
        if (n == 0) {
            errors_.Report(*this, "a scenario action has no steps");
            co_return;
        }
    } else if (action->Loop) {
        co_await Wait::Frame();
    } else {
        co_await Wait::Frame();
        co_await Wait::Frame();
    }
    // One step: a random animation of the step after a random delay; a looping action cycles through its
    // steps, any other plays them once and then repeats its last step.
    for (std::size_t k = 0;;) {
        const ActionAnimation& step = action->animations[k];
        // Cleared at the start of each step, so an end event noted during an earlier step does not
        // count for this one.
        _animationEnd = false;
        // The pick is drawn before the delay but used as an index only after the check below has
        // shown that the step has animations.
        const int pick = engine().random().Range(0, static_cast<int>(step.animation.size()));
        co_await Wait::Seconds(engine().random().Range(step.TimeMin, step.TimeMax));
        if (errors_.Check(!step.animation.empty(), *this, "a scenario step has no animations"))
            CrossFadeTo(BaseLayerState(step.animation[pick]), 0.05f);
        if (step.WaitEnd)
            while (!_animationEnd) co_await Wait::Frame();
        // A single-step action plays once and ends here, even when Loop is set.
        if (n <= 1) co_return;
        // With three steps a looping action runs 0, 1, 2, 0, 1 and so on; any other runs 0, 1, 2,
        // 2, 2.
        k = action->Loop ? (k + 1) % n : std::min(k + 1, n - 1);
    }
}

}  // namespace nb
