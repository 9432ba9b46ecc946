// The highlights: the timed tap area and the warning's close, a frame that passes taps to its control and
// only moves the tutorial on while it shows, frames placed over their controls at any screen size, the
// two-enemy and repaired-lamp watchers, the "Tutor" events, and which panel takes a tap when the result
// panel's tutorial shows two panels at once.
#include <gtest/gtest.h>

#include <tuple>

#include "support/rows.h"
#include "tutorial_fixture.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Records what the highlights ask of their controller.
class SpyTutorial : public TutorialBase {
public:
    std::vector<std::tuple<int, bool, bool>> calls;
    void SetTutorialStep(int step, bool noOff, bool save) override { calls.emplace_back(step, noOff, save); }
};

class HighlightTest : public TutorialFixture {
public:
    SpyTutorial* spy = nullptr;
    GameObject* panel = nullptr;

    void SetUp() override {
        TutorialFixture::SetUp();
        ComponentRegistry::Global().Register<SpyTutorial>("SpyTutorial");
    }
    // The tutorial level, and an empty panel on the canvas moving a spy controller on.
    void BuildPanel() {
        BuildTutorial(4);
        lesson->BatteryTutor = 3;  // the lesson's lamp switch is free
        spy = world.Add<SpyTutorial>("Spy");
        panel = Stretched("Panel", canvas);
    }
    template <class H>
    H* Highlight(GameObject* on, int next = 5) {
        H* h = on->AddComponent<H>();
        h->Controler = spy;
        h->NextStep = next;
        return h;
    }
    // A full-screen tap area whose button calls the highlight, as the scenes bind it.
    TutorialEmpty* TapArea(GameObject* parent) {
        GameObject* area = Stretched("TapArea", parent);
        area->AddComponent<Image>();
        auto* tap = Highlight<TutorialEmpty>(area);
        area->AddComponent<Button>()->onClick.AddBinding(*tap, "PressThis");
        return tap;
    }
    // A frame over `target`, in the panel.
    TutorialButton* FrameOver(Button* target, GameObject* parent) {
        GameObject* frame = Box("Frame", parent, {0.5f, 0.5f}, {10, 10});
        frame->AddComponent<Image>();
        auto* b = Highlight<TutorialButton>(frame);
        b->ThisButton = frame->AddComponent<Button>();
        b->TargetButton = target;
        return b;
    }
    UISystem& Ui() { return engine.Service<UISystem>(); }
    Button* LampControl() { return lampButton->GetComponent<Button>(); }
};

// --- the tap area

struct TapRow {
    const char* label;
    int framesShown;
    bool noOff, beCareful;
    bool advances, closes;
};

class TapAreaTest : public HighlightTest, public ::testing::WithParamInterface<TapRow> {};

TEST_P(TapAreaTest, ATapCountsOnlyAfterTheWait) {
    const TapRow& row = GetParam();
    BuildPanel();
    TutorialEmpty* tap = TapArea(panel);
    tap->NoOff = row.noOff;
    tap->BeCareful = row.beCareful;
    engine.time().SetTimeScale(0);
    world.Frames(row.framesShown);

    EXPECT_TRUE(Ui().Press("TapArea"));
    world.Frame();
    EXPECT_EQ(spy->calls.size(), row.advances ? 1u : 0u);
    if (row.advances) {
        EXPECT_EQ(spy->calls[0], std::make_tuple(5, false, false));
    }
    EXPECT_EQ(!tap->gameObject().activeSelf(), row.closes);
    EXPECT_EQ(engine.time().timeScale() == 1, row.closes) << "closing the warning resumes";
}

INSTANTIATE_TEST_SUITE_P(Taps, TapAreaTest,
                         ::testing::Values(TapRow{"TooSoon", 60, false, false, false, false},
                                           TapRow{"AfterTheWait", 121, false, false, true, false},
                                           TapRow{"KeptOpen", 200, true, false, false, false},
                                           TapRow{"WarningClosesAtOnce", 1, false, true, false, true}),
                         test::RowName());

// --- frames over controls

TEST_F(HighlightTest, TappingTheFramedLampSwitchesItAndMovesTheTutorialOn) {
    BuildPanel();
    TutorialButton* frame = FrameOver(LampControl(), panel);
    world.Frame();
    ASSERT_FALSE(lamp->ItsOff);

    EXPECT_TRUE(Ui().Press(frame->gameObject()));
    EXPECT_TRUE(lamp->ItsOff) << "the lamp's own action";
    ASSERT_EQ(spy->calls.size(), 1u);
    EXPECT_EQ(std::get<0>(spy->calls[0]), 5);
    EXPECT_TRUE(engine.log().Count(LogLevel::Info, "Click") > 0);
}

