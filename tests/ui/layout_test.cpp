// Rectangle layout against a screen size, the grid layout, canvas sizes and image fill amounts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/render.h"
#include "ui_world.h"

namespace nb {
namespace {

using test::RectNear;

class LayoutTest : public test::UiWorld {
protected:
    // Makes a child object with a fresh RectTransform, under the canvas when no parent is given.
    // Tests that set only a size rely on the defaults, which centre the rectangle in its parent.
    RectTransform* Rt(std::string name, GameObject* parent = nullptr) {
        GameObject* p = parent ? parent : &canvas->gameObject();
        return world.Object(std::move(name), &p->transform())->AddComponent<RectTransform>();
    }
};

// How the expected values come about: size is the anchor span times the parent size plus
// sizeDelta; the lower-left corner is the point at the pivot's fraction between the anchors, plus
// anchoredPosition, minus pivot times size. For "bottom bar" the width is 800 - 20 = 780 and the
// height 0 + 80 = 80; x is 400 + 0 - 390 = 10 and y is 0 + 10 - 0 = 10.
struct RectCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;  // on an 800 x 600 canvas
};

const RectCase kRectCases[] = {
    {"centred point anchor",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {100, 50},
     {350, 275, 100, 50}},
    {"stretched over the canvas", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 800, 600}},
    {"stretched and inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}, {20, 30, 760, 540}},
    {"upper-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {590, 490, 200, 100}},
    {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-20, 80}, {10, 10, 780, 80}},
    {"lower-left anchor, centred pivot",
     {0, 0},
     {0, 0},
     {0.5f, 0.5f},
     {50, 50},
     {100, 100},
     {0, 0, 100, 100}},
    {"right half, shifted", {0.5f, 0}, {1, 1}, {0, 0}, {15, 0}, {0, 0}, {415, 0, 400, 600}},
};

TEST_F(LayoutTest, RectsResolveAgainstTheCanvas) {
    for (const auto& c : kRectCases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Rt(c.name);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        EXPECT_TRUE(RectNear(rt->GetWorldRect(), c.expected));
        // The local rectangle has its origin at the pivot, so its corner is minus pivot times
        // size, wherever the rectangle lies on the canvas. With the pivot in the upper-right
        // corner a 200 x 100 rectangle starts at (-200, -100).
        Rect local = rt->rect();
        EXPECT_TRUE(RectNear(local, {-c.pivot.x * c.expected.width, -c.pivot.y * c.expected.height,
                                     c.expected.width, c.expected.height}));
    }
}

TEST_F(LayoutTest, OffsetsMoveOneCornerAndKeepTheOther) {
    RectTransform* rt = Rt("Panel");
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    // An off-centre pivot, different on each axis, makes the setters adjust position as well as
    // size. For an offsetMin of (10, 20) sizeDelta has to become (-10, -20) and anchoredPosition
    // (7.5, 5); changing the size alone would move both corners.
    rt->pivot = {0.25f, 0.75f};
    rt->sizeDelta = {0, 0};
    rt->SetOffsetMin({10, 20});
    // The upper-right corner stays at (800, 600), which leaves 790 x 580.
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {10, 20, 790, 580}));
    rt->SetOffsetMax({-30, -40});
    // Now the lower-left corner stays and the other goes to (770, 560), so the size is 760 x 540.
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {10, 20, 760, 540}));
    EXPECT_NEAR(rt->offsetMin().x, 10, 1e-4);
    EXPECT_NEAR(rt->offsetMin().y, 20, 1e-4);
    EXPECT_NEAR(rt->offsetMax().x, -30, 1e-4);
    EXPECT_NEAR(rt->offsetMax().y, -40, 1e-4);
}

