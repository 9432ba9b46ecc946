// The front end's pure parts, without a GL context: image fills and nine-slices, the soft mask's placement,
// the layout size of a window, enemy poses, binding lists, UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "frontend/game_window.h"
#include "frontend/input/bindings.h"
#include "frontend/render/meshes.h"
#include "frontend/render/pose.h"
#include "frontend/ui/soft_mask.h"
#include "frontend/ui/text.h"
#include "frontend/ui/ui_geometry.h"
#include "player/input_actions.h"
#include "window_world.h"

namespace nb::fe {
namespace {

// The area the triangles cover (they never overlap).
float Area(const std::vector<UiVertex>& v) {
    float a = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        Vector2 p = v[i].position, q = v[i + 1].position, r = v[i + 2].position;
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

bool Inside(const std::vector<UiVertex>& v, Rect r) {
    for (const UiVertex& u : v)
        if (u.position.x < r.xMin() - 1e-3f || u.position.x > r.xMax() + 1e-3f ||
            u.position.y < r.yMin() - 1e-3f || u.position.y > r.yMax() + 1e-3f)
            return false;
    return true;
}

TEST(ImageFill, EveryMethodShowsItsShareOfTheRectangle) {
    const Rect r{10, 20, 200, 100};
    struct Case {
        FillMethod method;
        int origin;
        float amount;
    };
    for (Case c : {Case{FillMethod::Horizontal, 0, 0.3f}, Case{FillMethod::Horizontal, 1, 0.7f},
                   Case{FillMethod::Vertical, 0, 0.5f}, Case{FillMethod::Vertical, 1, 0.25f},
                   Case{FillMethod::Radial360, 0, 0.6f}, Case{FillMethod::Radial360, 2, 0.1f},
                   Case{FillMethod::Radial180, 0, 0.5f}, Case{FillMethod::Radial90, 3, 1.0f},
                   Case{FillMethod::Radial360, 1, 1.0f}, Case{FillMethod::Horizontal, 0, 0}}) {
        std::vector<UiVertex> v;
        AddFilled(v, r, c.method, c.origin, c.amount);
        // Radial shares are of the angle, not the area, except at the whole and the exact halves and
        // quarters.
        bool areaIsShare = c.method == FillMethod::Horizontal || c.method == FillMethod::Vertical ||
                           c.amount == 1 || c.amount == 0 ||
                           (c.method == FillMethod::Radial180 && c.amount == 0.5f);
        if (areaIsShare) {
            EXPECT_NEAR(Area(v), r.width * r.height * c.amount, 1) << static_cast<int>(c.method);
        }
        EXPECT_TRUE(Inside(v, r)) << static_cast<int>(c.method);
    }
}

TEST(ImageFill, HorizontalFillGrowsFromItsOriginAndShowsThatPartOfTheSprite) {
    std::vector<UiVertex> left, right;
    AddFilled(left, {0, 0, 100, 10}, FillMethod::Horizontal, 0, 0.25f);
    AddFilled(right, {0, 0, 100, 10}, FillMethod::Horizontal, 1, 0.25f);
    float maxLeft = 0, minRight = 100, maxU = 0, minU = 1;
    for (auto& v : left) maxLeft = std::max(maxLeft, v.position.x), maxU = std::max(maxU, v.uv.x);
    for (auto& v : right) minRight = std::min(minRight, v.position.x), minU = std::min(minU, v.uv.x);
    EXPECT_FLOAT_EQ(maxLeft, 25);
    EXPECT_FLOAT_EQ(maxU, 0.25f);  // the sprite is cut, not squeezed
    EXPECT_FLOAT_EQ(minRight, 75);
    EXPECT_FLOAT_EQ(minU, 0.75f);
}

TEST(ImageFill, RadialFillSweepsClockwiseFromItsOrigin) {
    // A quarter of a Radial360 from the top covers the upper-right quarter only.
    std::vector<UiVertex> v;
    AddFilled(v, {0, 0, 100, 100}, FillMethod::Radial360, 2, 0.25f);
    EXPECT_NEAR(Area(v), 2500, 1);
    for (auto& u : v) {
        EXPECT_GE(u.position.x, 50 - 1e-3);
        EXPECT_GE(u.position.y, 50 - 1e-3);
    }
}

TEST(NineSlice, CornersKeepTheirSizeAndShrinkOnlyWhenTheyMust) {
    const float border[4] = {10, 20, 30, 40}, uv[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<UiVertex> v;
    AddSliced(v, {0, 0, 200, 100}, border, uv);
    EXPECT_EQ(v.size(), 9u * 6);
    EXPECT_NEAR(Area(v), 200 * 100, 1e-2);
    // The lower-left corner cell is 10 × 20 and shows the sprite's lower-left 0.1 × 0.2.
    bool found = false;
    for (std::size_t i = 0; i < v.size(); i += 6) {
        float maxX = 0, maxY = 0, maxU = 0, maxV = 0;
        for (int k = 0; k < 6; ++k) {
            maxX = std::max(maxX, v[i + k].position.x), maxY = std::max(maxY, v[i + k].position.y);
            maxU = std::max(maxU, v[i + k].uv.x), maxV = std::max(maxV, v[i + k].uv.y);
        }
        if (maxX == 10 && maxY == 20) found = maxU == 0.1f && maxV == 0.2f;
    }
    EXPECT_TRUE(found);
    // Too small for its borders: the corners shrink evenly and nothing overlaps or spills out.
    std::vector<UiVertex> small;
    AddSliced(small, {0, 0, 20, 30}, border, uv);
    EXPECT_NEAR(Area(small), 20 * 30, 1e-2);
    EXPECT_TRUE(Inside(small, {0, 0, 20, 30}));
}

TEST(SoftMaskMap, APerspectiveQuadMapsBackToTheMasksCorners) {
    struct Case {
        std::array<Vector2, 4> quad;
    };
    for (Case c :
         {Case{{Vector2{0, 0}, {100, 0}, {100, 50}, {0, 50}}},            // the mask's own rectangle
          Case{{Vector2{300, 400}, {500, 420}, {460, 700}, {320, 650}}},  // a plane seen in perspective
          Case{{Vector2{0, 0}, {0, 100}, {100, 100}, {100, 0}}}}) {       // turned a quarter
        auto map = PixelToMaskMap(c.quad);
        ASSERT_TRUE(map);
        const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            auto got = ApplyMap(*map, c.quad[i]);
            ASSERT_TRUE(got);
            EXPECT_NEAR(got->x, uv[i].x, 1e-4);
            EXPECT_NEAR(got->y, uv[i].y, 1e-4);
        }
        Vector2 centre{(c.quad[0].x + c.quad[2].x) / 2, (c.quad[0].y + c.quad[2].y) / 2};
        EXPECT_TRUE(ApplyMap(*map, centre));
    }
    // Three corners on a line: no map.
    EXPECT_FALSE(PixelToMaskMap({Vector2{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(WindowLayout, TheInterfaceKeepsTheReferenceSizeOnTheNarrowSide) {
    struct Case {
        int pw, ph, lw, lh;
    };
    for (Case c : {Case{720, 1280, 720, 1280}, Case{1440, 2560, 720, 1280}, Case{1600, 900, 2276, 1280},
                   Case{720, 2000, 720, 2000}, Case{1, 1, 1280, 1280}, Case{0, 0, 1280, 1280}}) {
        int lw = 0, lh = 0;
        LayoutSize(c.pw, c.ph, lw, lh);
        EXPECT_EQ(lw, c.lw) << c.pw << "x" << c.ph;
        EXPECT_EQ(lh, c.lh) << c.pw << "x" << c.ph;
    }
    int w = 0, h = 0;
    FitPortrait(1920, 1080, w, h);
    EXPECT_EQ(h, 918);
    EXPECT_NEAR(static_cast<float>(w) / static_cast<float>(h), 9.0f / 16, 0.01f);
    FitPortrait(600, 2000, w, h);  // a tall narrow display: the width decides
    EXPECT_LE(w, 510);
}

// Every state an enemy's controller plays has a pose of its own: a zombie never slides across the ground
// standing stiff.
TEST(EnemyPose, EveryStateOfEveryEnemyIsPosed) {
    for (const char* kind : {"Walker", "Runner", "Crawler", "Brute"}) {
        std::ifstream in(std::string(NB_TEST_ASSETS_DIR) + "/resources/Animation/" + kind + ".json");
        ASSERT_TRUE(in) << kind;
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        const std::regex state(R"re(\{"name": "([A-Za-z_]+)", "length")re");
        int states = 0;
        for (std::sregex_iterator it(body.begin(), body.end(), state), end; it != end; ++it, ++states) {
            const std::string name = (*it)[1];
            EXPECT_TRUE(PoseOf(name, 0.3f, true).posed) << kind << " state " << name << " has no pose";
        }
        EXPECT_GT(states, 0) << kind << ": no states read";
    }
}

// The four kinds move their own way: read from above, the runner leans far forward, the crawler stays low
// and level pulling with its arms, the brute walks upright with a wide roll and a stamp at each footfall.
struct GaitCase {
    const char* name;
    const char* state;
    float weight;
    float minLean, maxLean;  // forward pitch at mid-step, degrees
    float minRoll;           // the widest roll over a cycle, degrees
    float minArm;            // the widest arm swing over a cycle, degrees
    bool dipsAtFootfall;     // the body drops below its standing height when a foot lands
};

void PrintTo(const GaitCase& c, std::ostream* os) {
    *os << c.name;
}

class GaitTest : public ::testing::TestWithParam<GaitCase> {};

// The pitch of a pose's rotation about x: forward positive.
float Lean(const Pose& p) {
    Vector3 up = p.rotation * Vector3{0, 1, 0};
    return std::atan2(up.z, up.y) / kDeg2Rad;
}

TEST_P(GaitTest, EachKindMovesItsOwnWay) {
    const GaitCase c = GetParam();
    float lean = Lean(PoseOf(c.state, 0.25f, true, c.weight));
    EXPECT_GE(lean, c.minLean);
    EXPECT_LE(lean, c.maxLean);
    float roll = 0, arm = 0, lowest = 1;
    for (int i = 0; i < 40; ++i) {
        Pose p = PoseOf(c.state, static_cast<float>(i) / 40, true, c.weight);
        Vector3 up = p.rotation * Vector3{0, 1, 0};
        roll = std::max(roll, std::fabs(std::atan2(up.x, up.y)) / kDeg2Rad);
        arm = std::max(arm, Quaternion::Angle(p.arm, Quaternion::Identity()));
        lowest = std::min(lowest, p.offset.y);
    }
    EXPECT_GE(roll, c.minRoll);
    EXPECT_GE(arm, c.minArm);
    EXPECT_EQ(lowest < -0.02f, c.dipsAtFootfall) << "lowest " << lowest;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GaitTest,
    ::testing::Values(GaitCase{"Walker", "Walk_a", 0, 5, 12, 4, 10, false},
                      GaitCase{"Runner", "Aggresive_run", 0, 18, 30, 3, 30, false},
                      GaitCase{"Crawler", "Walk_crawl", 0, -6, 3, 4, 30, false},
                      GaitCase{"Brute", "Walk_b", 1, 0, 6, 11, 5, true}),
    [](const ::testing::TestParamInfo<GaitCase>& param) { return param.param.name; });

TEST(EnemyPose, RisingStartsUnderTheGroundAndEndsStanding) {
    Pose start = PoseOf("Wake_forward", 0, false), end = PoseOf("Wake_forward", 1, false);
    EXPECT_LT(start.offset.y, -1.0f);
    EXPECT_NEAR(end.offset.y, 0, 1e-4);
    EXPECT_LT(Quaternion::Angle(end.rotation, Quaternion::Identity()), 1.0f);
    // Death ends lying down, one way or the other.
    float forward = Quaternion::Angle(PoseOf("Death_a", 1, false).rotation, Quaternion::Identity());
    float back = Quaternion::Angle(PoseOf("Fell_back", 0.5f, false).rotation, Quaternion::Identity());
    EXPECT_GT(forward, 80);
    EXPECT_GT(back, 80);
    // An attack lunges forward at mid-loop and is back where it began at the loop's end.
    EXPECT_GT(PoseOf("Attack_a", 2.5f, true).offset.z, 0.3f);
    EXPECT_NEAR(PoseOf("Attack_a", 3.0f, true).offset.z, 0, 1e-4);
    // A state without a pose leaves the model as placed, and a broken time does not lose it.
    EXPECT_FALSE(PoseOf("Hidden", 0.5f, true).posed);
    Pose broken = PoseOf("Walk_a", std::numeric_limits<float>::infinity(), true);
    EXPECT_TRUE(std::isfinite(broken.offset.y));
    // A cross-fade goes smoothly from one pose to the other.
    Pose mid = Blend(start, end, 0.5f);
    EXPECT_NEAR(mid.offset.y, (start.offset.y + end.offset.y) / 2, 1e-4);
}

TEST(Bindings, InputNamesParseAsSdlNamesThemAndListsSplitAtCommas) {
    EXPECT_EQ(SplitBinding(" Left, A ,,Pad:dpleft"), (std::vector<std::string>{"Left", "A", "Pad:dpleft"}));
    EXPECT_TRUE(SplitBinding("").empty());
    struct Case {
        const char* name;
        InputId::Kind kind;
        int direction;
    };
    for (Case c :
         {Case{"Space", InputId::Kind::Key, 0}, Case{"Keypad Enter", InputId::Kind::Key, 0},
          Case{"Pad:a", InputId::Kind::PadButton, 0}, Case{"Pad:leftshoulder", InputId::Kind::PadButton, 0},
          Case{"Pad:leftx-", InputId::Kind::PadAxis, -1}, Case{"Pad:lefty+", InputId::Kind::PadAxis, 1},
          Case{"Pad:nosuchbutton", InputId::Kind::None, 0}, Case{"NoSuchKey", InputId::Kind::None, 0},
          Case{"Pad:", InputId::Kind::None, 0}}) {
        InputId id = ParseInput(c.name);
        EXPECT_EQ(id.kind, c.kind) << c.name;
        EXPECT_EQ(id.direction, c.direction) << c.name;
    }
    // Every default binding of the game's table names only real inputs.
    for (const Action& a : GameInputActions())
        for (const auto& n : SplitBinding(a.defaults))
            EXPECT_NE(ParseInput(n).kind, InputId::Kind::None) << a.name << ": " << n;
}

TEST(Utf8, DecodesWhatTheWorksheetHoldsAndMarksBrokenBytes) {
    EXPECT_EQ(DecodeUtf8("Aé"), (std::vector<uint32_t>{'A', 0xE9}));
    EXPECT_EQ(DecodeUtf8("Жё"), (std::vector<uint32_t>{0x416, 0x451}));
    EXPECT_EQ(DecodeUtf8("\xF0\x9F\x94\xA6"), (std::vector<uint32_t>{0x1F526}));
    EXPECT_EQ(DecodeUtf8("a\xC3"), (std::vector<uint32_t>{'a', 0xFFFD}));  // cut short
    EXPECT_EQ(DecodeUtf8("\xFF"
                         "b"),
              (std::vector<uint32_t>{0xFFFD, 'b'}));  // never a lead byte
    EXPECT_EQ(DecodeUtf8("\xC3"
                         "b"),
              (std::vector<uint32_t>{0xFFFD, 'b'}));  // no continuation
}

}  // namespace
}  // namespace nb::fe

namespace nb::fe {
namespace {

TEST(MaskSplit, TheQuadsPartAndTheRestTileTheRectangle) {
    const Rect r{0, 0, 720, 1280};
    struct Case {
        std::array<Vector2, 4> quad;
        float insideArea;
    };
    for (Case c :
         {Case{{Vector2{100, 100}, {300, 100}, {300, 400}, {100, 400}}, 200 * 300},  // wholly inside
          Case{{Vector2{100, 400}, {300, 400}, {300, 100}, {100, 100}}, 200 * 300},  // wound the other way
          Case{{Vector2{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}, 100 * 100},  // over a corner
          Case{{Vector2{-10, -10}, {800, -10}, {800, 1300}, {-10, 1300}}, 720 * 1280},   // all of it
          Case{{Vector2{900, 0}, {1000, 0}, {1000, 50}, {900, 50}}, 0}}) {               // beside it
        std::vector<UiVertex> inside, outside;
        SplitByQuad(r, c.quad, inside, outside);
        EXPECT_NEAR(Area(inside), c.insideArea, 1);
        EXPECT_NEAR(Area(inside) + Area(outside), 720 * 1280, 2) << "the pieces leave a gap or overlap";
        EXPECT_TRUE(Inside(inside, r));
        EXPECT_TRUE(Inside(outside, r));
    }
    // A perspective quad (the beam's, leaning): the inside has the quad's own area.
    std::array<Vector2, 4> lean{Vector2{300, 600}, {420, 600}, {560, 1000}, {160, 1000}};
    std::vector<UiVertex> inside, outside;
    SplitByQuad(r, lean, inside, outside);
    EXPECT_NEAR(Area(inside), (120 + 400) / 2.0f * 400, 1);
}

}  // namespace
}  // namespace nb::fe

namespace nb::fe {
namespace {

TEST(MeshWinding, OnlyClosedOutwardMeshesLoseTheirFarSides) {
    std::vector<MeshVertex> box = test::Box(1, 2, 1, 0.5f);
    EXPECT_TRUE(MeshLibrary::ClosedOutwards(box));
    std::vector<MeshVertex> inside = box;
    for (std::size_t i = 0; i + 2 < inside.size(); i += 3) std::swap(inside[i + 1], inside[i + 2]);
    EXPECT_FALSE(MeshLibrary::ClosedOutwards(inside)) << "wound inwards";
    std::vector<MeshVertex> open(box.begin(), box.end() - 6);  // its bottom taken off
    EXPECT_FALSE(MeshLibrary::ClosedOutwards(open));
    EXPECT_FALSE(MeshLibrary::ClosedOutwards(test::FlatQuad(4, 0.5f))) << "a ground shows both sides";
    std::vector<MeshVertex> mixed = box;
    std::swap(mixed[1], mixed[2]);  // one face the wrong way round
    EXPECT_FALSE(MeshLibrary::ClosedOutwards(mixed));
}

}  // namespace
}  // namespace nb::fe