// The result panel's menu button leaves the scene; the menu must find the tutorial's last step taken.
TEST_F(HighlightTest, TheFrameMovesTheTutorialOnBeforeTheControlActs) {
    BuildPanel();
    Button* menu = Control("MenuButton", content, {0.5f, 0.4f}, {420, 110});
    std::size_t stepsSeenByTheControl = 99;
    menu->onClick.AddListener([&] { stepsSeenByTheControl = spy->calls.size(); });
    FrameOver(menu, panel);
    world.Frame();

    EXPECT_TRUE(Ui().Press("Frame"));
    EXPECT_EQ(stepsSeenByTheControl, 1u);
    EXPECT_EQ(spy->calls.size(), 1u) << "moved on once";
}

TEST_F(HighlightTest, HoldingTheFramedRotationButtonTurnsUntilReleasedElsewhere) {
    BuildPanel();
    TutorialButton* frame = FrameOver(rotateLeft->GetComponent<Button>(), panel);
    world.Frame();
    auto* turn = rotateLeft->GetComponent<RotationButton>();

    EXPECT_TRUE(Ui().Hold(frame->gameObject()));
    EXPECT_TRUE(turn->_rotation);
    Ui().PointerUp({700, 1200});  // the finger slid off the frame
    EXPECT_FALSE(turn->_rotation);
    EXPECT_TRUE(spy->calls.empty()) << "released off the control: no click";
}

TEST_F(HighlightTest, TheControlAloneMovesTheTutorialOnlyWhileItsPanelShows) {
    BuildPanel();
    FrameOver(LampControl(), panel);
    world.Frame();
    panel->SetActive(false);
    world.Frame();

    EXPECT_TRUE(Ui().Press(lampButton->gameObject()));
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_TRUE(spy->calls.empty()) << "a later tap of the lamp must not send the tutorial back a step";

    panel->SetActive(true);
    world.Frame();
    Ui().Press(lampButton->gameObject());  // lands on the frame over it
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_EQ(spy->calls.size(), 1u);
}

struct FitRow {
    const char* label;
    int width, height;
    Vector2 anchor, pivot;
    float panelScale;
    float outset;  // the frame's reach past its control on every side
};

class FitTest : public HighlightTest, public ::testing::WithParamInterface<FitRow> {};

TEST_P(FitTest, AFrameCoversItsControlAndFollowsItWhenTheScreenChanges) {
    const FitRow& row = GetParam();
    engine.Service<Screen>().SetResolution(row.width, row.height);
    BuildPanel();
    Button* target = Control("Target", content, row.anchor, {120, 80});
    auto* targetRect = target->GetComponent<RectTransform>();
    targetRect->pivot = row.pivot;
    targetRect->anchoredPosition = {30, -20};
    GameObject* inner = Box("Inner", panel, {0.3f, 0.6f}, {300, 200}, {15, 25});
    inner->transform().SetLocalScale(row.panelScale);
    TutorialButton* frame = FrameOver(target, inner);
    frame->FrameOutset = row.outset;
    world.Frame();
    auto same = [&] {
        Rect a = frame->GetComponent<RectTransform>()->GetWorldRect(), b = targetRect->GetWorldRect();
        const float o = row.outset;
        b = Rect{b.x - o, b.y - o, b.width + 2 * o, b.height + 2 * o};
        return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f &&
               std::abs(a.width - b.width) < 0.01f && std::abs(a.height - b.height) < 0.01f;
    };
    EXPECT_TRUE(same());

    engine.Service<Screen>().SetResolution(row.height, row.width);  // turned on its side
    world.Frame();
    EXPECT_TRUE(same());
}

INSTANTIATE_TEST_SUITE_P(Screens, FitTest,
                         ::testing::Values(FitRow{"PhonePortrait", 720, 1280, {0, 0}, {0, 0}, 1, 0},
                                           FitRow{"DesktopLandscape", 1920, 1080, {1, 0}, {1, 0}, 1, 0},
                                           FitRow{"ScaledPanel", 1080, 1920, {0.5f, 1}, {0.5f, 1}, 0.5f, 0},
                                           FitRow{"OutsetAroundTheControl", 720, 1280, {0, 0}, {0, 0}, 0.5f, 22}),
                         test::RowName());

// --- the watchers

struct RectRow {
    const char* label;
    std::vector<int> litThenDark;  // enemies (1, 2) lit for a frame and then out of the beam again, in order
    bool firstDies;
    bool advances;
};

class TwoEnemiesTest : public HighlightTest, public ::testing::WithParamInterface<RectRow> {};