TEST_F(LayoutTest, NestedRectsResolveAgainstTheirParentsAndScaleAboutThePivot) {
    RectTransform* panel = Rt("Panel");
    panel->anchorMin = {0, 0};
    panel->anchorMax = {1, 1};
    panel->sizeDelta = {-200, -200};  // (100, 100) - (700, 500)
    RectTransform* bar = Rt("Bar", &panel->gameObject());
    bar->anchorMin = {0.5f, 0};
    bar->anchorMax = {0.5f, 1};
    bar->sizeDelta = {50, -20};
    // Resolved inside the 600 x 400 panel: the height is 400 - 20 = 380, centred on y = 300, and
    // the width is 50 around x = 400, because both x anchors sit at one half.
    EXPECT_TRUE(RectNear(bar->GetWorldRect(), {375, 110, 50, 380}));
    EXPECT_NEAR(bar->size().y, 380, 1e-3);

    // A plain object between two rectangles passes its parent's rectangle through.
    GameObject* holder = world.Object("Holder", &bar->transform());
    RectTransform* dot = Rt("Dot", holder);
    dot->sizeDelta = {10, 10};
    // The holder has no RectTransform, so the dot is centred in the bar's rectangle, whose middle
    // is (400, 300).
    EXPECT_TRUE(RectNear(dot->GetWorldRect(), {395, 295, 10, 10}));

    // Halving the panel about its centre (400, 300) halves everything inside it, towards that centre.
    panel->transform().SetLocalScale(Vector3(0.5f, 0.5f, 1));
    // Each distance from (400, 300) is halved: x is 400 - 25 / 2 = 387.5 and y is 300 - 190 / 2 =
    // 205. The scale sits on the panel but reaches the bar and, through the plain holder, the dot.
    EXPECT_TRUE(RectNear(bar->GetWorldRect(), {387.5f, 205, 25, 190}));
    EXPECT_TRUE(RectNear(dot->GetWorldRect(), {397.5f, 297.5f, 5, 5}));
    // The layout size itself is not scaled: that is what the game reads as the width.
    EXPECT_NEAR(bar->rect().height, 380, 1e-3);
    EXPECT_EQ(dot->canvas(), canvas);
}

TEST_F(LayoutTest, SettingOneAxisKeepsTheOther) {
    RectTransform* rt = Rt("Button");
    rt->anchorMin = {0, 0.5f};
    rt->anchorMax = {1, 0.5f};
    rt->sizeDelta = {-100, 60};
    // The call takes the wanted final size, not a delta, and works out sizeDelta for the anchors
    // in use. On the vertical axis the anchors coincide, so the two are equal here: 100.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 100);
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {50, 250, 700, 100}));
    // The anchors span all 800 pixels on this axis, so a width of 300 needs a sizeDelta of -500.
    // The centre stays at 400, which puts the left edge at 250.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {250, 250, 300, 100}));
}

TEST_F(LayoutTest, ACanvasFollowsTheScreenUnlessPinned) {
    // The other tests count on a fixed 800 x 600. Dropping the pinned size makes the canvas take
    // its size from the Screen service.
    canvas->ResetScreenSize();
    world.engine.Service<Screen>().SetResolution(1080, 1920);
    RectTransform* rt = Rt("Full");
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {0, 0, 1080, 1920}));
    // From here on the canvas no longer takes its size from the screen, which is still 1080 x
    // 1920.
    canvas->SetScreenSize({400, 300});
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {0, 0, 400, 300}));

    // One bad dimension is enough to refuse the whole size. Both refused calls must leave the
    // earlier values standing, as the checks on the rectangle and the screen width show.
    canvas->SetScreenSize({0, 300});
    world.engine.Service<Screen>().SetResolution(-5, 10);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Canvas 'Canvas': screen size must be positive"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Screen: resolution must be at least 1x1, got -5x10"));
    EXPECT_TRUE(RectNear(rt->GetWorldRect(), {0, 0, 400, 300}));
    EXPECT_EQ(world.engine.Service<Screen>().width(), 1080);
}

// ---------------------------------------------------------------------------------------------------------
// Grid

struct GridCase {
    const char* name;
    GridLayoutGroup::Constraint constraint;
    // Has no effect under Flexible: those cases pass 2, yet three columns fit and are used, since
    // 3 * 100 + 2 * 10 = 320 is within 400.
    int constraintCount;
    TextAnchor alignment;
    // The first number is the left inset and the third the top one. In the "padding" case row one
    // starts at y = 300 - 30 - 100 = 170, so child 3, first in row two, is at (20, 60).
    RectOffset padding;
    int children;
    int hidden;  // index of a child hidden before layout, or -1
    // Counts hidden children too. With child 1 hidden, child 2 is still probed as 2 but sits in
    // the second cell, at x = 110.
    int probe;   // child whose rectangle is checked
    // Rows fill from the top while y grows upwards. Child 4 in three columns is in row 1, column
    // 1: x = 110, y = 300 - 100 - 110 = 90. Alignment moves the block as a whole: three cells are
    // 320 wide, so centring starts them at x = 40 and child 2 at 40 + 220 = 260.
    Rect expected;
};

