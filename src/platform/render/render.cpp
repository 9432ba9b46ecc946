// The screen's size and the cameras' aspect and look-up.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render.h"

namespace nb {

void Screen::SetResolution(int width, int height) {
    if (width < 1 || height < 1) {
        engine_.log().Error("Screen: resolution must be at least 1x1, got " + std::to_string(width) + "x" +
                            std::to_string(height));
        return;
    }
    width_ = width;
    height_ = height;
}

float Camera::aspect() const {
    return aspect_ > 0 ? aspect_ : engine().Service<Screen>().aspect();
}

void Camera::SetAspect(float value) {
    // Written as !(value > 0) so that NaN, which fails the comparison, is refused too; infinity
    // passes that test and needs its own.
    if (!(value > 0) || std::isinf(value)) {
        engine().log().Error("Camera '" + name() + "': aspect must be a positive number, got " +
                             std::to_string(value));
        return;
    }
    aspect_ = value;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform& t = transform();
    // Taking off the position before undoing the rotation gives the point in the camera's own
    // axes, with z ahead; the object's scale plays no part.
    const Vector3 local = t.rotation().Inverse() * (world - t.position());
    float x = local.x, y = local.y;
    if (orthographic) {
        const float h = std::max(orthographicSize, 1e-6f);
        x /= h * aspect();
        y /= h;
    } else {
        // A point on the camera's plane has no place in the view: it is put far off to the side.
        const float depth = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
        // Half the view's height at that depth: 60 degrees and a depth of 10 give 5.77, so a point
        // 5.77 up lands on y = 1. The clamp keeps the tangent away from zero and from its pole at
        // 90 degrees.
        const float h = std::tan(mathf::Clamp(fieldOfView, 1, 179) * 0.5f * kDeg2Rad) * depth;
        x /= h * aspect();
        y /= h;
    }
    return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, local.z};
}

Camera* Camera::Main(Engine& engine) {
    Camera* main = nullptr;
    engine.ForEachObjectOfType<Camera>([&](Camera* c) {
        // The callback returns false once a camera has matched, which ends the walk at the first
        // one.
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) main = c;
        return !main;
    });
    return main;
}

void Camera::Awake() {
    engine().Service<Screen>();
}

}  // namespace nb
