// Ray casts and sphere overlaps: layers, triggers, distances, exact boundaries, turned and scaled shapes,
// colliders moved or edited since the last step, order of results, bad input and debug drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

constexpr int kGlass = 8, kWall = 9;

// ---------------------------------------------------------------------------------------------------------
// Rays

struct RayCase {
    const char* label;
    Vector3 origin, direction;
    float maxDistance;
    LayerMask mask;
    bool includeTriggers;
    const char* expected;  // nullptr: no hit
    float distance;
};

class RayCast : public test::PhysicsWorld, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCast, StopsAtTheFirstHitOnTheAskedLayers) {
    // Along +z at height 1: glass at 2, a trigger mist at 3, a wall at 5, a far ball at 9.
    auto place = [&](const char* name, float z, int layer) {
        GameObject* g = Object(name, {0, 1, z});
        g->SetLayer(layer);
        return g;
    };
    Box(place("Glass", 2, kGlass), {1, 1, 1});
    Sphere(place("Mist", 3, kWall), 0.5f, true);
    Box(place("Wall", 5, kWall), {1, 1, 1});
    Sphere(place("Far", 9, kWall), 0.5f);
    Sphere(Object("Corner", {5, 1, 5}), 0.5f);
    const RayCase& c = GetParam();
    RaycastHit hit;
    bool found = physics.Raycast(c.origin, c.direction, c.maxDistance, c.mask, &hit, c.includeTriggers);
    if (!c.expected) {
        EXPECT_FALSE(found) << "hit " << hit.collider->gameObject().name();
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 2e-5f);
    EXPECT_EQ(hit.point, c.origin + c.direction.Normalized() * hit.distance);
}

const LayerMask kGlassMask = LayerMask::Of(kGlass), kWallMask = LayerMask::Of(kWall);
const Vector3 kFromOrigin{0, 1, 0}, kAlongZ{0, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Physics, RayCast,
    ::testing::Values(
        RayCase{"TriggersCountByDefault", kFromOrigin, kAlongZ, 100, kWallMask, true, "Mist", 2.5f},
        RayCase{"TriggersLeftOut", kFromOrigin, kAlongZ, 100, kWallMask, false, "Wall", 4.5f},
        RayCase{"OnlyTheAskedLayer", kFromOrigin, kAlongZ, 100, kGlassMask, true, "Glass", 1.5f},
        RayCase{"TheNearestOfTwoLayers", kFromOrigin, kAlongZ, 100, kGlassMask | kWallMask, true, "Glass",
                1.5f},
        RayCase{"ShortOfTheWall", kFromOrigin, kAlongZ, 4.49f, kWallMask, false, nullptr, 0},
        RayCase{"EndingOnTheWall", kFromOrigin, kAlongZ, 4.5f, kWallMask, false, "Wall", 4.5f},
        RayCase{"ALayerWithNothing", kFromOrigin, kAlongZ, 100, LayerMask::Of(3), true, nullptr, 0},
        RayCase{"StartingInsideTheWall", {0.2f, 1.3f, 5.1f}, kAlongZ, 100, kWallMask, true, "Wall", 0},
        RayCase{"TheLengthOfTheDirectionDoesNotMatter",
                kFromOrigin,
                {0, 0, 7},
                100,
                kWallMask,
                false,
                "Wall",
                4.5f},
        RayCase{
            "BackwardsFindsNothing", kFromOrigin, {0, 0, -1}, 100, LayerMask::Everything(), true, nullptr, 0},
        RayCase{"EndlessAcrossManyCells",
                {-10, 1, -10},
                {1, 0, 1},
                INFINITY,
                LayerMask::Of(0),
                true,
                "Corner",
                15 * 1.41421356f - 0.5f},
        RayCase{"GrazingTheTopOfTheBall", {-3, 1.5f, 9}, {1, 0, 0}, 100, kWallMask, true, "Far", 3},
        RayCase{"PassingJustOverTheBall", {-3, 1.501f, 9}, {1, 0, 0}, 100, kWallMask, true, nullptr, 0}),
    test::RowName());

// ---------------------------------------------------------------------------------------------------------
// Overlap boundaries