// The grid is 400 x 300 at the canvas' lower-left corner; cells 100 x 100 with 10 pixels between them.
const GridCase kGridCases[] = {
    {"as many columns as fit",
     GridLayoutGroup::Constraint::Flexible,
     2,
     TextAnchor::UpperLeft,
     {},
     5,
     -1,
     4,
     {110, 90, 100, 100}},
    {"first cell at the upper-left corner",
     GridLayoutGroup::Constraint::Flexible,
     2,
     TextAnchor::UpperLeft,
     {},
     5,
     -1,
     0,
     {0, 200, 100, 100}},
    {"two fixed columns",
     GridLayoutGroup::Constraint::FixedColumnCount,
     2,
     TextAnchor::UpperLeft,
     {},
     5,
     -1,
     3,
     {110, 90, 100, 100}},
    {"one fixed row",
     GridLayoutGroup::Constraint::FixedRowCount,
     1,
     TextAnchor::UpperLeft,
     {},
     3,
     -1,
     2,
     {220, 200, 100, 100}},
    {"centred block",
     GridLayoutGroup::Constraint::FixedColumnCount,
     3,
     TextAnchor::MiddleCenter,
     {},
     3,
     -1,
     2,
     {260, 100, 100, 100}},
    {"lower-right block",
     GridLayoutGroup::Constraint::FixedColumnCount,
     2,
     TextAnchor::LowerRight,
     {},
     2,
     -1,
     0,
     {190, 0, 100, 100}},
    {"padding",
     GridLayoutGroup::Constraint::Flexible,
     2,
     TextAnchor::UpperLeft,
     {20, 0, 30, 0},
     4,
     -1,
     3,
     {20, 60, 100, 100}},
    {"hidden children take no cell",
     GridLayoutGroup::Constraint::Flexible,
     2,
     TextAnchor::UpperLeft,
     {},
     3,
     1,
     2,
     {110, 200, 100, 100}},
};

TEST_F(LayoutTest, GridPlacesActiveChildrenInCellsAtTheFrameEnd) {
    for (const auto& c : kGridCases) {
        SCOPED_TRACE(c.name);
        RectTransform* area = Rt(c.name);
        // With anchors and pivot all at zero, sizeDelta is the size itself and the area starts at
        // the canvas' lower-left corner, so the expected rectangles can be read as positions
        // within the grid.
        area->anchorMin = area->anchorMax = area->pivot = {0, 0};
        area->sizeDelta = {400, 300};
        auto* grid = area->gameObject().AddComponent<GridLayoutGroup>();
        grid->cellSize = {100, 100};
        grid->spacing = {10, 10};
        grid->constraint = c.constraint;
        grid->constraintCount = c.constraintCount;
        grid->childAlignment = c.alignment;
        grid->padding = c.padding;
        std::vector<RectTransform*> kids;
        for (int i = 0; i < c.children; ++i)
            kids.push_back(Rt("Cell" + std::to_string(i), &area->gameObject()));
        // Has to come before the frame, as the cells are handed out during it.
        if (c.hidden >= 0) kids[static_cast<std::size_t>(c.hidden)]->gameObject().SetActive(false);
        world.Frame();
        EXPECT_TRUE(RectNear(kids[static_cast<std::size_t>(c.probe)]->GetWorldRect(), c.expected));
        area->gameObject().SetActive(false);  // out of the next case's way
    }
}

TEST_F(LayoutTest, AGridFollowsACellSizeChangedAtRunTime) {
    RectTransform* area = Rt("Icons");
    area->anchorMin = area->anchorMax = area->pivot = {0, 0};
    area->sizeDelta = {600, 200};
    auto* grid = area->gameObject().AddComponent<GridLayoutGroup>();
    RectTransform* a = Rt("A", &area->gameObject());
    RectTransform* b = Rt("B", &area->gameObject());
    // Lays the grid out once with its default cell size, so the next frame has to notice the
    // change instead of doing a first layout.
    world.Frame();
    grid->cellSize = {200, 150};
    world.Frame();
    // The default spacing is zero and rows start at the top: y = 200 - 150 = 50, and B follows
    // directly at x = 200.
    EXPECT_TRUE(RectNear(a->GetWorldRect(), {0, 50, 200, 150}));
    EXPECT_TRUE(RectNear(b->GetWorldRect(), {200, 50, 200, 150}));
}

