// What a local light reaches and where it shows, the quality levels and their automatic choice, and the
// window's pictures with the lights culled and the 3D picture scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/render/matrix.h"
#include "frontend/render/quality.h"
#include "frontend/render/scene_renderer.h"
#include "platform/settings.h"
#include "window_world.h"

namespace nb::test {
namespace {

// A spot at the origin pointing along +z with a 50° cone and a range of 7.5 (the lamp's), and a point light.
fe::LocalLight Spot() {
    fe::LocalLight l;
    l.spot = true;
    l.forward = {0, 0, 1};
    l.right = {1, 0, 0};
    l.up = {0, 1, 0};
    l.range = 7.5f;
    l.tanHalf = std::tan(25 * kDeg2Rad);
    return l;
}

fe::LocalLight PointAt(Vector3 at, float range) {
    fe::LocalLight l;
    l.position = at;
    l.forward = {0, 0, 1};
    l.right = {1, 0, 0};
    l.up = {0, 1, 0};
    l.range = range;
    return l;
}

struct ReachCase {
    const char* name;
    fe::LocalLight light;
    Vector3 center;
    float radius;
    bool reached;
};

void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.name;
}

class LightReachTest : public ::testing::TestWithParam<ReachCase> {};

TEST_P(LightReachTest, ALightReachesWhatItCanLight) {
    const ReachCase& c = GetParam();
    EXPECT_EQ(fe::Reaches(c.light, c.center, c.radius), c.reached) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LightReachTest,
    ::testing::Values(ReachCase{"SpotAhead", Spot(), {0, 0, 4}, 0.5f, true},
                      ReachCase{"SpotBehind", Spot(), {0, 0, -3}, 0.5f, false},
                      ReachCase{"SpotBesideOutsideTheWedge", Spot(), {4, 0, 2}, 0.5f, false},
                      // Its centre is outside the wedge, its side inside.
                      ReachCase{"SpotStraddlingTheWedgesEdge", Spot(), {2.6f, 0, 4}, 0.8f, true},
                      ReachCase{"SpotBeyondItsRange", Spot(), {0, 0, 8.5f}, 0.5f, false},
                      ReachCase{"SpotBeyondItsRangeButLargeEnough", Spot(), {0, 0, 8.5f}, 1.5f, true},
                      // The ground under everything: its centre behind the light, itself everywhere.
                      ReachCase{"SpotOnAGroundAroundIt", Spot(), {0, -1, -10}, 60, true},
                      ReachCase{"PointWithinRange", PointAt({5, 0, 5}, 3.4f), {6, 0, 6}, 0.3f, true},
                      ReachCase{"PointOutOfRange", PointAt({5, 0, 5}, 3.4f), {9, 0, 9}, 0.3f, false}),
    [](const ::testing::TestParamInfo<ReachCase>& p) { return p.param.name; });

// A camera 20 units above the origin looking straight down, as the level's.
fe::Mat4 TopDown() {
    return fe::Perspective(60, 0.5625f, 0.3f, 100) *
           fe::ViewMatrix({0, 20, 0}, Quaternion::LookRotation({0, -1, 0}, {0, 0, 1}));
}

TEST(LightScreenRectTest, ARectangleCoversTheLightsReachOnScreenAndNothingOffIt) {
    const fe::Mat4 vp = TopDown();
    const int w = 720, h = 1280;
    int rect[4] = {};
    // A small light in the middle: a rectangle around the middle, well inside the screen.
    ASSERT_TRUE(fe::ScreenRectOf(PointAt({0, 0, 0}, 2), vp, w, h, rect));
    EXPECT_LT(rect[0], w / 2);
    EXPECT_GT(rect[0] + rect[2], w / 2);
    EXPECT_LT(rect[1], h / 2);
    EXPECT_GT(rect[1] + rect[3], h / 2);
    EXPECT_GT(rect[0], 0);
    EXPECT_LT(rect[2], w / 2);
    // Every point of the ground the light reaches projects inside its rectangle.
    for (fe::LocalLight l : {PointAt({3, 0, -4}, 3.4f), Spot()}) {
        ASSERT_TRUE(fe::ScreenRectOf(l, vp, w, h, rect));
        for (float x = -8; x <= 8; x += 0.25f)
            for (float z = -8; z <= 8; z += 0.25f) {
                Vector3 p{x, -1, z};
                Vector3 d = p - l.position;
                bool lit = d.Magnitude() < l.range &&
                           (!l.spot || (d.z > 0 && std::fabs(d.x) < l.tanHalf * d.z));
                if (!lit) continue;
                auto c = vp.Project(p);
                float px = (c[0] / c[3] * 0.5f + 0.5f) * w, py = (c[1] / c[3] * 0.5f + 0.5f) * h;
                if (px < 0 || px >= w || py < 0 || py >= h) continue;
                EXPECT_TRUE(px >= rect[0] && px <= rect[0] + rect[2] && py >= rect[1] && py <= rect[1] + rect[3])
                    << (l.spot ? "spot" : "point") << ": lit ground at (" << x << ", " << z << ") shows at (" << px
                    << ", " << py << "), outside its rectangle";
            }
    }
    // Far off to the side: nothing on screen.
    EXPECT_FALSE(fe::ScreenRectOf(PointAt({60, 0, 0}, 3), vp, w, h, rect));
    // Reaching above the camera: it may cover anything, so the whole screen.
    ASSERT_TRUE(fe::ScreenRectOf(PointAt({0, 18, 0}, 5), vp, w, h, rect));
    EXPECT_EQ(rect[2], w);
    EXPECT_EQ(rect[3], h);
}

TEST(QualityTest, NamesAndScales) {
    for (fe::Quality q : {fe::Quality::Low, fe::Quality::Medium, fe::Quality::High})
        EXPECT_EQ(fe::QualityNamed(fe::QualityName(q)), q);
    EXPECT_EQ(fe::QualityNamed("ultra"), std::nullopt);
    EXPECT_EQ(fe::QualityNamed("High"), std::nullopt);
    EXPECT_EQ(fe::QualityNamed(""), std::nullopt);
    EXPECT_LT(fe::RenderScaleOf(fe::Quality::Low), fe::RenderScaleOf(fe::Quality::Medium));
    EXPECT_LT(fe::RenderScaleOf(fe::Quality::Medium), fe::RenderScaleOf(fe::Quality::High));
    EXPECT_EQ(fe::RenderScaleOf(fe::Quality::High), 1);
}

struct ChooserCase {
    const char* name;
    // Draw times (ms) by the quality drawn at: the chooser sees what its current level costs.
    double high, medium, low;
    fe::Quality chosen;
};

void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.name;
}

