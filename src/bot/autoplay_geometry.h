// Bearings for the autoplay bot: the yaw of a direction and the signed difference of two yaws.
#pragma once

#include <cmath>

#include "platform/math.h"

namespace nb {

// Yaw of a horizontal direction in degrees: 0 along +z, positive towards +x (a turn to the right).
inline float YawOf(Vector3 d) {
    return std::atan2(d.x, d.z) * kRad2Deg;
}

// An angle brought into (-180, 180].
inline float WrapAngle(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

}  // namespace nb
