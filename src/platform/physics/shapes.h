// Private to the physics service (and its tests and benchmark): world-space shapes and the exact tests
// between them. Game code uses platform/physics.h only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace nb::physics {

// Distance up to which two shapes count as touching.
inline constexpr float kTouch = 1e-5f;

struct Aabb {
    Vector3 min, max;
    bool Overlaps(const Aabb& o, float pad) const {
        return min.x <= o.max.x + pad && o.min.x <= max.x + pad && min.y <= o.max.y + pad &&
               o.min.y <= max.y + pad && min.z <= o.max.z + pad && o.min.z <= max.z + pad;
    }
};

enum class ShapeKind : uint8_t { Sphere, Capsule, Box, Prism };

// A collider's volume in world space. Every shape is a convex core grown by `radius`: a point (sphere), an
// upright segment (capsule), a box or a prism (radius 0). Spheres, capsules and prisms are all "upright":
// an outline in x, z (a point or a polygon) times a height range [y0, y1], which makes their tests exact
// and cheap; boxes may be turned any way and go through GJK.
struct Shape {
    ShapeKind kind = ShapeKind::Sphere;
    Vector3 center;        // sphere and capsule centre, box centre
    float radius = 0;      // sphere and capsule
    float y0 = 0, y1 = 0;  // core height range: capsule segment ends, prism bottom and top, sphere centre
    Vector3 axis[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};  // box axes (unit)
    Vector3 half;                                                             // box half extents
    Quaternion rotation;                                                      // box (for drawing)
    std::vector<Vector2> outline;  // prism outline (x, z), counter-clockwise, at least 3 corners
    Aabb bounds;
};

// Sets s.bounds from the rest of the shape.
void UpdateBounds(Shape& s);
// Distance between the surfaces of two shapes; 0 when they overlap.
float Distance(const Shape& a, const Shape& b);
// Whether two shapes overlap or touch.
bool Overlaps(const Shape& a, const Shape& b);
// Whether a shape overlaps or touches the ball of `radius` around `center`.
bool OverlapsSphere(const Shape& s, Vector3 center, float radius);
// The distance along a ray (unit direction) at which it first meets the shape, 0 when it starts inside;
// false when it does not within maxDistance.
bool Raycast(const Shape& s, Vector3 origin, Vector3 unitDirection, float maxDistance, float* distance);

// Distance between the cores of two shapes (radii left out) found by GJK; used whenever a box is involved,
// and open to tests that check it against the exact upright formulas.
double CoreDistanceGjk(const Shape& a, const Shape& b);
// Distance between the cores of two upright shapes (not boxes), exact.
float CoreDistanceUpright(const Shape& a, const Shape& b);

// Convex hull of 2D points, counter-clockwise (x to z), without repeated or collinear corners.
std::vector<Vector2> ConvexHull(std::vector<Vector2> points);
// The same into `hull`, keeping its storage; sorts `points` on the way.
void ConvexHullInto(std::vector<Vector2>& points, std::vector<Vector2>& hull);
// Whether the points, in order, outline a convex polygon (either winding; collinear runs allowed).
bool IsConvex(const std::vector<Vector2>& points);

}  // namespace nb::physics