class QualityChooserTest : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(QualityChooserTest, SettlesOnTheBestLevelThatDrawsInTime) {
    const ChooserCase& c = GetParam();
    fe::QualityChooser chooser;
    int frames = 0;
    for (; frames < 1000 && !chooser.settled(); ++frames) {
        double ms = chooser.quality() == fe::Quality::High     ? c.high
                    : chooser.quality() == fe::Quality::Medium ? c.medium
                                                               : c.low;
        // A stall every tenth frame: the median does not follow it.
        if (frames % 10 == 0) ms = 80;
        chooser.Add(ms);
    }
    ASSERT_TRUE(chooser.settled()) << c.name;
    EXPECT_EQ(chooser.quality(), c.chosen) << c.name << ": chose " << fe::QualityName(chooser.quality());
    // Settled, it stays whatever comes.
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(chooser.Add(100));
    EXPECT_EQ(chooser.quality(), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Cases, QualityChooserTest,
                         ::testing::Values(ChooserCase{"FastStaysHigh", 6, 4, 2, fe::Quality::High},
                                           ChooserCase{"SlowHighGoesMedium", 17, 10, 6, fe::Quality::Medium},
                                           ChooserCase{"SlowEverywhereEndsLow", 40, 30, 20, fe::Quality::Low},
                                           ChooserCase{"JustInBudgetStaysHigh", 11.9, 8, 5, fe::Quality::High}),
                         [](const ::testing::TestParamInfo<ChooserCase>& p) { return p.param.name; });

// A point light placed in the level at a world point.
Light& AddPointLight(Engine& e, Vector3 at, float range, float intensity) {
    GameObject* g = e.CreateObject("TestLight");
    g->transform().SetPosition(at);
    auto* l = g->AddComponent<Light>();
    l->lightType = LightType::Point;
    l->range = range;
    l->intensity = intensity;
    l->color = Color(1, 0.8f, 0.5f, 1);
    return *l;
}

Vector3 Ahead(Player& p, float d) {
    return p.transform().position() + p.transform().forward() * d + Vector3{0, -1, 0};
}

// Culled, each model is shaded by the lights that reach it, and the ground in pieces by the lights whose
// rectangles cover each; the picture must be the one every light shading everything draws, whichever models
// and lights stand where.
TEST(WindowLights, CulledLightsDrawTheSamePictureAsEveryLightShadingEverything) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Player& p = *w.run->player();
    // Enemies in the beam and lamps around it: one beside the player, one at the screen's edge, one whose
    // reach is mostly off screen.
    w.PlaceEnemy(Ahead(p, 3));
    w.PlaceEnemy(Ahead(p, 5) + p.transform().right() * 1.5f);
    AddPointLight(w.engine(), Ahead(p, -2) + p.transform().right() * 2 + Vector3{0, 1.5f, 0}, 4, 1.5f);
    AddPointLight(w.engine(), Ahead(p, 6) + p.transform().right() * -5 + Vector3{0, 1.5f, 0}, 3, 2);
    AddPointLight(w.engine(), Ahead(p, 1) + p.transform().right() * 14 + Vector3{0, 1.5f, 0}, 5, 2);
    w.Frames(240);
    fe::SceneRenderer& scene = w.window->renderer().scene();
    ASSERT_TRUE(scene.lightCulling());
    auto culled = w.Capture();
    const int passes = w.window->renderer().stats().lightDraws;
    scene.SetLightCulling(false);
    auto all = w.Capture();
    scene.SetLightCulling(true);
    EXPECT_GT(passes, 0) << "no model was drawn with its own lights";
    ASSERT_EQ(culled.rgba.size(), all.rgba.size());
    long off = 0;
    int worst = 0;
    int x0 = all.width, y0 = all.height, x1 = -1, y1 = -1;
    for (std::size_t i = 0; i < all.rgba.size(); ++i) {
        int d = std::abs(static_cast<int>(culled.rgba[i]) - static_cast<int>(all.rgba[i]));
        worst = std::max(worst, d);
        if (d > 1) {
            ++off;
            int x = static_cast<int>(i / 4) % all.width, y = static_cast<int>(i / 4) / all.width;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    std::printf("culled against every light: worst channel difference %d, %ld values over 1\n", worst, off);
    if (off) std::printf("differing pixels within (%d, %d)-(%d, %d) from the top left\n", x0, y0, x1, y1);
    // A light left out where it cannot reach adds nothing there: at most a rounding step apart.
    EXPECT_EQ(off, 0) << off << " channel values differ by more than 1 (the worst by " << worst << ")";
}

// The quality as the stored setting gives it: the 3D picture at its share of the window, stretched under the
// full-size interface; an unknown name is said in the log and the window measures to choose.
struct StoredQuality {
    const char* name;
    const char* stored;
    int expectedWidth;  // of the 3D picture, at 720 wide; 0: the window is still choosing
};

void PrintTo(const StoredQuality& c, std::ostream* os) {
    *os << c.name;
}

class WindowQualityTest : public ::testing::TestWithParam<StoredQuality> {};

TEST_P(WindowQualityTest, TheStoredQualitySizesThe3DPicture) {
    const StoredQuality& c = GetParam();
    WindowWorld w(720, 1280, [&](Engine& e) { e.settings().SetString(fe::kQualitySetting, c.stored); }, {},
                  GameInputActions(), "");
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(10);
    Player& p = *w.run->player();
    auto pic = w.Capture();
    const fe::FrameStats& s = w.window->renderer().stats();
    if (c.expectedWidth == 0) {
        EXPECT_EQ(w.engine().log().Count(LogLevel::Warning, "graphics quality 'ultra' (Graphics.Quality)"), 1u);
        // Chosen from the first frames, and said so.
        EXPECT_GE(w.engine().log().Count(LogLevel::Info, "graphics quality: "), 1u);
        return;
    }
    EXPECT_FALSE(w.window->choosingQuality());
    EXPECT_EQ(s.sceneWidth, c.expectedWidth);
    EXPECT_EQ(s.sceneHeight, c.expectedWidth * 1280 / 720);
    EXPECT_EQ(pic.width, 720) << "the window's own picture stays full size";
    // The scaled picture is still the scene: the beam lit against the dark behind the player.
    double lit = 0, dark = 0;
    for (float d : {2.5f, 3.5f, 4.5f}) {
        Vector2 in = w.PixelOf(Ahead(p, d)), out = w.PixelOf(Ahead(p, -d));
        lit += pic.Brightness(static_cast<int>(in.x), static_cast<int>(in.y), 6);
        dark += pic.Brightness(static_cast<int>(out.x), static_cast<int>(out.y), 6);
    }
    EXPECT_GT(lit, 30 * 3) << c.name;
    EXPECT_GT(lit, 4 * (dark + 3)) << c.name << ": lit " << lit << ", dark " << dark;
}

INSTANTIATE_TEST_SUITE_P(WindowQuality, WindowQualityTest,
                         ::testing::Values(StoredQuality{"High", "high", 720}, StoredQuality{"Medium", "medium", 540},
                                           StoredQuality{"Low", "low", 360}, StoredQuality{"Unknown", "ultra", 0}),
                         [](const ::testing::TestParamInfo<StoredQuality>& p) { return p.param.name; });

}  // namespace
}  // namespace nb::test