TEST_P(TwoEnemiesTest, BothEnemiesLitAtSomeTimeMoveTheTutorialOn) {
    const RectRow& row = GetParam();
    BuildPanel();
    Enemie* enemies[2] = {MakeEnemy({-3, 0, 9}), MakeEnemy({3, 0, 9})};  // beyond the lamp's reach
    auto* watch = Highlight<TutorialRect>(panel);
    watch->Enemy1 = enemies[0];
    watch->Enemy2 = enemies[1];
    world.Frames(2);
    if (row.firstDies) {
        enemies[0]->Death();
        world.Seconds(1.6);
        ASSERT_FALSE(watch->Enemy1) << "removed";
    }
    for (int which : row.litThenDark) {
        Enemie* e = enemies[which - 1];
        e->transform().SetPosition({e->transform().position().x, 0, 4});
        world.Frame();
        EXPECT_TRUE(e->_isDiscovered);
        // The beam moves on: a lit enemy is no longer discovered once outside it.
        e->_hitTheBeam = false;
        world.Frame();
        EXPECT_FALSE(e->_isDiscovered);
        e->transform().SetPosition({e->transform().position().x, 0, 9});
        e->_hitTheBeam = true;
        world.Frame();
    }
    world.Frame();
    EXPECT_EQ(!spy->calls.empty(), row.advances);
}

INSTANTIATE_TEST_SUITE_P(Enemies, TwoEnemiesTest,
                         ::testing::Values(RectRow{"NoneLit", {}, false, false},
                                           RectRow{"OnlyOneLit", {1}, false, false},
                                           RectRow{"OneAfterTheOther", {1, 2}, false, true},
                                           RectRow{"OneDiedBeforeTheOtherWasLit", {2}, true, true}),
                         test::RowName());

TEST_F(HighlightTest, TheRepairFrameMovesOnOnceTheLampWorksUntilTheLessonIsDone) {
    BuildPanel();
    lamp->IsBroken = true;
    auto* watch = Highlight<TutorialRectBroken>(panel);
    world.Frames(3);
    EXPECT_TRUE(spy->calls.empty());
    lamp->IsBroken = false;
    world.Frame();
    EXPECT_EQ(spy->calls.size(), 1u);
    EXPECT_EQ(watch->lamp.get(), lamp) << "looked up";

    CharacterManager::LampBrokenTutorial = true;
    world.Frames(3);
    EXPECT_EQ(spy->calls.size(), 1u);
}

TEST_F(HighlightTest, AHighlightReportsItsEventTheFirstTimeItShows) {
    BuildPanel();
    panel->SetActive(false);
    auto* reported = Highlight<TutorialEmpty>(Stretched("A", panel));
    reported->EventNumber = 7;
    Highlight<TutorialEmpty>(Stretched("B", panel))->ReportEvent = false;
    world.Frame();
    EXPECT_FALSE(Reported("Tutor7"));
    for (int i = 0; i < 2; ++i) {
        panel->SetActive(true);
        world.Frame();
        panel->SetActive(false);
        world.Frame();
    }
    int tutorEvents = 0;
    for (const auto& e : engine.analytics().events()) tutorEvents += e.name.rfind("Tutor", 0) == 0;
    EXPECT_EQ(tutorEvents, 1);
    EXPECT_TRUE(Reported("Tutor7"));
    EXPECT_TRUE(world.Logged(LogLevel::Info, "Tutor7"));
}

// --- two panels at once

// At steps 8 and 9 the result panel's rule shows panel 8 again on every frame beside panel 9 or 10. The
// panels are siblings in step order, so the later panel is drawn above panel 8's full-screen tap area and
// its frame takes the tap.
TEST_F(HighlightTest, ThePanelThePlayerMustUseIsAboveTheOneShownAgain) {
    BuildTutorial(7);
    world.Seconds(1.1);
    int bought = 0;
    Button* buy = Control("BuyCapacity", resultPanel, {0.5f, 0.5f}, {300, 100});
    buy->onClick.AddListener([&] { ++bought; });
    auto* close = panels[8]->AddComponent<TutorialEmpty>();
    GameObject* area = Stretched("Panel8Tap", panels[8]);
    area->AddComponent<Image>();
    area->AddComponent<Button>()->onClick.AddBinding(*close, "PressThis");
    close->Controler = lesson;
    close->NextStep = 8;
    GameObject* frame = Box("BuyFrame", panels[9], {0.5f, 0.5f}, {10, 10});
    frame->AddComponent<Image>();
    auto* upgrade = frame->AddComponent<TutorialButton>();
    upgrade->ThisButton = frame->AddComponent<Button>();
    upgrade->TargetButton = buy;
    upgrade->Controler = lesson;
    upgrade->NextStep = 9;

    resultPanel->SetActive(true);
    world.Frames(200);
    ASSERT_TRUE(Shown(8));
    EXPECT_TRUE(Ui().Press("Panel8Tap"));
    world.Frame();
    ASSERT_EQ(lesson->Step, 8);
    EXPECT_EQ(ShownPanels(), (std::vector<int>{8, 9}));

    EXPECT_TRUE(Ui().Press("BuyFrame"));
    EXPECT_EQ(bought, 1);
    world.Frame();
    EXPECT_EQ(lesson->Step, 9);
    EXPECT_EQ(ShownPanels(), (std::vector<int>{8, 10}));
}

}  // namespace
}  // namespace nb::test