struct TouchCase {
    const char* label;
    Vector3 surfacePoint, outward;  // a point on the prism's surface and the way out of it from there
};

class TouchingThePrism : public test::PhysicsWorld, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchingThePrism, ATouchingSphereIsFoundAndOneAMillimetreOutIsNot) {
    // A right triangle (0,0), (4,0), (0,3) on x-z, from y 0 to 2; its long side faces (3, 4) / 5.
    GameObject* prism = Object("Prism", {0, 0, 0});
    Prism(prism, {{0, 0}, {4, 0}, {0, 3}}, 2);
    const TouchCase& c = GetParam();
    const float r = 0.5f;
    Vector3 out = c.outward.Normalized();
    EXPECT_EQ(physics.OverlapSphere(c.surfacePoint + out * r, r).size(), 1u);
    EXPECT_TRUE(physics.OverlapSphere(c.surfacePoint + out * (r + 1e-3f), r).empty());
}

INSTANTIATE_TEST_SUITE_P(Physics, TouchingThePrism,
                         ::testing::Values(TouchCase{"LongSide", {2, 1, 1.5f}, {3, 0, 4}},
                                           TouchCase{"ShortSide", {2, 1, 0}, {0, 0, -1}},
                                           TouchCase{"Corner", {4, 1, 0}, {1, 0, -0.2f}},
                                           TouchCase{"Roof", {1, 2, 1}, {0, 1, 0}},
                                           TouchCase{"Floor", {1, 0, 1}, {0, -1, 0}},
                                           TouchCase{"RoofEdge", {2, 2, 1.5f}, {0.6f, 1, 0.8f}},
                                           TouchCase{"BottomCorner", {0, 0, 3}, {-1, -1, 1}}),
                         test::RowName());

// ---------------------------------------------------------------------------------------------------------
// Turned and scaled shapes

class QueryTest : public test::PhysicsWorld {
protected:
    bool Finds(Vector3 p, float radius = 0.01f) { return !physics.OverlapSphere(p, radius).empty(); }
};

TEST_F(QueryTest, AYawedPrismIsWhereItsRotationPutsItAndATiltChangesNothing) {
    // A beam pointing along the object's forward: from its origin out to 6 units, 2 wide at the far end.
    GameObject* lamp = Object("Lamp", {3, 0, 4});
    auto* beam = Prism(lamp, {{0, 0}, {-1, 6}, {1, 6}}, 2);
    beam->SetCenter({0, 0, 1});
    for (Vector3 euler : {Vector3{0, 90, 0}, Vector3{30, 90, 0}}) {
        SCOPED_TRACE(euler.x);
        lamp->transform().SetEulerAngles(euler);
        // Forward is +x after a yaw of 90: the beam runs from x 4 to x 10 along z = 4.
        EXPECT_TRUE(Finds({8, 1, 4}));
        EXPECT_TRUE(Finds({9.9f, 1.9f, 4.9f}));
        EXPECT_FALSE(Finds({3.5f, 1, 4}));
        EXPECT_FALSE(Finds({3, 1, 9}));  // where the unturned beam would be
    }
    lamp->transform().SetEulerAngles({0, 90, 0});
    Vector3 tip = lamp->transform().TransformPoint({0, 1, 6.9f});  // the engine's own idea of "forward"
    EXPECT_TRUE(Finds(tip));
}

TEST_F(QueryTest, ABoxTurnsWithTheFullRotationAndACapsuleStaysUpright) {
    GameObject* plank = Object("Plank", {0, 0, 0});
    plank->transform().SetEulerAngles({0, 45, 0});
    Box(plank, {0.2f, 0.2f, 6});
    EXPECT_TRUE(Finds({2, 0, 2}));
    EXPECT_FALSE(Finds({0, 0, 2.5f}));

    GameObject* post = Object("Post", {10, 0, 0});
    post->transform().SetEulerAngles({90, 0, 0});
    Capsule(post, 0.3f, 4);
    EXPECT_TRUE(Finds({10, 1.9f, 0}));
    EXPECT_FALSE(Finds({10, 0, 1.9f}));
}

struct ScaleCase {
    const char* label;
    int shape;  // 0 sphere, 1 capsule, 2 box, 3 prism; each 1 unit across its base and 1 tall, unscaled
    Vector3 parentScale;
    Vector3 inside, outside;
};

