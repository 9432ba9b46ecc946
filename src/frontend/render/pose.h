// How an animated model stands in each animator state: small pose functions of the state's name and
// normalised time, read from the same animator state the game reads. Nothing here moves the engine's
// transforms: the pose only changes where the model is drawn.
#pragma once

#include <string_view>

#include "platform/math.h"

namespace nb {
class Animator;
}

namespace nb::fe {

// A rigid change of a model: turn about its origin, then offset (both in the animated object's own frame).
struct Pose {
    Vector3 offset;
    Quaternion rotation;
    // Extra turns of the parts named "Head" (about its neck) and "Arm*" (about the shoulder), small swings
    // around the pose the model is made in.
    Quaternion head, arm;
    bool posed = false;  // false: the state has no pose and the model stands as placed
};

// The pose of a state by its bare name ("Walk_a") at a normalised time (loops counted; a looping state uses
// the fraction). States named Idle*, Walk*, Broken_walk, *run* / *Run*, Wake*, Rise*, Scream*, Attack*, Fell*,
// Death* have poses, and those naming a crawl (Walk_crawl, CrawlAttack_a, Death_crawl...) move on all fours;
// others stand still. `weight` (0 to 1) makes a walk and an idle heavy: upright, rolling, stamping.
Pose PoseOf(std::string_view state, float normalizedTime, bool loop, float weight = 0);
// The blend of two poses, t in [0, 1].
Pose Blend(const Pose& a, const Pose& b, float t);
// The animator's current pose, cross-fades blended.
Pose PoseOf(const Animator& animator);

// A body climbing out of the ground (a Wake* or Rise* state) breaks it where it stands: how far through that
// climb it is (0 to 1), or a negative number when it is not climbing. The broken ground is drawn whatever
// layer the body is on: the soil shows in the moonlight before the beam has revealed what is under it.
float GroundBreak(const Animator& animator);

// How the broken ground looks at a point of the climb: the mound's size, the thrown clods' height and
// spread, the dust's spread and thickness.
struct GroundBreakLook {
    float mound = 0, clodHeight = 0, clodSpread = 0, dust = 0, dustAlpha = 0;
};
GroundBreakLook GroundBreakAt(float progress);

}  // namespace nb::fe
