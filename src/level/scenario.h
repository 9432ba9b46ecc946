// Enemy animation scenarios: per situation, a sequence of animation steps with random delays.
#pragma once

#include <string>
#include <vector>

#include "platform/data.h"

namespace nb {

// The value names are the animation state names ("Base Layer." + name).
enum class AnimationTupe : int {
    Idle_a,
    Idle_b,
    Idle_crawl,
    Walk_a,
    Walk_b,
    Walk_crawl,
    Broken_walk,
    Broken_run,
    Aggresive_run,
    Attack_a,
    Attack_b,
    Attack_bite,
    CrawlAttack_a,
    CrawlAttack_b,
    CrawlAttack_bite,
    Wake_forward,
    Wake_back,
    Scream,
    Fell_Forward,
    Fell_back
};
NB_ENUM_NAMES(AnimationTupe, "Idle_a", "Idle_b", "Idle_crawl", "Walk_a", "Walk_b", "Walk_crawl",
              "Broken_walk", "Broken_run", "Aggresive_run", "Attack_a", "Attack_b", "Attack_bite",
              "CrawlAttack_a", "CrawlAttack_b", "CrawlAttack_bite", "Wake_forward", "Wake_back", "Scream",
              "Fell_Forward", "Fell_back");

enum class AnimationDeath : int { Death_a, Death_b, Death_crawl };
NB_ENUM_NAMES(AnimationDeath, "Death_a", "Death_b", "Death_crawl");

enum class AnimationAttack : int {
    Attack_a,
    Attack_b,
    Attack_bite,
    CrawlAttack_a,
    CrawlAttack_b,
    CrawlAttack_bite
};
NB_ENUM_NAMES(AnimationAttack, "Attack_a", "Attack_b", "Attack_bite", "CrawlAttack_a", "CrawlAttack_b",
              "CrawlAttack_bite");

enum class AnimationIdle : int { Idle_a, Idle_b, Idle_crawl };
NB_ENUM_NAMES(AnimationIdle, "Idle_a", "Idle_b", "Idle_crawl");

// One step: after a random delay, cross-fade to one of the interchangeable animations.
struct ActionAnimation {
    bool WaitEnd = false;            // then wait for the clip's end event
    float TimeMin = 0, TimeMax = 0;  // delay before the animation, seconds, both included
    std::vector<AnimationTupe> animation;
    static void Fields(FieldTable<ActionAnimation>& f);
};

struct ScenarioAction {
    bool Loop = false;
    std::vector<ActionAnimation> animations;
    static void Fields(FieldTable<ScenarioAction>& f);
};

// A data asset (or an inline record in an enemy template).
struct AnimationScenario {
    ScenarioAction DefoultAction;
    bool UseHitBeam = false;
    ScenarioAction HitBeamAction;
    bool UseOutBeam = false;
    ScenarioAction OutBeamAction;
    std::vector<AnimationDeath> DeathAnimations;
    std::vector<AnimationAttack> AttackAnimations;
    std::vector<AnimationIdle> IdleAnimations;
    static void Fields(FieldTable<AnimationScenario>& f);
};

// "Base Layer." + the value's name.
template <class E>
std::string BaseLayerState(E value) {
    return "Base Layer." + std::string(EnumName(value));
}

}  // namespace nb