class Scaled : public test::PhysicsWorld, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(Scaled, SizesFollowTheLossyScale) {
    const ScaleCase& c = GetParam();
    GameObject* parent = Object("Parent", {0, 0, 0});
    parent->transform().SetLocalScale(c.parentScale);
    GameObject* g = Object("Shape", {0, 0, 0}, &parent->transform());
    switch (c.shape) {
        case 0:
            Sphere(g, 0.5f);
            break;
        case 1:
            Capsule(g, 0.5f, 1);
            break;
        case 2:
            Box(g, {1, 1, 1});
            break;
        default:
            Prism(g, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 1);
            break;
    }
    EXPECT_FALSE(physics.OverlapSphere(c.inside, 0).empty());
    EXPECT_TRUE(physics.OverlapSphere(c.outside, 0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Scaled,
    ::testing::Values(ScaleCase{"SphereByItsLargestAxis", 0, {1, 3, 1}, {0, 1.45f, 0}, {0, 1.55f, 0}},
                      ScaleCase{"CapsuleWidthByXOrZ", 1, {1, 1, 4}, {1.9f, 0, 0}, {2.1f, 0, 0}},
                      ScaleCase{"CapsuleHeightByY", 1, {1, 6, 1}, {0, 2.9f, 0}, {0, 3.1f, 0}},
                      ScaleCase{"BoxPerAxis", 2, {2, 1, 3}, {0.95f, 0, 1.45f}, {0.95f, 0.55f, 0}},
                      ScaleCase{"PrismOutlineAndHeight", 3, {2, 3, 1}, {0.95f, 2.9f, 0}, {0, 1, 0.55f}}),
    test::RowName());

// ---------------------------------------------------------------------------------------------------------
// The world as it is now

TEST_F(QueryTest, AColliderMovedOrResizedSinceTheLastStepIsFoundWhereItIsNow) {
    GameObject* rig = Object("Rig", {0, 0, 0});
    GameObject* g = Object("Ball", {0, 0, 0}, &rig->transform());
    auto* ball = Sphere(g, 0.5f);
    world.Frame();
    g->transform().SetPosition({20, 0, 0});  // into cells it was never in
    EXPECT_TRUE(Finds({20, 0, 0}));
    EXPECT_FALSE(Finds({0, 0, 0}));
    rig->transform().SetPosition({0, 0, 20});  // moving the parent moves the ball
    EXPECT_TRUE(Finds({20, 0, 20}));
    ball->SetRadius(3);
    EXPECT_TRUE(Finds({22.9f, 0, 20}));
    g->transform().SetParent(nullptr);  // re-parented, keeping its place
    rig->transform().SetPosition({0, 0, -50});
    EXPECT_TRUE(Finds({20, 0, 20}));
}

// Queries re-read only what changed, so each kind of change must still show: a transform two levels up,
// each kind of field edit, a points list edited in place, and colliders whose neighbours in the service's
// lists were switched off.
TEST_F(QueryTest, EditsAreSeenWhateverChangedAndWhateverWasSwitchedOffBefore) {
    GameObject* top = Object("Top", {0, 0, 0});
    GameObject* mid = Object("Mid", {0, 0, 0}, &top->transform());
    GameObject* deep = Object("Deep", {0, 0, 0}, &mid->transform());
    auto* ball = Sphere(deep, 0.5f);
    auto* a = Sphere(Object("A", {-40, 0, 0}), 0.5f);
    auto* box = Box(Object("Box", {40, 0, 0}), {1, 1, 1});
    auto* beam = Prism(Object("Beam", {0, 0, 40}), {{0, 0}, {1, 0}, {0, 1}}, 1);
    auto* c = Sphere(Object("C", {0, 0, -40}), 0.5f);
    world.Frame();
    top->transform().SetLocalScale(2);  // the grandparent grows: the ball is 1 wide now
    EXPECT_TRUE(Finds({0.9f, 0, 0}));
    a->SetEnabled(false);  // its place in the service's lists is taken by another
    c->SetEnabled(false);
    ball->SetCenter({0, 0, 5});  // in the ball's own space: 10 units out at scale 2
    EXPECT_TRUE(Finds({0, 0, 10}));
    EXPECT_FALSE(Finds({0, 0, 0}));
    box->SetSize({1, 1, 7});
    EXPECT_TRUE(Finds({40, 0, 3.4f}));
    auto outline = beam->points();
    outline[1] = {3, 0};  // one corner moves
    beam->SetPoints(outline);
    EXPECT_TRUE(Finds({2.5f, 0.5f, 40.05f}));
    beam->SetTrigger(true);
    EXPECT_TRUE(physics.OverlapSphere({0.1f, 0.5f, 40.1f}, 0.01f, LayerMask::Everything(), false).empty());
    c->SetEnabled(true);
    c->SetRadius(2);
    EXPECT_TRUE(Finds({0, 0, -38.1f}));
    EXPECT_EQ(physics.colliderCount(), 4u);
}

TEST_F(QueryTest, HiddenDisabledOrRelayeredCollidersAreFoundOnlyWhereTheyNowBelong) {
    GameObject* g = Object("Ball", {0, 0, 0});
    auto* ball = Sphere(g, 1);
    g->SetActive(false);
    EXPECT_FALSE(Finds({0, 0, 0}));
    g->SetActive(true);
    ball->SetEnabled(false);
    EXPECT_FALSE(Finds({0, 0, 0}));
    EXPECT_EQ(physics.colliderCount(), 0u);
    ball->SetEnabled(true);
    g->SetLayer(kWall);
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, 0.1f, LayerMask::Of(0)).empty());
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f, LayerMask::Of(kWall)).size(), 1u);
    EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 1}, 10, LayerMask::Of(0)));
}

