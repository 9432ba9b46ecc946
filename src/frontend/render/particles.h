// Draws the scene's particle emitters as camera-facing soft discs: every particle a camera sees in one
// buffer, one draw for those mixed over the scene and one for those adding light.
#pragma once

#include <string>
#include <vector>

#include "frontend/render/gpu.h"
#include "frontend/render/matrix.h"

namespace nb {
class Engine;
class Camera;
}  // namespace nb

namespace nb::fe {

class ParticleRenderer {
public:
    // The most particles one frame draws for one camera: past it the rest wait for a quieter frame, so a
    // scene full of effects costs a bounded share of the frame.
    static constexpr int kMaxDrawn = 2048;

    ParticleRenderer(GlDialect dialect, std::string& error);
    ~ParticleRenderer();
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    // Draws the particles of the emitters on the camera's layers, depth-tested against what is drawn and
    // writing no depth. `cameraWorld` is the camera's world matrix (its right and up face the discs).
    void Draw(Engine& engine, const Camera& camera, const Mat4& viewProjection, const Mat4& cameraWorld);
    // Particles the last Draw drew.
    int drawn() const { return drawn_; }

private:
    struct Vertex {
        float x, y, z;     // the disc's centre
        float cx, cy, size;
        float r, g, b, a;
    };
    ShaderProgram program_;
    unsigned vao_ = 0, vbo_ = 0;
    std::vector<Vertex> alpha_, additive_;
    int drawn_ = 0;
};

}  // namespace nb::fe
