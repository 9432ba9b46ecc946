// The debug overlay's wire drawing: what the game sends through Gizmos (spawn ring) and what physics draws of
// its colliders (trigger volumes, the beam's prism), gathered during a frame and drawn over the scene.
#pragma once

#include <string>
#include <vector>

#include "frontend/render/gpu.h"
#include "frontend/render/matrix.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace nb::fe {

class DebugLines : public DebugDraw, public PhysicsDebugDraw {
public:
    DebugLines(GlDialect dialect, std::string& error);
    ~DebugLines() override;

    // Gizmos
    void Line(Vector3 from, Vector3 to, Color color) override;
    void WireSphere(Vector3 center, float radius, Color color) override;
    void WirePolygon(const std::vector<Vector3>& points, Color color) override;
    // Physics
    void DrawSphere(Vector3 center, float radius, Color color) override { WireSphere(center, radius, color); }
    void DrawCapsule(Vector3 bottom, Vector3 top, float radius, Color color) override;
    void DrawBox(Vector3 center, Quaternion rotation, Vector3 halfExtents, Color color) override;
    void DrawPrism(const std::vector<Vector3>& bottom, float height, Color color) override;
    void DrawLine(Vector3 from, Vector3 to, Color color) override { Line(from, to, color); }

    // Draws what was gathered (depth-tested against the scene, so walls hide what is behind them). The shapes
    // stay until Clear, so a frame drawn again without a step (a held game) still shows them.
    void Draw(const Mat4& viewProjection);
    void Clear() { vertices_.clear(); }
    std::size_t lineCount() const { return vertices_.size() / 2; }

private:
    void Circle(Vector3 center, Vector3 a, Vector3 b, float radius, Color color);
    struct Vertex {
        float x, y, z, r, g, b, a;
    };
    ShaderProgram program_;
    unsigned vao_ = 0, vbo_ = 0;
    std::vector<Vertex> vertices_;
};

}  // namespace nb::fe