TEST_F(QueryTest, ResultsComeInRegistrationOrderWhicheverCellsTheyLieIn) {
    // Spread over many cells and created in an order unrelated to where they are.
    const float xs[] = {7, -3, 0, 5, -6};
    for (int i = 0; i < 5; ++i) Box(Object("B" + std::to_string(i), {xs[i], 0, xs[i] * 0.5f}), {1, 1, 1});
    std::vector<std::string> expected = {"B0", "B1", "B2", "B3", "B4"};
    EXPECT_EQ(Names(physics.OverlapSphere({0, 0, 0}, 12)), expected);
    // Re-enabling registers again: the collider goes to the end.
    auto* b1 = world.engine.Find("B1")->GetComponent<Collider>();
    b1->SetEnabled(false);
    b1->SetEnabled(true);
    expected = {"B0", "B2", "B3", "B4", "B1"};
    EXPECT_EQ(Names(physics.OverlapSphere({0, 0, 0}, 12)), expected);
    physics.SetCellSize(0.5f);
    EXPECT_EQ(Names(physics.OverlapSphere({0, 0, 0}, 12)), expected);
    EXPECT_EQ(Names(physics.OverlapSphere({0, 0, 0}, 12, LayerMask::Everything(), false)), expected);
}

TEST_F(QueryTest, ARayPicksTheEarlierRegisteredOfTwoEqualHits) {
    GameObject* a = Object("A", {0, 0, 5});
    GameObject* b = Object("B", {0, 0, 5});
    Box(b, {1, 1, 1});
    Box(a, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 10, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "B");
}

TEST_F(QueryTest, ARayGrazingABallFromTheNextCellStillTouchesIt) {
    // The ball ends just short of the cell edge at x = 2; the ray runs just past it, in the next cell,
    // closer to the ball than the touch distance.
    Sphere(Object("Ball", {1.499995f, 0, 0}), 0.5f);
    ASSERT_FLOAT_EQ(physics.cellSize(), 2);
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({2.000003f, 0, -5}, {0, 0, 1}, 10, LayerMask::Everything(), &hit));
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
    EXPECT_FALSE(physics.Raycast({2.0001f, 0, -5}, {0, 0, 1}, 10));
}

TEST_F(QueryTest, WithoutAutoSyncQueriesSeeTheLastSyncUntilTheNextStep) {
    GameObject* g = Object("Ball", {0, 0, 0});
    Sphere(g, 0.5f);
    physics.autoSyncTransforms = false;
    g->transform().SetPosition({10, 0, 0});
    EXPECT_TRUE(Finds({0, 0, 0}));
    physics.SyncTransforms();
    EXPECT_TRUE(Finds({10, 0, 0}));
    g->transform().SetPosition({20, 0, 0});
    world.Frame();
    EXPECT_TRUE(Finds({20, 0, 0}));
}

