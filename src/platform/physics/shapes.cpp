// Exact overlap, distance and ray tests between world-space collider shapes, and the 2D outline helpers.
#include "platform/physics/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nb::physics {

namespace {

float Cross2(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}
float Dot2(Vector2 a, Vector2 b) {
    return a.x * b.x + a.y * b.y;
}

float PointSegmentDist2(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab = b - a, ap = p - a;
    float len2 = Dot2(ab, ab);
    float t = len2 > 0 ? std::clamp(Dot2(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    Vector2 d = ap - ab * t;
    return Dot2(d, d);
}

// Squared distance from a point to a counter-clockwise convex polygon; 0 inside.
float PointPolygonDist2(Vector2 p, const std::vector<Vector2>& poly) {
    const std::size_t n = poly.size();
    bool inside = true;
    for (std::size_t i = 0; i < n && inside; ++i)
        if (Cross2(poly[(i + 1) % n] - poly[i], p - poly[i]) < 0) inside = false;
    if (inside) return 0;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < n; ++i)
        best = std::min(best, PointSegmentDist2(p, poly[i], poly[(i + 1) % n]));
    return best;
}

// True when some edge of `a` has all of `b` strictly on its outer side.
bool EdgeSeparates(const std::vector<Vector2>& a, const std::vector<Vector2>& b) {
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vector2 e = a[(i + 1) % n] - a[i];
        Vector2 outward{e.y, -e.x};
        float edge = Dot2(outward, a[i]);
        bool all = true;
        for (Vector2 q : b)
            if (Dot2(outward, q) <= edge) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

// Squared distance between two counter-clockwise convex polygons; 0 when they overlap. Two disjoint convex
// polygons are closest at a corner of one and an edge of the other.
float PolygonPolygonDist2(const std::vector<Vector2>& a, const std::vector<Vector2>& b) {
    if (!EdgeSeparates(a, b) && !EdgeSeparates(b, a)) return 0;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            best = std::min(best, PointSegmentDist2(a[i], b[j], b[(j + 1) % b.size()]));
            best = std::min(best, PointSegmentDist2(b[j], a[i], a[(i + 1) % a.size()]));
        }
    return best;
}

Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}

// Gap between two height ranges; 0 when they overlap.
float Gap(float a0, float a1, float b0, float b1) {
    return std::max(0.0f, std::max(a0 - b1, b0 - a1));
}

float PointBoxDistance(Vector3 p, const Shape& box) {
    Vector3 d = p - box.center;
    const float h[3] = {box.half.x, box.half.y, box.half.z};
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        float excess = std::fabs(Vector3::Dot(d, box.axis[i])) - h[i];
        if (excess > 0) sum += excess * excess;
    }
    return std::sqrt(sum);
}

// Entry distance of a ray into a ball; 0 when it starts inside (or touching). A ray that passes within
// the touch distance of the surface hits at its closest approach.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float* t) {
    const float reach = r + kTouch;
    Vector3 oc = o - c;
    float b = Vector3::Dot(oc, d);
    float oc2 = oc.SqrMagnitude();
    if (oc2 <= reach * reach) {
        *t = 0;
        return true;
    }
    if (b > 0) return false;  // outside and heading away
    float disc = b * b - (oc2 - r * r);
    if (disc >= 0)
        *t = std::max(0.0f, -b - std::sqrt(disc));
    else if (oc2 - b * b <= reach * reach)
        *t = -b;
    else
        return false;
    return true;
}

bool RayCapsule(const Shape& s, Vector3 o, Vector3 d, float* t) {
    const float r = s.radius, reach = r + kTouch;
    // Inside: the origin is within reach of the core segment.
    float dy = Gap(o.y, o.y, s.y0, s.y1);
    Vector2 rel = Flat(o) - Flat(s.center);
    if (Dot2(rel, rel) + dy * dy <= reach * reach) {
        *t = 0;
        return true;
    }
    // The capsule is the upright cylinder between the end spheres, together with them: the first hit of
    // the union is the nearest of the three (a cylinder cap is covered by its sphere).
    float best = std::numeric_limits<float>::max();
    bool found = false;
    float a = d.x * d.x + d.z * d.z;
    if (a > 1e-12f) {
        float b = rel.x * d.x + rel.y * d.z;
        float rel2 = Dot2(rel, rel);
        float disc = b * b - a * (rel2 - r * r);
        float tc = -1;
        if (disc >= 0)
            tc = (-b - std::sqrt(disc)) / a;
        else if (rel2 - b * b / a <= reach * reach)
            tc = -b / a;  // passes within the touch distance of the side
        float y = o.y + tc * d.y;
        if (tc >= 0 && y >= s.y0 && y <= s.y1) best = tc, found = true;
    }
    float te;
    for (float y : {s.y0, s.y1})
        if (RaySphere(o, d, {s.center.x, y, s.center.z}, r, &te) && te < best) best = te, found = true;
    if (found) *t = best;
    return found;
}

