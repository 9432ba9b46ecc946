// The square-to-quad projective map (Heckbert's closed form) and its inverse.
#include "frontend/ui/soft_mask.h"

#include <cmath>

namespace nb::fe {

namespace {

// Row-major 3×3 helpers.
using R3 = std::array<double, 9>;

// Divides the transposed cofactor matrix by the determinant. A, B and C are the cofactors of the
// first row, used both for the determinant and as the first column of the result. A determinant
// near zero means there is no usable inverse.
std::optional<R3> Invert(const R3& m) {
    double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    double det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-12) return std::nullopt;
    R3 r{A, -(b * i - c * h), b * f - c * e, B, a * i - c * g, -(a * f - c * d),
         C, -(a * h - b * g), a * e - b * d};
    for (double& v : r) v /= det;
    return r;
}

}  // namespace

std::optional<Mat3> PixelToMaskMap(const std::array<Vector2, 4>& p) {
    double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y, x3 = p[3].x,
           y3 = p[3].y;
    double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
    double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
    R3 sq;  // unit square → quad
    // dx3 and dy3 measure how far the quad is from a parallelogram. When both are 0 the map is
    // affine: corners (10,20), (110,20), (110,70), (10,70) give x = 100u + 10 and y = 50v + 20,
    // with a constant third coordinate of 1.
    if (std::fabs(dx3) < 1e-9 && std::fabs(dy3) < 1e-9) {
        sq = {x1 - x0, x3 - x0, x0, y1 - y0, y3 - y0, y0, 0, 0, 1};
    } else {
        double den = dx1 * dy2 - dx2 * dy1;
        // The two sides meeting at the third corner are parallel here, so g and h cannot be solved
        // for.
        if (std::fabs(den) < 1e-12) return std::nullopt;
        double g = (dx3 * dy2 - dx2 * dy3) / den, h = (dx1 * dy3 - dx3 * dy1) / den;
        sq = {x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h, 1};
    }
    auto inv = Invert(sq);
    if (!inv) return std::nullopt;
    R3 m = *inv;
    // Keep the third coordinate positive inside the quad, so the shader can tell inside from the far side.
    double cx = (x0 + x1 + x2 + x3) / 4, cy = (y0 + y1 + y2 + y3) / 4;
    // Scaling all nine numbers by the same factor leaves the divided coordinates unchanged, so
    // flipping every sign is free. The quad's centre serves as the inside point to test.
    if (m[6] * cx + m[7] * cy + m[8] < 0)
        for (double& v : m) v = -v;
    Mat3 out;
    // Transposes from row-major to the column-major order of Mat3: the x translation moves from
    // m[2] to out[6], where ApplyMap reads it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = static_cast<float>(m[r * 3 + c]);
    return out;
}

std::optional<Vector2> ApplyMap(const Mat3& m, Vector2 p) {
    float x = m[0] * p.x + m[3] * p.y + m[6];
    float y = m[1] * p.x + m[4] * p.y + m[7];
    float w = m[2] * p.x + m[5] * p.y + m[8];
    // A third coordinate at or below zero belongs to the far side of the projection, where
    // dividing would give a mirrored, meaningless position.
    if (w <= 1e-9f) return std::nullopt;
    return Vector2{x / w, y / w};
}

}  // namespace nb::fe
