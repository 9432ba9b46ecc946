// Wire shapes as line lists.
#include "frontend/render/debug_lines.h"

#include <cmath>

#include "frontend/render/gl.h"
#include "frontend/render/shaders.h"

namespace nb::fe {

// Breaks every shape down into pairs of coloured points gathered in vertices_, which Draw uploads
// whole and draws with one GL_LINES call. The shapes all add their points through Line, two at a
// time, so the list's length stays even. When the shaders do not build, the constructor returns
// with `error` set and no buffers made, and Draw then does nothing. Draw leaves the list as it
// was; only Clear empties it.
DebugLines::DebugLines(GlDialect dialect, std::string& error) {
    if (!program_.Build(dialect, shaders::kLineVertex, shaders::kLineFragment, error)) return;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

DebugLines::~DebugLines() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void DebugLines::Line(Vector3 a, Vector3 b, Color c) {
    vertices_.push_back({a.x, a.y, a.z, c.r, c.g, c.b, c.a});
    vertices_.push_back({b.x, b.y, b.z, c.r, c.g, c.b, c.a});
}

// Point t is center + (a·cos t + b·sin t)·radius, so `a` and `b` must be perpendicular unit
// vectors for a true circle. With 32 segments, i = 8 starts a quarter turn round, at center +
// b·radius.
void DebugLines::Circle(Vector3 center, Vector3 a, Vector3 b, float radius, Color color) {
    constexpr int kSegments = 32;
    for (int i = 0; i < kSegments; ++i) {
        float t0 = 2 * kPi * i / kSegments, t1 = 2 * kPi * (i + 1) / kSegments;
        Line(center + (a * std::cos(t0) + b * std::sin(t0)) * radius,
             center + (a * std::cos(t1) + b * std::sin(t1)) * radius, color);
    }
}

void DebugLines::WireSphere(Vector3 c, float r, Color color) {
    Circle(c, {1, 0, 0}, {0, 0, 1}, r, color);
    Circle(c, {1, 0, 0}, {0, 1, 0}, r, color);
    Circle(c, {0, 1, 0}, {0, 0, 1}, r, color);
}

void DebugLines::WirePolygon(const std::vector<Vector3>& p, Color color) {
    // The modulo joins the last point back to the first; an empty list adds nothing.
    for (std::size_t i = 0; i < p.size(); ++i) Line(p[i], p[(i + 1) % p.size()], color);
}

void DebugLines::DrawCapsule(Vector3 bottom, Vector3 top, float radius, Color color) {
    // Both rings lie flat in xz, so the outline suits a capsule standing along y.
    Circle(bottom, {1, 0, 0}, {0, 0, 1}, radius, color);
    Circle(top, {1, 0, 0}, {0, 0, 1}, radius, color);
    for (Vector3 d : {Vector3{1, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 0, 1}, Vector3{0, 0, -1}})
        Line(bottom + d * radius, top + d * radius, color);
}

void DebugLines::DrawBox(Vector3 c, Quaternion q, Vector3 h, Color color) {
    Vector3 corner[8];
    // The low three bits of i pick the signs of x, y and z: corner 5 (binary 101) is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corner[i] = c + q * Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    // An edge joins two corners that differ in one bit. Starting only from the corner with that
    // bit clear draws each of the 12 edges once.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) Line(corner[i], corner[i | bit], color);
}

void DebugLines::DrawPrism(const std::vector<Vector3>& bottom, float height, Color color) {
    std::vector<Vector3> top;
    for (Vector3 p : bottom) top.push_back(p + Vector3{0, height, 0});
    WirePolygon(bottom, color);
    WirePolygon(top, color);
    for (std::size_t i = 0; i < bottom.size(); ++i) Line(bottom[i], top[i], color);
}

void DebugLines::Draw(const Mat4& viewProjection) {
    if (vertices_.empty() || !program_.id()) return;
    program_.Use();
    glUniformMatrix4fv(program_.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection.m.data());
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Lines are tested against depth but not written to it, so they hide nothing drawn later.
    // Writing must come back on afterwards, since the mask also governs depth clears.
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices_.size()));
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace nb::fe
