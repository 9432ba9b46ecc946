// The pose functions behind pose.h. Angles in degrees; +x turns lean forward, +z turns roll to the left.
#include "frontend/render/pose.h"

#include <algorithm>
#include <cmath>

#include "platform/animation.h"

namespace nb::fe {

namespace {

bool Starts(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

float Smooth(float t) {
    t = mathf::Clamp01(t);
    return t * t * (3 - 2 * t);
}

Quaternion Turn(float pitch, float yaw, float roll) {
    return Quaternion::Euler(pitch, yaw, roll);
}

// The share of the way from a to b that t has covered.
float Span(float t, float a, float b) {
    return mathf::Clamp01((t - a) / (b - a));
}

bool Has(std::string_view s, std::string_view a, std::string_view b) {
    return s.find(a) != std::string_view::npos || s.find(b) != std::string_view::npos;
}

// On all fours (the crawler's states name it): the body stays low and level; the arms pull, the hips swing.
Pose CrawlPose(std::string_view state, float t, float cycle) {
    Pose p;
    p.posed = true;
    if (Starts(state, "Idle")) {
        p.rotation = Turn(2 * std::sin(cycle), 3 * std::sin(cycle * 0.5f), 0);
        p.head = Turn(-10 + 5 * std::sin(cycle + 1), 10 * std::sin(cycle * 0.5f), 0);
    } else if (Starts(state, "Walk")) {
        // One arm reaches and drags the body after it, then the other: a yaw and roll from side to side.
        p.offset = {0, 0.025f * std::fabs(std::sin(cycle)), 0.04f * std::sin(cycle * 2)};
        p.rotation = Turn(-3 * std::fabs(std::sin(cycle)), 9 * std::sin(cycle), 6 * std::sin(cycle));
        p.head = Turn(-14 + 6 * std::sin(cycle * 2), -6 * std::sin(cycle), 0);
        p.arm = Turn(-38 * std::sin(cycle), 0, 0);
    } else if (Has(state, "Attack", "attack")) {
        // Rearing up off the ground and snapping forward.
        float lunge = std::sin(kPi * t);
        p.offset = {0, 0.08f * lunge, 0.3f * lunge};
        p.rotation = Turn(-18 * lunge, 0, 0);
        p.head = Turn(state.find("bite") != std::string_view::npos ? 30 * lunge : 12 * lunge, 0, 0);
        p.arm = Turn(-45 * lunge, 0, 0);
    } else if (Starts(state, "Death")) {
        // Already on the ground: it rolls over to one side and flattens.
        float fall = Smooth(Span(t, 0, 0.5f));
        p.rotation = Turn(0, 0, 28 * fall);
        p.offset = {0, -0.12f * Smooth(Span(t, 0.5f, 1)), 0};
        p.head = Turn(25 * fall, 0, 0);
    } else {
        return PoseOf(std::string_view("Idle"), t, true);
    }
    return p;
}

}  // namespace

Pose PoseOf(std::string_view state, float normalizedTime, bool loop, float weight) {
    // A speed parameter gone infinite (a walking time of 0 in content) must not make the model vanish.
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    if (!std::isfinite(weight)) weight = 0;
    weight = mathf::Clamp01(weight);
    float t = loop ? normalizedTime - std::floor(normalizedTime) : mathf::Clamp01(normalizedTime);
    const float cycle = 2 * kPi * t;
    if (Has(state, "crawl", "Crawl")) return CrawlPose(state, t, cycle);
    Pose p;
    p.posed = true;
    bool back = state.find("back") != std::string_view::npos || state.find("Back") != std::string_view::npos;
    bool broken = Starts(state, "Broken");
    if (Starts(state, "Idle")) {
        // A heavy body heaves its shoulders with each breath.
        p.rotation = Turn(3 + 2 * std::sin(cycle), 0, (3 + 3 * weight) * std::sin(cycle));
        p.offset = {0, -0.03f * weight * (1 - std::cos(cycle)), 0};
        p.head = Turn(6 * std::sin(cycle + 1), 8 * std::sin(cycle * 0.5f), 0);
    } else if (Has(state, "run", "Run")) {
        // Leaning well into it, head up to keep the prey in sight, arms pumping.
        p.offset = {0, 0.1f * std::fabs(std::sin(cycle)), 0};
        p.rotation = Turn(22 + 3 * std::sin(cycle * 2), 0, (broken ? 12.0f : 4.0f) * std::sin(cycle));
        p.head = Turn(-12 + 6 * std::sin(cycle * 2), 0, broken ? 16.0f : 0.0f);
        p.arm = Turn(35 * std::sin(cycle), 0, 0);
    } else if (Starts(state, "Walk") || broken) {
        // Two steps a cycle: a bob at each, a sway from foot to foot. The heavier the body, the more upright
        // it walks, the wider it rolls and the harder each foot lands (the dip comes sharp at the footfall).
        float step = std::fabs(std::sin(cycle));
        float stomp = weight * (1 - std::sqrt(step));
        p.offset = {0, 0.06f * step - 0.08f * stomp, 0};
        p.rotation = Turn(8 - 4 * weight, 0, (broken ? 14.0f : 6.0f + 7 * weight) * std::sin(cycle));
        p.head = Turn(8 * std::sin(cycle * 2) * (1 - 0.6f * weight), 0, broken ? 18.0f : 0.0f);
        p.arm = Turn(15 * (1 - 0.5f * weight) * std::sin(cycle), 0, 0);
    } else if (Starts(state, "Wake") || Starts(state, "Rise")) {
        // Climbing out of the ground: up from below it, straightening as it comes.
        float up = Smooth(Span(t, 0, 0.7f));
        p.offset = {0, -1.7f * (1 - up), 0};
        p.rotation = Turn((back ? -50.0f : 50.0f) * (1 - Smooth(Span(t, 0.2f, 0.9f))), 0,
                          10 * std::sin(cycle * 3) * (1 - up));
        p.arm = Turn(-60 * (1 - up), 0, 0);
    } else if (Starts(state, "Scream")) {
        float shake = std::sin(cycle * 9) * Span(t, 0.1f, 0.3f) * (1 - Span(t, 0.8f, 1));
        p.rotation = Turn(-10 * Smooth(Span(t, 0, 0.25f)), 0, 4 * shake);
        p.head = Turn(-35 * Smooth(Span(t, 0, 0.25f)) * (1 - Span(t, 0.85f, 1)), 0, 10 * shake);
        p.arm = Turn(-20 * Span(t, 0, 0.25f), 0, 0);
    } else if (Starts(state, "Attack")) {
        // A lunge each loop: lean in and reach, then pull back.
        float lunge = std::sin(kPi * t);
        p.offset = {0, 0, 0.35f * lunge};
        p.rotation = Turn(22 * lunge, 0, 0);
        p.head = Turn(state.find("bite") != std::string_view::npos ? 30 * lunge : 10 * lunge, 0, 0);
        p.arm = Turn(-25 * lunge, 0, 0);
    } else if (Starts(state, "Fell")) {
        // Down, a moment on the ground, back up.
        float down = Smooth(Span(t, 0, 0.3f)) * (1 - Smooth(Span(t, 0.65f, 1)));
        p.rotation = Turn((back ? -85.0f : 85.0f) * down, 0, 0);
        p.offset = {0, 0, 0};
    } else if (Starts(state, "Death")) {
        float fall = Smooth(Span(t, 0, 0.45f));
        p.rotation = Turn((back ? -90.0f : 90.0f) * fall, 0, 8 * fall);
        p.offset = {0, -0.25f * Smooth(Span(t, 0.6f, 1)), 0};
        p.head = Turn(20 * fall, 0, 0);
    } else {
        p.posed = false;
    }
    return p;
}

Pose Blend(const Pose& a, const Pose& b, float t) {
    if (!a.posed && !b.posed) return a;
    Pose r;
    r.posed = true;
    r.offset = Vector3::Lerp(a.offset, b.offset, t);
    r.rotation = Quaternion::Slerp(a.rotation, b.rotation, t);
    r.head = Quaternion::Slerp(a.head, b.head, t);
    r.arm = Quaternion::Slerp(a.arm, b.arm, t);
    return r;
}

Pose PoseOf(const Animator& animator) {
    // A controller says how heavy its body moves with the default of a "Weight" parameter (0 to 1; none: 0).
    // Read from the controller, not the animator, which warns of a parameter its controller lacks.
    float weight = 0;
    if (animator.controller)
        for (const AnimatorParameter& param : animator.controller->parameters)
            if (param.name == "Weight") weight = static_cast<float>(param.defaultValue);
    // A held pose (a frozen zombie) stands as it was at that moment, whatever plays underneath.
    if (const Animator::HeldPose* held = animator.heldPose()) {
        Pose p = PoseOf(held->current.name, held->current.normalizedTime, held->current.loop, weight);
        if (held->transition.active)
            p = Blend(p, PoseOf(held->next.name, held->next.normalizedTime, held->next.loop, weight),
                      held->transition.progress);
        return p;
    }
    AnimatorStateInfo cur = animator.GetCurrentStateInfo(0);
    Pose p = PoseOf(cur.name, cur.normalizedTime, cur.loop, weight);
    if (animator.IsInTransition(0)) {
        AnimatorStateInfo next = animator.GetNextStateInfo(0);
        p = Blend(p, PoseOf(next.name, next.normalizedTime, next.loop, weight),
                  animator.GetTransitionInfo(0).progress);
    }
    return p;
}

float GroundBreak(const Animator& animator) {
    AnimatorStateInfo cur = animator.GetCurrentStateInfo(0);
    auto climbing = [](std::string_view name) { return Starts(name, "Wake") || Starts(name, "Rise"); };
    // A climb held at its end (waiting on the next step of its scenario) is over: the body stands on whole
    // ground again.
    if (climbing(cur.name)) return cur.normalizedTime < 1 ? std::max(cur.normalizedTime, 0.0f) : -1;
    // The cross-fade out of the climb still shows the soil settling.
    if (animator.IsInTransition(0) && climbing(animator.GetNextStateInfo(0).name)) return 0;
    return -1;
}

GroundBreakLook GroundBreakAt(float t) {
    GroundBreakLook look;
    if (t < 0) return look;
    t = mathf::Clamp01(t);
    // The ground heaves and splits at once, the earth flies while the body comes up (the first 70%),
    // and the dust hangs and thins out.
    look.mound = 0.4f + 0.6f * Smooth(Span(t, 0, 0.12f));
    float flight = Span(t, 0.02f, 0.6f);
    look.clodHeight = flight < 1 ? 1.3f * std::sin(kPi * flight) : 0;
    look.clodSpread = 0.6f + 1.2f * flight;
    look.dust = 0.6f + 1.4f * Smooth(Span(t, 0, 0.8f));
    look.dustAlpha = 0.6f * Span(t, 0, 0.08f) * (1 - Smooth(Span(t, 0.35f, 1)));
    return look;
}

}  // namespace nb::fe
