// What every drawing pass of one frame shares: the framebuffer's size in pixels, the layout size the UI and
// the engine's Screen use, and the main camera's view for masks laid in the world.
#pragma once

#include <unordered_map>

#include "frontend/render/matrix.h"
#include "platform/scene.h"

namespace nb::fe {

struct FrameView {
    int pixelWidth = 720, pixelHeight = 1280;      // the framebuffer drawn into
    float layoutWidth = 720, layoutHeight = 1280;  // Screen size: the units of screen canvases and pointers
    float PixelsPerUnitX() const { return static_cast<float>(pixelWidth) / layoutWidth; }
    float PixelsPerUnitY() const { return static_cast<float>(pixelHeight) / layoutHeight; }
    bool hasMainCamera = false;
    Mat4 mainViewProjection = Mat4::Identity();
};

// World matrices of transforms, each worked out once a frame (parents first).
class WorldMatrices {
public:
    const Mat4& Of(const Transform& t);
    // The matrix of `t` relative to its ancestor `root` (root excluded): root's world × this = t's world.
    Mat4 Relative(const Transform& t, const Transform& root);
    void Clear() { cache_.clear(); }

private:
    std::unordered_map<const Transform*, Mat4> cache_;
};

inline Mat4 LocalMatrix(const Transform& t) {
    return TRS(t.localPosition(), t.localRotation(), t.localScale());
}

inline const Mat4& WorldMatrices::Of(const Transform& t) {
    auto it = cache_.find(&t);
    if (it != cache_.end()) return it->second;
    Mat4 m = LocalMatrix(t);
    if (Transform* p = t.parent()) m = Of(*p) * m;
    return cache_.emplace(&t, m).first->second;
}

inline Mat4 WorldMatrices::Relative(const Transform& t, const Transform& root) {
    Mat4 m = Mat4::Identity();
    for (const Transform* c = &t; c && c != &root; c = c->parent()) m = LocalMatrix(*c) * m;
    return m;
}

}  // namespace nb::fe