// ---------------------------------------------------------------------------------------------------------
// Bad input

TEST_F(QueryTest, BadQueriesLogAnErrorAndFindNothing) {
    Sphere(Object("Ball", {0, 0, 0}), 1);
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 0}, -1).empty());
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Physics.OverlapSphere"));
    EXPECT_TRUE(physics.OverlapSphere({NAN, 0, 0}, 1).empty());
    EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 0}, 10));
    EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 1}, NAN));
    EXPECT_EQ(world.log().Count(LogLevel::Error, "Physics.Raycast"), 2u);
    EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 1}, -1));  // a negative length is simply no ray
    physics.SetCellSize(0);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Physics.SetCellSize"));
    EXPECT_FLOAT_EQ(physics.cellSize(), 2);
}

TEST_F(QueryTest, APrismWithoutAnAreaIsIgnoredWithAnErrorNamingItsObject) {
    GameObject* g = Object("Beam", {0, 0, 0});
    auto* beam = Prism(g, {{0, 0}, {1, 1}, {2, 2}}, 1);  // all on one line
    world.Frame();
    EXPECT_TRUE(world.Logged(LogLevel::Error, "PrismCollider on 'Beam' has no volume"));
    EXPECT_FALSE(Finds({1, 0.5f, 1}));
    world.Frames(3);
    EXPECT_EQ(world.log().Count(LogLevel::Error, "'Beam'"), 1u) << "once, and not for the empty new collider";
    beam->SetPoints({{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}});  // a notch: the hull is used
    EXPECT_TRUE(Finds({1, 0.5f, 1}));
    EXPECT_TRUE(Finds({1.8f, 0.5f, 1}));  // in the notch, inside the hull
    world.Frame();
    EXPECT_TRUE(
        world.Logged(LogLevel::Warning, "PrismCollider on 'Beam': its points do not outline a convex"));
}

// ---------------------------------------------------------------------------------------------------------
// Debug drawing

class DrawRecorder : public PhysicsDebugDraw {
public:
    std::vector<std::string> calls;
    void DrawSphere(Vector3, float r, Color) override { calls.push_back("sphere " + std::to_string(r)); }
    void DrawCapsule(Vector3 bottom, Vector3 top, float, Color) override {
        calls.push_back("capsule " + std::to_string(top.y - bottom.y));
    }
    void DrawBox(Vector3, Quaternion, Vector3 half, Color) override {
        calls.push_back("box " + std::to_string(half.x));
    }
    void DrawPrism(const std::vector<Vector3>& bottom, float height, Color) override {
        calls.push_back("prism " + std::to_string(bottom.size()) + " " + std::to_string(height));
    }
    void DrawLine(Vector3 from, Vector3 to, Color) override {
        calls.push_back("line " + std::to_string((to - from).Magnitude()));
    }
};

TEST_F(QueryTest, TheDebugViewSeesEveryColliderEachFrameAndEachQuery) {
    Sphere(Object("S", {0, 0, 0}), 0.5f);
    Capsule(Object("C", {3, 0, 0}), 0.5f, 3);
    Box(Object("B", {6, 0, 0}), {2, 2, 2});
    Prism(Object("P", {9, 0, 0}), {{0, 0}, {1, 0}, {0, 1}}, 2);
    DrawRecorder draw;
    physics.SetDebugDraw(&draw);
    world.Frame();
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"sphere 0.500000", "capsule 2.000000", "box 1.000000",
                                                    "prism 3 2.000000"}));
    draw.calls.clear();
    physics.Raycast({0, 0, -5}, {0, 0, 1}, 100);
    physics.OverlapSphere({0, 0, 0}, 2);
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"line 4.500000", "sphere 2.000000"}));
    physics.SetDebugDraw(nullptr);
    draw.calls.clear();
    world.Frame();
    EXPECT_TRUE(draw.calls.empty());
}

}  // namespace
}  // namespace nb
