// Where a placed sound is heard from: stereo pan and distance fall-off relative to the main camera, which
// in this game looks down on the player, so "near" means near the middle of the screen.
#pragma once

#include "platform/math.h"

namespace nb::fe {

// The ears: the main camera's position and axes.
struct Listener {
    Vector3 position;
    Vector3 forward{0, 0, 1};
    Vector3 right{1, 0, 0};
};

struct FallOff {
    float fullUntil = 6;  // world units from the view's axis heard at full level (the beam's reach)
    float silentAt = 40;  // beyond this nothing is heard
    float panWidth = 7;   // sideways distance that pans fully (half a portrait screen's width)
    float maxPan = 0.8f;  // never entirely in one ear
};

struct Placement {
    float gain = 1;  // 0..1
    float pan = 0;   // -1 left .. 1 right
};

// The pan and gain of a sound at `position`. Distance is measured from the camera's line of sight, not from
// the camera itself, so the height of a top-down camera does not make every sound equally far.
Placement Place(const Listener& listener, Vector3 position, const FallOff& falloff = {});

// SDL_mixer's per-side volumes (0..255) for a pan: the centre is full on both sides, a side fades the other.
void PanToSides(float pan, int& left, int& right);

}  // namespace nb::fe