// Slab test in the box's own frame.
bool RayBox(const Shape& s, Vector3 o, Vector3 d, float maxDistance, float* t) {
    const float h[3] = {s.half.x + kTouch, s.half.y + kTouch, s.half.z + kTouch};
    Vector3 rel = o - s.center;
    float tEnter = 0, tExit = maxDistance;
    for (int i = 0; i < 3; ++i) {
        float p = Vector3::Dot(rel, s.axis[i]);
        float v = Vector3::Dot(d, s.axis[i]);
        if (std::fabs(v) < 1e-12f) {
            if (std::fabs(p) > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - p) / v, t2 = (h[i] - p) / v;
        if (t1 > t2) std::swap(t1, t2);
        tEnter = std::max(tEnter, t1);
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    *t = tEnter;
    return true;
}

float PointPrismDistance(Vector3 p, const Shape& s) {
    float dy = Gap(p.y, p.y, s.y0, s.y1);
    return std::sqrt(PointPolygonDist2(Flat(p), s.outline) + dy * dy);
}

// Clips the ray against the prism's side planes, floor and roof, each pushed out by `pad`.
bool RayPrism(const Shape& s, Vector3 o, Vector3 d, float maxDistance, float pad, float* t) {
    float tEnter = 0, tExit = maxDistance;
    auto clip = [&](float outside, float rate) {  // outside: signed distance past the plane; rate: d/dt
        if (std::fabs(rate) < 1e-12f) return outside <= 0;
        float tp = -outside / rate;
        if (rate < 0)
            tEnter = std::max(tEnter, tp);
        else
            tExit = std::min(tExit, tp);
        return tEnter <= tExit;
    };
    if (!clip(s.y0 - pad - o.y, -d.y) || !clip(o.y - s.y1 - pad, d.y)) return false;
    const std::size_t n = s.outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vector2 a = s.outline[i], e = s.outline[(i + 1) % n] - a;
        float len = std::sqrt(Dot2(e, e));
        if (len <= 0) continue;
        Vector2 outward{e.y / len, -e.x / len};
        if (!clip(Dot2(outward, Flat(o) - a) - pad, Dot2(outward, Flat(d)))) return false;
    }
    *t = tEnter;
    return true;
}

}  // namespace

void UpdateBounds(Shape& s) {
    switch (s.kind) {
        case ShapeKind::Sphere: {
            Vector3 r{s.radius, s.radius, s.radius};
            s.bounds = {s.center - r, s.center + r};
            break;
        }
        case ShapeKind::Capsule:
            s.bounds = {{s.center.x - s.radius, s.y0 - s.radius, s.center.z - s.radius},
                        {s.center.x + s.radius, s.y1 + s.radius, s.center.z + s.radius}};
            break;
        case ShapeKind::Box: {
            Vector3 e;
            for (int i = 0; i < 3; ++i) {
                float h = i == 0 ? s.half.x : i == 1 ? s.half.y : s.half.z;
                e += Vector3{std::fabs(s.axis[i].x), std::fabs(s.axis[i].y), std::fabs(s.axis[i].z)} * h;
            }
            s.bounds = {s.center - e, s.center + e};
            break;
        }
        case ShapeKind::Prism: {
            Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
            Vector2 hi{-lo.x, -lo.y};
            for (Vector2 p : s.outline) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
            if (s.outline.empty()) lo = hi = {0, 0};
            s.bounds = {{lo.x, s.y0, lo.y}, {hi.x, s.y1, hi.y}};
            break;
        }
    }
}

float CoreDistanceUpright(const Shape& a, const Shape& b) {
    float d2;
    const bool pa = a.kind == ShapeKind::Prism, pb = b.kind == ShapeKind::Prism;
    if (pa && pb)
        d2 = PolygonPolygonDist2(a.outline, b.outline);
    else if (pa)
        d2 = PointPolygonDist2(Flat(b.center), a.outline);
    else if (pb)
        d2 = PointPolygonDist2(Flat(a.center), b.outline);
    else
        d2 = Dot2(Flat(a.center) - Flat(b.center), Flat(a.center) - Flat(b.center));
    // Upright cores are an outline times a height range, so the two parts of the distance are independent.
    float dy = Gap(a.y0, a.y1, b.y0, b.y1);
    return std::sqrt(d2 + dy * dy);
}

float Distance(const Shape& a, const Shape& b) {
    const bool boxA = a.kind == ShapeKind::Box, boxB = b.kind == ShapeKind::Box;
    float core;
    if (!boxA && !boxB)
        core = CoreDistanceUpright(a, b);
    else if (boxA && b.kind == ShapeKind::Sphere)
        core = PointBoxDistance(b.center, a);
    else if (boxB && a.kind == ShapeKind::Sphere)
        core = PointBoxDistance(a.center, b);
    else
        core = static_cast<float>(CoreDistanceGjk(a, b));
    return std::max(0.0f, core - a.radius - b.radius);
}

