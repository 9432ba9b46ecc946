// Pan and distance fall-off of placed sounds.
#include "frontend/audio/spatial.h"

#include <algorithm>
#include <cmath>

namespace nb::fe {

Placement Place(const Listener& listener, Vector3 position, const FallOff& falloff) {
    const Vector3 offset = position - listener.position;
    const Vector3 forward = listener.forward.Normalized();
    const Vector3 across = offset - forward * Vector3::Dot(offset, forward);
    const float distance = across.Magnitude();

    Placement p;
    const float sideways = Vector3::Dot(offset, listener.right.Normalized());
    p.pan = std::clamp(sideways / std::max(0.01f, falloff.panWidth), -1.0f, 1.0f) * falloff.maxPan;
    if (distance > falloff.fullUntil) {
        // Inverse-distance like a real source, with a fade over the last quarter so the edge is not a cliff.
        const float inverse = falloff.fullUntil / distance;
        const float edge = std::clamp((falloff.silentAt - distance) / (0.25f * falloff.silentAt), 0.0f, 1.0f);
        p.gain = inverse * edge;
    }
    return p;
}

void PanToSides(float pan, int& left, int& right) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const float half = 1.5707963f;
    left = static_cast<int>(std::lround(255 * (p <= 0 ? 1.0f : std::cos(p * half))));
    right = static_cast<int>(std::lround(255 * (p >= 0 ? 1.0f : std::cos(-p * half))));
}

}  // namespace nb::fe
