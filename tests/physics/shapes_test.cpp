// The shape tests on their own: GJK against exact formulas and a convex search, rays that land on the
// surface they report, and the outline helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "platform/physics/shapes.h"

namespace nb::physics {
namespace {

// Checks the shape functions without a world, on shapes built by hand. Ball, Pill, Crate and Wedge
// fill in the fields their kind needs and call UpdateBounds last; code that moves a shape later
// must shift its centre, y range and outline together and then update the bounds again.
// RandomShapes feeds seeded shapes to the GJK and ray tests, which compare the results with exact
// distances, a numeric search or samples along the ray. The touching and outline tests use fixed
// tables instead.
Shape Ball(Vector3 c, float r) {
    Shape s;
    s.kind = ShapeKind::Sphere;
    s.center = c;
    s.radius = r;
    s.y0 = s.y1 = c.y;
    UpdateBounds(s);
    return s;
}
// coreHalf is half the length of the inner segment, without the round ends: radius 0.5 and
// coreHalf 1 reach from 1.5 below the centre to 1.5 above it.
Shape Pill(Vector3 c, float r, float coreHalf) {
    Shape s;
    s.kind = ShapeKind::Capsule;
    s.center = c;
    s.radius = r;
    s.y0 = c.y - coreHalf;
    s.y1 = c.y + coreHalf;
    UpdateBounds(s);
    return s;
}
// The axes repeat what the rotation says, so the two must be set together; half holds half
// extents, so {1, 1, 1} is a box 2 units wide.
Shape Crate(Vector3 c, Quaternion q, Vector3 half) {
    Shape s;
    s.kind = ShapeKind::Box;
    s.center = c;
    s.rotation = q;
    s.axis[0] = q * Vector3::Right();
    s.axis[1] = q * Vector3::Up();
    s.axis[2] = q * Vector3::Forward();
    s.half = half;
    UpdateBounds(s);
    return s;
}
// The second coordinate of an outline point is z. The hull may keep fewer points than were given,
// even fewer than 3 when they lie on a line, and the centre is not set, so callers must not read a
// prism's position from it.
Shape Wedge(std::vector<Vector2> outline, float y0, float y1) {
    Shape s;
    s.kind = ShapeKind::Prism;
    s.outline = ConvexHull(std::move(outline));
    s.y0 = y0;
    s.y1 = y1;
    UpdateBounds(s);
    return s;
}

// A fixed seed repeats the same shapes from run to run, so the index in a failure message finds
// the pair again. Adding or reordering a draw changes the shapes that follow it, and the sequence
// may differ between standard libraries and compilers, which is why the tests check hit and
// overlap counts against wide ranges.
class RandomShapes {
public:
    explicit RandomShapes(uint32_t seed) : rng_(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    Vector3 Point(float extent) {
        return {Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)};
    }
    Shape Upright(int kind, float extent) {
        Vector3 c = Point(extent);
        if (kind == 0) return Ball(c, Uniform(0, 1.5f));
        if (kind == 1) return Pill(c, Uniform(0.1f, 1), Uniform(0, 1.5f));
        std::vector<Vector2> outline;
        int n = Int(3, 6);
        for (int i = 0; i < n; ++i) outline.push_back({c.x + Uniform(-2, 2), c.z + Uniform(-2, 2)});
        Shape s = Wedge(outline, c.y, c.y + Uniform(0, 2));
        // Points that collapse to a line or less give no solid, so a ball takes their place and
        // callers can rely on a usable shape.
        return s.outline.size() >= 3 ? s : Ball(c, 0.5f);
    }
    Shape AnyBox(float extent) {
        return Crate(Point(extent), Quaternion::Euler(Uniform(0, 360), Uniform(0, 360), Uniform(0, 360)),
                     {Uniform(0.1f, 1.5f), Uniform(0.1f, 1.5f), Uniform(0.1f, 1.5f)});
    }
    Shape Any(float extent) {
        // Both ends are included: 0 to 2 are the upright kinds and 3 is a box.
        int kind = Int(0, 3);
        return kind == 3 ? AnyBox(extent) : Upright(kind, extent);
    }

private:
    std::mt19937 rng_;
};

// A shape with its radius taken away: GJK measures between cores.
Shape Core(Shape s) {
    s.radius = 0;
    return s;
}

TEST(ShapeTest, GjkAgreesWithTheExactUprightDistances) {
    RandomShapes random(7);
    int overlapping = 0;
    for (int i = 0; i < 3000; ++i) {
        // The two remainders step through the nine ordered pairs of kinds: i = 5, for example,
        // gives a prism (2) against a pill (1).
        Shape a = random.Upright(i % 3, 2), b = random.Upright((i / 3) % 3, 2);
        float exact = CoreDistanceUpright(a, b);
        overlapping += exact == 0;
        ASSERT_NEAR(CoreDistanceGjk(a, b), exact, 1e-4) << "pair " << i;
    }
    EXPECT_GT(overlapping, 100);  // both sides of the boundary were exercised
    EXPECT_LT(overlapping, 2700);
}

// The minimum of a convex function on [-1, 1] by golden-section search (one new value per step).
double GoldenMin(const std::function<double(double)>& f) {
    // With this ratio one inner point of the old interval is also an inner point of the shortened
    // one. From [-1, 1] the points are -0.236 and 0.236; if hi moves to 0.236, the new m2 is -1 +
    // 0.618 * 1.236 = -0.236, the old m1, so its value is reused.
    const double g = 0.6180339887498949;
    double lo = -1, hi = 1, m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
    double f1 = f(m1), f2 = f(m2);
    // Thirty steps shrink the interval from 2 to about 1e-6. With the two starting values that is
    // 32 calls, and three nested searches cost 32 * 32 * 32 = 32768.
    for (int i = 0; i < 30; ++i) {
        if (f1 <= f2) {
            // The order matters: m2 and f2 take over the old m1 and f1 before these are replaced,
            // and the new m1 needs the new hi.
            hi = m2, m2 = m1, f2 = f1;
            m1 = hi - g * (hi - lo), f1 = f(m1);
        } else {
            lo = m1, m1 = m2, f1 = f2;
            m2 = lo + g * (hi - lo), f2 = f(m2);
        }
    }
    return std::min(f1, f2);
}

// The distance from a box to another core without GJK. To a point it is plain geometry; to a segment or a
// solid, the distance to the box is convex along the segment or across the solid's points, so ternary
// searches over the parameters find the minimum.
double SearchedDistance(const Shape& box, const Shape& other) {
    Shape probe = Ball({}, 0);
    auto toBox = [&](Vector3 p) {
        probe.center = p;
        probe.y0 = probe.y1 = p.y;
        UpdateBounds(probe);
        return static_cast<double>(Distance(box, probe));
    };
    switch (other.kind) {
        case ShapeKind::Sphere:
            return toBox(other.center);
        case ShapeKind::Capsule:
            return GoldenMin([&](double u) {
                // Maps u from [-1, 1] onto the core segment: -1 is y0, 0 the middle and 1 is y1.
                float y = static_cast<float>(other.y0 + (u + 1) / 2 * (other.y1 - other.y0));
                return toBox({other.center.x, y, other.center.z});
            });
        default: {
            // Search over the box's points for the nearest to the other solid.
            const Shape core = Core(other);
            auto at = [&](double u, double v, double w) {
                // u, v and w are fractions of the half extents, so (1, 0, 0) is the middle of the
                // face on the first axis and the whole range covers the solid box, inside
                // included.
                probe.center = box.center + box.axis[0] * static_cast<float>(u * box.half.x) +
                               box.axis[1] * static_cast<float>(v * box.half.y) +
                               box.axis[2] * static_cast<float>(w * box.half.z);
                probe.y0 = probe.y1 = probe.center.y;
                UpdateBounds(probe);
                return static_cast<double>(Distance(core, probe));
            };
            // Minimising a convex function over some of its variables leaves a convex function of
            // the rest, so the outer searches remain valid.
            return GoldenMin([&](double u) {
                return GoldenMin([&](double v) { return GoldenMin([&](double w) { return at(u, v, w); }); });
            });
        }
    }
}

TEST(ShapeTest, GjkWithABoxAgreesWithAnIndependentSearch) {
    RandomShapes random(11);
    int overlapping = 0;
    for (int i = 0; i < 120; ++i) {
        Shape box = random.AnyBox(1.5f);
        // A quarter of the pairs are box against box; the rest take the three upright kinds in
        // turn.
        Shape other = i % 4 == 3 ? random.AnyBox(1.5f) : random.Upright(i % 4, 1.5f);
        double gjk = CoreDistanceGjk(box, other);
        overlapping += gjk == 0;
        // The tolerance is wider than for the swapped pair below because the search is itself
        // approximate.
        ASSERT_NEAR(gjk, SearchedDistance(box, other), 2e-4) << "pair " << i;
        ASSERT_NEAR(CoreDistanceGjk(other, box), gjk, 1e-4) << "pair " << i << " swapped";
    }
    EXPECT_GT(overlapping, 20);
    EXPECT_LT(overlapping, 100);
}

TEST(ShapeTest, TouchingShapesOverlapAndSlightlyApartOnesDoNot) {
    struct Case {
        const char* label;
        Shape a, b;
        Vector3 apart;  // the way to move b for a gap of 1e-3
    };
    const Quaternion turned = Quaternion::Euler(0, 45, 0);
    const float diag = 0.70710678f;
    // The pairs touch without a gap. The small turned box, for instance, reaches 0.5 * 1.414 =
    // 0.707 along x, so with its centre at 1 + diag its edge lies on the face at x = 1.
    const Case cases[] = {
        {"BallOnBall", Ball({0, 0, 0}, 1), Ball({0, 1.5f, 0}, 0.5f), {0, 1, 0}},
        {"PillBesidePill", Pill({0, 0, 0}, 0.5f, 1), Pill({0.8f, 1.5f, 0}, 0.3f, 1), {1, 0, 0}},
        {"BallOnTurnedBoxEdge",
         Crate({0, 0, 0}, turned, {1, 1, 1}),
         Ball({1.41421356f + 0.5f, 0, 0}, 0.5f),
         {1, 0, 0}},
        {"PillOnBoxFace",
         Crate({0, 0, 0}, Quaternion::Identity(), {1, 1, 1}),
         Pill({0, 2.5f, 0}, 0.5f, 1),
         {0, 1, 0}},
        {"BoxCornerOnBoxFace",
         Crate({0, 0, 0}, Quaternion::Identity(), {1, 1, 1}),
         Crate({1 + diag, 0, 0}, turned, {0.5f, 0.5f, 0.5f}),
         {1, 0, 0}},
        {"BoxOnPrismRoof",
         Wedge({{-1, -1}, {1, -1}, {0, 1}}, 0, 1),
         Crate({0, 1.5f, 0}, turned, {0.5f, 0.5f, 0.5f}),
         {0, 1, 0}},
        {"PrismBesidePrism",
         Wedge({{0, 0}, {1, 0}, {0, 1}}, 0, 1),
         Wedge({{0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, 1.5f}}, 0.5f, 2),
         {diag, 0, diag}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(Overlaps(c.a, c.b));
        EXPECT_TRUE(Overlaps(c.b, c.a));
        Shape far = c.b;
        Vector3 d = c.apart.Normalized() * 1e-3f;
        // Kinds keep their position in different fields, so the centre, the y range and the
        // outline all move by the same step.
        far.center += d;
        far.y0 += d.y;
        far.y1 += d.y;
        for (Vector2& p : far.outline) p = p + Vector2{d.x, d.z};
        UpdateBounds(far);
        EXPECT_FALSE(Overlaps(c.a, far));
        EXPECT_NEAR(Distance(c.a, far), 1e-3f, 2e-5f);
    }
}

// Capsules against boxes are mostly settled by the estimate for boxes standing upright; it must decide as
// GJK does, for upright boxes, boxes leaning by a hair or by a few degrees, and boxes turned any way, near
// touching as well as across the range.
TEST(ShapeTest, CapsulesAgainstBoxesOverlapExactlyWhereGjkSaysTheyDo) {
    struct Case {
        const char* label;
        float leanDegrees;  // < 0: any rotation
    };
    const Case cases[] = {{"Upright", 0}, {"LeaningByAHair", 0.01f}, {"LeaningAFewDegrees", 2.5f},
                          {"LeaningFar", 30}, {"AnyWay", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RandomShapes r(7);
        int overlapping = 0, apart = 0;
        for (int i = 0; i < 4000; ++i) {
            const Quaternion q = c.leanDegrees < 0 ? Quaternion::Euler(r.Uniform(0, 360), r.Uniform(0, 360),
                                                                      r.Uniform(0, 360))
                                                   : Quaternion::Euler(c.leanDegrees, r.Uniform(0, 360), 0);
            const Vector3 half{r.Uniform(0.1f, 8), r.Uniform(0.1f, 3), r.Uniform(0.1f, 8)};
            const Shape box = Crate(r.Point(2), q, half);
            Shape pill = Pill(r.Point(6), r.Uniform(0.05f, 0.5f), r.Uniform(0, 1.5f));
            // Every other capsule is moved to within a hair of the box's surface along the line to its centre.
            if (i % 2) {
                const float gap = Distance(box, pill);
                const Vector3 towards = (box.center - pill.center).Normalized();
                if (gap > 0 && std::isfinite(towards.x)) {
                    const Vector3 move = towards * (gap + r.Uniform(-2e-4f, 2e-4f));
                    pill.center += move;
                    pill.y0 += move.y;
                    pill.y1 += move.y;
                    UpdateBounds(pill);
                }
            }
            const bool gjk = box.bounds.Overlaps(pill.bounds, kTouch) && Distance(box, pill) <= kTouch;
            ASSERT_EQ(Overlaps(box, pill), gjk) << "pair " << i << ", gap " << Distance(box, pill);
            ASSERT_EQ(Overlaps(pill, box), gjk) << "pair " << i;
            (gjk ? overlapping : apart)++;
        }
        // Both answers come up often enough for the comparison to mean something.
        EXPECT_GT(overlapping, 300);
        EXPECT_GT(apart, 300);
    }
}

// A point inside a shape: its centre, or the mean of a prism's corners halfway up.
Vector3 Inside(const Shape& s) {
    // Wedge leaves the centre unset, so a prism's inner point comes from its outline; the mean of
    // a convex outline's corners lies within it.
    if (s.kind != ShapeKind::Prism) return s.center;
    Vector2 sum;
    for (Vector2 p : s.outline) sum = sum + p;
    sum = sum / static_cast<float>(s.outline.size());
    return {sum.x, (s.y0 + s.y1) / 2, sum.y};
}

TEST(ShapeTest, ARayLandsOnTheSurfaceItReportsAndMissesOnlyWhatItNeverEnters) {
    RandomShapes random(3);
    int hits = 0, inside = 0;
    for (int i = 0; i < 3000; ++i) {
        Shape s = random.Any(1.5f);
        Vector3 o = random.Point(5);
        // One ray in ten starts inside, which gives the 300 hits at distance 0 that the last check
        // counts on.
        if (i % 10 == 0) o = Inside(s);
        // Aimed near the shape, so that hits, misses and grazes all come up.
        Vector3 d = (random.Point(2.5f) - o).Normalized();
        if (d.SqrMagnitude() == 0) continue;
        const float maxDistance = 12;
        float t = -1;
        bool hit = Raycast(s, o, d, maxDistance, &t);
        auto gap = [&](float along) { return Distance(s, Ball(o + d * along, 0)); };
        if (hit) {
            ++hits;
            inside += t == 0;
            ASSERT_LE(gap(t), 3e-5f) << "ray " << i << " reports a hit off the surface";
            // A hit closer than this leaves too little room to step back 1e-3 and still be clearly
            // in front of the start.
            if (t > 2e-3f) {
                ASSERT_GT(gap(t - 1e-3f), 0) << "ray " << i << " was already inside before its hit";
            }
        }
        // Nothing before the hit (or along the whole ray when it missed) lies inside the shape.
        const float end = hit ? t - 1e-3f : maxDistance;
        // After a hit at 0 the end is negative and the loop does not run. Samples are 0.01 apart,
        // so a miss that cuts off less than that at a corner can go unnoticed.
        for (float along = 0; along < end; along += 0.01f)
            ASSERT_GT(gap(along), 0) << "ray " << i << " passed through the shape at " << along;
    }
    EXPECT_GT(hits, 600);
    EXPECT_LT(hits, 2400);
    EXPECT_GE(inside, 300);
}

TEST(ShapeTest, OutlinesBecomeCounterClockwiseHullsAndConvexityIsJudgedInOrder) {
    struct Case {
        const char* label;
        std::vector<Vector2> points;
        std::vector<Vector2> hull;
        bool convex;
    };
    const std::vector<Vector2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Hulls are compared point by point, so their start counts too: smallest x, then smallest y.
    // The star turns the same way at each corner but goes round twice, so turn directions alone
    // would not reveal that it is not convex. CrossedOver has the square's corners and hull, and
    // only their order makes it fail.
    const Case cases[] = {
        {"Square", square, square, true},
        {"ClockwiseSquare", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, square, true},
        {"WithAPointOnAnEdge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, square, true},
        {"WithARepeatedCorner", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, square, true},
        {"Notched", {{0, 0}, {1, 0}, {0.5f, 0.5f}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
        {"CrossedOver", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, square, false},
        {"Star",
         {{0, 3}, {1, -2}, {-2, 1}, {2, 1}, {-1, -2}},
         {{-2, 1}, {-1, -2}, {1, -2}, {2, 1}, {0, 3}},
         false},
        {"Line", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}, false},
        {"TwoPoints", {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ConvexHull(c.points), c.hull);
        EXPECT_EQ(IsConvex(c.points), c.convex);
    }
}

}  // namespace
}  // namespace nb::physics