// An upright capsule (or ball) against a box that stands upright, turned about y at most: the distance is
// that of a point to the box's rectangle in its own horizontal frame, and of two height ranges. A box tilted
// by a hair makes that an estimate; `slack` bounds how far off it can be. False for a box that leans more.
bool UprightBoxGap(const Shape& box, const Shape& upright, float& gap, float& slack) {
    const float up = std::fabs(box.axis[1].y);
    if (up < 0.999f) return false;
    const float tilt = std::sqrt(std::max(0.0f, 1 - up * up));
    const float midY = std::clamp(box.center.y, upright.y0, upright.y1);
    const Vector3 d = Vector3{upright.center.x, midY, upright.center.z} - box.center;
    const float du = std::max(0.0f, std::fabs(Vector3::Dot(d, box.axis[0])) - box.half.x);
    const float dw = std::max(0.0f, std::fabs(Vector3::Dot(d, box.axis[2])) - box.half.z);
    const float dy = Gap(upright.y0, upright.y1, box.center.y - box.half.y, box.center.y + box.half.y);
    gap = std::sqrt(du * du + dw * dw + dy * dy) - upright.radius;
    // The lean moves each corner and the segment's ends by at most tilt times their reach, twice over for
    // safety; the rest covers float rounding.
    const float reach = box.half.x + box.half.y + box.half.z + (upright.y1 - upright.y0) + std::fabs(d.y);
    slack = 2 * tilt * reach + 1e-4f * (1 + reach);
    return true;
}

bool Overlaps(const Shape& a, const Shape& b) {
    if (!a.bounds.Overlaps(b.bounds, kTouch)) return false;
    // A crowd of capsules walking through box triggers: most pairs are settled without GJK, which then
    // decides only those within the estimate's slack of touching.
    const Shape* box = a.kind == ShapeKind::Box ? &a : b.kind == ShapeKind::Box ? &b : nullptr;
    const Shape* other = box == &a ? &b : &a;
    if (box && other->kind == ShapeKind::Capsule) {
        float gap, slack;
        if (UprightBoxGap(*box, *other, gap, slack)) {
            if (gap > kTouch + slack) return false;
            if (gap < kTouch - slack) return true;
        }
    }
    return Distance(a, b) <= kTouch;
}

bool OverlapsSphere(const Shape& s, Vector3 c, float r) {
    float core;
    switch (s.kind) {
        case ShapeKind::Sphere:
            core = (c - s.center).Magnitude();
            break;
        case ShapeKind::Capsule: {
            float dy = Gap(c.y, c.y, s.y0, s.y1);
            Vector2 d = Flat(c) - Flat(s.center);
            core = std::sqrt(Dot2(d, d) + dy * dy);
            break;
        }
        case ShapeKind::Box:
            core = PointBoxDistance(c, s);
            break;
        case ShapeKind::Prism:
            core = PointPrismDistance(c, s);
            break;
        default:
            return false;
    }
    return core - s.radius - r <= kTouch;
}

bool Raycast(const Shape& s, Vector3 o, Vector3 d, float maxDistance, float* distance) {
    float t = 0;
    bool hit = false;
    switch (s.kind) {
        case ShapeKind::Sphere:
            hit = RaySphere(o, d, s.center, s.radius, &t);
            break;
        case ShapeKind::Capsule:
            hit = RayCapsule(s, o, d, &t);
            break;
        case ShapeKind::Box:
            hit = RayBox(s, o, d, maxDistance, &t);
            break;
        case ShapeKind::Prism:
            // Pushed-out side planes meet in a spike beyond a sharp corner; a hit out there is no touch,
            // so the plain prism decides instead.
            hit = RayPrism(s, o, d, maxDistance, kTouch, &t);
            if (hit && PointPrismDistance(o + d * t, s) > 1.5f * kTouch)
                hit = RayPrism(s, o, d, maxDistance, 0, &t);
            break;
    }
    if (!hit || t > maxDistance) return false;
    *distance = t;
    return true;
}

void ConvexHullInto(std::vector<Vector2>& p, std::vector<Vector2>& h) {
    std::sort(p.begin(), p.end(),
              [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) {
        h.assign(p.begin(), p.end());
        return;
    }
    // Andrew's monotone chain: lower hull left to right, then upper hull right to left.
    h.resize(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross2(h[k - 1] - h[k - 2], p[i] - h[k - 2]) <= 0) --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross2(h[k - 1] - h[k - 2], p[i] - h[k - 2]) <= 0) --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
}

std::vector<Vector2> ConvexHull(std::vector<Vector2> p) {
    std::vector<Vector2> h;
    ConvexHullInto(p, h);
    return h;
}

bool IsConvex(const std::vector<Vector2>& p) {
    const std::size_t n = p.size();
    if (n < 3) return false;
    int sign = 0;
    float turned = 0;  // a convex outline turns once around, a star-shaped one several times
    for (std::size_t i = 0; i < n; ++i) {
        Vector2 e1 = p[(i + 1) % n] - p[i], e2 = p[(i + 2) % n] - p[(i + 1) % n];
        float c = Cross2(e1, e2);
        if (c != 0) {
            int s = c > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        turned += std::atan2(c, Dot2(e1, e2));
    }
    return sign != 0 && std::fabs(turned) < 2 * kPi + 1e-3f;
}

}  // namespace nb::physics
