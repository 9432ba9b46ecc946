// The pose functions behind pose.h. Angles in degrees; +x turns lean forward, +z turns roll to the left.
#include "frontend/render/pose.h"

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

}  // namespace

Pose PoseOf(std::string_view state, float normalizedTime, bool loop) {
    // A speed parameter gone infinite (a walking time of 0 in content) must not make the model vanish.
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    float t = loop ? normalizedTime - std::floor(normalizedTime) : mathf::Clamp01(normalizedTime);
    const float cycle = 2 * kPi * t;
    Pose p;
    p.posed = true;
    bool back = state.find("back") != std::string_view::npos || state.find("Back") != std::string_view::npos;
    if (Starts(state, "Idle")) {
        p.rotation = Turn(3 + 2 * std::sin(cycle), 0, 3 * std::sin(cycle));
        p.head = Turn(6 * std::sin(cycle + 1), 8 * std::sin(cycle * 0.5f), 0);
    } else if (Starts(state, "Walk") || Starts(state, "Broken_walk") || Starts(state, "Run")) {
        bool run = Starts(state, "Run");
        bool broken = Starts(state, "Broken");
        // Two steps a cycle: a bob at each, a sway from foot to foot.
        p.offset = {0, 0.06f * std::fabs(std::sin(cycle)) * (run ? 1.6f : 1.0f), 0};
        p.rotation = Turn(run ? 16.0f : 8.0f, 0, (broken ? 14.0f : 6.0f) * std::sin(cycle));
        p.head = Turn(8 * std::sin(cycle * 2), 0, broken ? 18.0f : 0.0f);
        p.arm = Turn(15 * std::sin(cycle), 0, 0);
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
    // A held pose (a frozen zombie) stands as it was at that moment, whatever plays underneath.
    if (const Animator::HeldPose* held = animator.heldPose()) {
        Pose p = PoseOf(held->current.name, held->current.normalizedTime, held->current.loop);
        if (held->transition.active)
            p = Blend(p, PoseOf(held->next.name, held->next.normalizedTime, held->next.loop),
                      held->transition.progress);
        return p;
    }
    AnimatorStateInfo cur = animator.GetCurrentStateInfo(0);
    Pose p = PoseOf(cur.name, cur.normalizedTime, cur.loop);
    if (animator.IsInTransition(0)) {
        AnimatorStateInfo next = animator.GetNextStateInfo(0);
        p = Blend(p, PoseOf(next.name, next.normalizedTime, next.loop),
                  animator.GetTransitionInfo(0).progress);
    }
    return p;
}

}  // namespace nb::fe
