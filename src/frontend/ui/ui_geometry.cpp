// Image geometry: quads, nine-slices and fills.
#include "frontend/ui/ui_geometry.h"

#include <algorithm>
#include <cmath>

namespace nb::fe {

namespace {

void Tri(std::vector<UiVertex>& out, Rect rect, Vector2 a, Vector2 b, Vector2 c) {
    // Texture coordinates follow the position across the whole rectangle.
    auto v = [&](Vector2 p) {
        Vector2 uv{rect.width > 0 ? (p.x - rect.x) / rect.width : 0,
                   rect.height > 0 ? (p.y - rect.y) / rect.height : 0};
        return UiVertex{p, uv};
    };
    out.push_back(v(a));
    out.push_back(v(b));
    out.push_back(v(c));
}

// Where a ray from the centre at `angle` (radians, 0 = +x, counter-clockwise) leaves the rectangle.
Vector2 Boundary(Rect r, Vector2 centre, float angle) {
    float dx = std::cos(angle), dy = std::sin(angle);
    float tx = dx > 1e-6f ? (r.xMax() - centre.x) / dx : dx < -1e-6f ? (r.xMin() - centre.x) / dx : 1e30f;
    float ty = dy > 1e-6f ? (r.yMax() - centre.y) / dy : dy < -1e-6f ? (r.yMin() - centre.y) / dy : 1e30f;
    float t = std::min(tx, ty);
    return {centre.x + dx * t, centre.y + dy * t};
}

}  // namespace

void AddQuad(std::vector<UiVertex>& out, Rect r, Rect uv) {
    UiVertex a{{r.xMin(), r.yMin()}, {uv.xMin(), uv.yMin()}}, b{{r.xMax(), r.yMin()}, {uv.xMax(), uv.yMin()}};
    UiVertex c{{r.xMax(), r.yMax()}, {uv.xMax(), uv.yMax()}}, d{{r.xMin(), r.yMax()}, {uv.xMin(), uv.yMax()}};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void AddSliced(std::vector<UiVertex>& out, Rect r, const float border[4], const float uvBorder[4]) {
    float l = border[0], b = border[1], rt = border[2], t = border[3];
    // Corners never overlap: shrink them evenly when the rectangle is smaller than the two borders.
    float sx = l + rt > r.width && l + rt > 0 ? r.width / (l + rt) : 1;
    float sy = b + t > r.height && b + t > 0 ? r.height / (b + t) : 1;
    l *= sx, rt *= sx, b *= sy, t *= sy;
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rt, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - t, r.yMax()};
    const float us[4] = {0, uvBorder[0], 1 - uvBorder[2], 1};
    const float vs[4] = {0, uvBorder[1], 1 - uvBorder[3], 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (cell.width <= 0 || cell.height <= 0) continue;
            AddQuad(out, cell, Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]});
        }
}

void AddFilled(std::vector<UiVertex>& out, Rect r, FillMethod method, int origin, float amount) {
    amount = mathf::Clamp01(amount);
    if (amount <= 0) return;
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Rect part = r;
        Rect uv{0, 0, 1, 1};
        if (method == FillMethod::Horizontal) {
            part.width = r.width * amount;
            uv.width = amount;
            if (origin == 1) part.x = r.xMax() - part.width, uv.x = 1 - amount;
        } else {
            part.height = r.height * amount;
            uv.height = amount;
            if (origin == 1) part.y = r.yMax() - part.height, uv.y = 1 - amount;
        }
        AddQuad(out, part, uv);
        return;
    }
    // Radial fills: a fan from the pivot point, clockwise from the origin's direction.
    Vector2 centre = r.center();
    float start = 0, sweep = 2 * kPi;
    const float up = kPi / 2;
    origin &= 3;
    if (method == FillMethod::Radial360) {
        const float starts[4] = {-up, 0, up, kPi};  // bottom, right, top, left
        start = starts[origin];
    } else if (method == FillMethod::Radial180) {
        const Vector2 pivots[4] = {
            {centre.x, r.yMin()}, {r.xMin(), centre.y}, {centre.x, r.yMax()}, {r.xMax(), centre.y}};
        const float starts[4] = {kPi, up, 0, -up};  // sweeping over the far half, clockwise
        centre = pivots[origin];
        start = starts[origin];
        sweep = kPi;
    } else {
        const Vector2 pivots[4] = {
            {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
        const float starts[4] = {up, 0, -up, kPi};
        centre = pivots[origin];
        start = starts[origin];
        sweep = up;
    }
    float end = start - sweep * amount;  // clockwise: decreasing angle
    // Steps no wider than 1/16 turn, plus the corners the sweep passes, keep every piece inside the
    // rectangle.
    std::vector<float> angles{start};
    const float corners[4] = {std::atan2(r.yMax() - centre.y, r.xMax() - centre.x),
                              std::atan2(r.yMax() - centre.y, r.xMin() - centre.x),
                              std::atan2(r.yMin() - centre.y, r.xMin() - centre.x),
                              std::atan2(r.yMin() - centre.y, r.xMax() - centre.x)};
    int steps = std::max(1, static_cast<int>(std::ceil(sweep * amount / (kPi / 8))));
    for (int i = 1; i <= steps; ++i) angles.push_back(start - sweep * amount * i / steps);
    for (float c : corners)
        for (float k = -2; k <= 2; ++k) {
            float a = c + k * 2 * kPi;
            if (a < start && a > end) angles.push_back(a);
        }
    std::sort(angles.begin(), angles.end(), [](float a, float b) { return a > b; });
    for (std::size_t i = 1; i < angles.size(); ++i)
        Tri(out, r, centre, Boundary(r, centre, angles[i - 1]), Boundary(r, centre, angles[i]));
}

namespace {

using Polygon = std::vector<Vector2>;

// The part of a convex polygon on the left of the line a → b (or on its right, with `keepLeft` false).
Polygon Clip(const Polygon& poly, Vector2 a, Vector2 b, bool keepLeft) {
    auto side = [&](Vector2 p) {
        float s = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        return keepLeft ? s : -s;
    };
    Polygon out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        Vector2 p = poly[i], q = poly[(i + 1) % poly.size()];
        float sp = side(p), sq = side(q);
        if (sp >= 0) out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
    }
    return out;
}

void Fan(std::vector<UiVertex>& out, Rect rect, const Polygon& poly) {
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) Tri(out, rect, poly[0], poly[i], poly[i + 1]);
}

}  // namespace

void SplitByQuad(Rect rect, const std::array<Vector2, 4>& quad, std::vector<UiVertex>& inside,
                 std::vector<UiVertex>& outside) {
    std::array<Vector2, 4> q = quad;
    float area2 = 0;
    for (int i = 0; i < 4; ++i) area2 += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    if (area2 < 0) std::swap(q[1], q[3]);  // counter-clockwise, so "inside" is on every edge's left
    // What lies outside edge i but inside the edges before it: disjoint pieces that together are the rest.
    Polygon rest{{rect.xMin(), rect.yMin()},
                 {rect.xMax(), rect.yMin()},
                 {rect.xMax(), rect.yMax()},
                 {rect.xMin(), rect.yMax()}};
    for (int i = 0; i < 4 && rest.size() >= 3; ++i) {
        Fan(outside, rect, Clip(rest, q[i], q[(i + 1) % 4], false));
        rest = Clip(rest, q[i], q[(i + 1) % 4], true);
    }
    if (rest.size() >= 3) Fan(inside, rect, rest);
}

}  // namespace nb::fe
