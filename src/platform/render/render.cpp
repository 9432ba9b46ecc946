// The screen's size and the cameras' aspect and look-up.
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
    if (!(value > 0) || std::isinf(value)) {
        engine().log().Error("Camera '" + name() + "': aspect must be a positive number, got " +
                             std::to_string(value));
        return;
    }
    aspect_ = value;
}

Camera* Camera::Main(Engine& engine) {
    Camera* main = nullptr;
    engine.ForEachObjectOfType<Camera>([&](Camera* c) {
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) main = c;
        return !main;
    });
    return main;
}

void Camera::Awake() {
    engine().Service<Screen>();
}

}  // namespace nb