// A grid is laid out again only when something it depends on changed: a cell moved by code, a resized
// area and a newly shown child must each be noticed.
TEST_F(LayoutTest, AGridNoticesMovedCellsAResizedAreaAndShownChildren) {
    RectTransform* area = Rt("Icons");
    area->anchorMin = area->anchorMax = area->pivot = {0, 0};
    area->sizeDelta = {600, 200};
    auto* grid = area->gameObject().AddComponent<GridLayoutGroup>();
    grid->childAlignment = TextAnchor::UpperCenter;
    RectTransform* a = Rt("A", &area->gameObject());
    RectTransform* b = Rt("B", &area->gameObject());
    b->gameObject().SetActive(false);
    world.Frame();
    // Only A is showing, so the centred block is one cell wide: (600 - 100) / 2 = 250.
    EXPECT_TRUE(RectNear(a->GetWorldRect(), {250, 100, 100, 100}));
    // Writes over the place the grid gave the cell. The next layout must put it back, so code
    // cannot move a cell for longer than a frame.
    a->anchoredPosition = {0, 0};
    world.Frame();
    EXPECT_TRUE(RectNear(a->GetWorldRect(), {250, 100, 100, 100}));
    area->sizeDelta = {400, 200};
    world.Frame();
    // The narrower area centres the single cell at (400 - 100) / 2 = 150.
    EXPECT_TRUE(RectNear(a->GetWorldRect(), {150, 100, 100, 100}));
    b->gameObject().SetActive(true);
    world.Frame();
    // Showing B makes the block 200 wide, so A has to move as well: (400 - 200) / 2 = 100.
    EXPECT_TRUE(RectNear(a->GetWorldRect(), {100, 100, 100, 100}));
    EXPECT_TRUE(RectNear(b->GetWorldRect(), {200, 100, 100, 100}));
}

TEST_F(LayoutTest, AGridWithoutItsOwnRectIsReportedOnce) {
    GameObject* g = world.Object("Loose", &canvas->transform());
    g->AddComponent<GridLayoutGroup>();
    // More than one frame, because a report repeated with each layout attempt would flood the log.
    world.Frames(3);
    EXPECT_EQ(world.log().Count(LogLevel::Error, "GridLayoutGroup on 'Loose' needs a RectTransform"), 1u);
}

// ---------------------------------------------------------------------------------------------------------
// Fill amounts

TEST(ImageFill, FillAmountStaysWithinZeroAndOne) {
    struct Case {
        float in, out;
    };
    // The NaN row needs its own rule: every ordered comparison with NaN is false, so a plain
    // two-sided clamp can let it through. Infinity is simply too large and becomes 1.
    const Case cases[] = {{-0.5f, 0},
                          {0, 0},
                          {0.25f, 0.25f},
                          {1, 1},
                          {1.5f, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 1}};
    test::World world;
    // One image serves all the cases, so each value replaces the one before. NaN follows a case
    // that left 1 and must give 0, which shows that it is not just ignored.
    auto* image = world.Add<Image>("Charge");
    for (const auto& c : cases) {
        image->SetFillAmount(c.in);
        EXPECT_EQ(image->fillAmount(), c.out) << "in " << c.in;
    }
}

TEST(ImageFill, AFileFillOutsideTheRangeIsReportedAndClamped) {
    test::World world;
    world.engine.RegisterSceneSource("Hud", R"({"objects": [
        {"name": "Charge", "components": [{"type": "Image", "sprite": "bar", "imageType": "Filled",
                                           "fillMethod": "Horizontal", "fillAmount": 1.5}]}]})");
    // A value out of range does not fail the load. It is logged with its full path in the file,
    // and the object is still built.
    ASSERT_TRUE(world.engine.LoadScene("Hud"));
    EXPECT_TRUE(
        world.Logged(LogLevel::Error,
                     "scene 'Hud': objects[0].components[0](Image).fillAmount: fillAmount must be within"));
    auto* image = world.engine.Find("Charge")->GetComponent<Image>();
    // Clamped to the nearer end, not reset to a default; the sprite check shows that the
    // component's other fields were applied too.
    EXPECT_EQ(image->fillAmount(), 1.0f);
    EXPECT_EQ(image->sprite, "bar");
}

}  // namespace
}  // namespace nb
