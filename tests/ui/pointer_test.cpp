// Pointer routing: which control a press reaches, bubbling to ancestors, down/up/click pairing, drawing
// order across canvases, presses while paused, and scripted presses by name.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input.h"
#include "ui_world.h"

namespace nb {
namespace {

using Events = std::vector<std::string>;
using test::PointerRecorder;

// Places rectangles on an 800 by 600 canvas, presses at chosen points and checks which handlers
// hear what. Two entrances are used: calls on the UI system act at once, while presses given to
// the Input service wait for the next frame. A press first finds the topmost element that can be
// hit, then climbs from there to the nearest ancestor with a handler, which also receives the
// release. PointerRecorder notes the events in order, so comparing whole lists also catches events
// that should not have come.
class PointerTest : public test::UiWorld {};

TEST_F(PointerTest, ThePanelOnTopTakesThePress) {
    // The button spans x 100 to 300 and y 100 to 200, so the tap at (120, 120) lands inside it,
    // inside the full-size panel and inside the label that starts at (110, 110).
    const Rect full{0, 0, 800, 600}, play{100, 100, 200, 100};
    struct Built {
        GameObject* button;
        GameObject* panel;
    };
    struct Case {
        const char* name;
        // Builds the elements under root in the order the case is about, since a later sibling is
        // drawn on top. The returned panel is whatever overlaps the button: a sibling, its parent
        // or its label.
        std::function<Built(PointerTest&, GameObject* root, int* clicks)> build;
        bool buttonClicked;
    };
    const Case cases[] = {
        {"a later sibling covers the button",
         [&](PointerTest& t, GameObject* root, int* clicks) {
             GameObject* b = t.ButtonElement("Play", play, clicks, root);
             return Built{b, t.Element("Panel", full, root)};
         },
         false},
        {"an earlier sibling lies beneath",
         [&](PointerTest& t, GameObject* root, int* clicks) {
             GameObject* p = t.Element("Panel", full, root);
             return Built{t.ButtonElement("Play", play, clicks, root), p};
         },
         true},
        {"a parent lies beneath its children",
         [&](PointerTest& t, GameObject* root, int* clicks) {
             GameObject* p = t.Element("Window", full, root);
             return Built{t.ButtonElement("Play", play, clicks, p), p};
         },
         true},
        {"a child label over the button passes the press up to it",
         [&](PointerTest& t, GameObject* root, int* clicks) {
             GameObject* b = t.ButtonElement("Play", play, clicks, root);
             return Built{b, t.Element("Label", {110, 110, 100, 50}, b)};
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = Element("Case", full);
        // The root fills the screen too, so it is taken out of the hit test to leave only the
        // elements that the case builds.
        root->GetComponent<Image>()->raycastTarget = false;
        int clicks = 0;
        Built built = c.build(*this, root, &clicks);
        // A handler on the panel would change where the press bubbles to, so only a covering panel gets one.
        PointerRecorder* panelRecorder =
            c.buttonClicked ? nullptr : built.panel->AddComponent<PointerRecorder>();
        Tap({120, 120});
        EXPECT_EQ(clicks, c.buttonClicked ? 1 : 0);
        if (panelRecorder) {
            EXPECT_EQ(panelRecorder->events, (Events{"down", "up", "click"}));
        }
        // Removed at once, or this case's elements would still lie on the canvas and could take
        // the next case's tap.
        world.engine.DestroyImmediate(root);
    }
}

TEST_F(PointerTest, ControlsThatAreOffAreNotHit) {
    struct Case {
        const char* name;
        std::function<void(GameObject& button)> switchOff;
    };
    // The two button cases leave the image enabled and hittable. The background is no ancestor of
    // the button, so it can only get the press if such a button drops out of the hit test;
    // ignoring the click would not be enough.
    const Case cases[] = {
        {"hidden object", [](GameObject& b) { b.SetActive(false); }},
        {"hidden parent", [](GameObject& b) { b.transform().parent()->gameObject().SetActive(false); }},
        {"disabled image", [](GameObject& b) { b.GetComponent<Image>()->SetEnabled(false); }},
        {"image not a raycast target", [](GameObject& b) { b.GetComponent<Image>()->raycastTarget = false; }},
        {"button not interactable", [](GameObject& b) { b.GetComponent<Button>()->interactable = false; }},
        {"disabled button", [](GameObject& b) { b.GetComponent<Button>()->SetEnabled(false); }},
        {"canvas switched off",
         [](GameObject& b) { b.transform().parent()->parent()->GetComponent<Canvas>()->SetEnabled(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* background = Element("Background", {0, 0, 800, 600});
        auto* backgroundRecorder = background->AddComponent<PointerRecorder>();
        GameObject* holder = Element("Holder", {0, 0, 800, 600});
        // The holder lies over the background, so it must let presses through for the background
        // to show where a missed press goes.
        holder->GetComponent<Image>()->raycastTarget = false;
        int clicks = 0;
        GameObject* button = ButtonElement("Play", {100, 100, 200, 100}, &clicks, holder);
        c.switchOff(*button);
        Tap({150, 150});
        EXPECT_EQ(clicks, 0);
        // Read from the canvas itself rather than from the case's name. The background is on the
        // same canvas, so when that is off it hears nothing either.
        bool canvasOff = !canvas->enabled();
        EXPECT_EQ(backgroundRecorder->events, (canvasOff ? Events{} : Events{"down", "up", "click"}));
        // The canvas is shared by the cases, so it has to be switched back on; the other changes
        // vanish with the objects destroyed below.
        canvas->SetEnabled(true);
        world.engine.DestroyImmediate(background);
        world.engine.DestroyImmediate(holder);
    }
}

TEST_F(PointerTest, EventsBubbleToTheNearestAncestorWithAHandler) {
    GameObject* row = Element("Row", {0, 0, 400, 100});
    auto* rowRecorder = row->AddComponent<PointerRecorder>();
    GameObject* icon = Element("Icon", {10, 10, 50, 50}, row);
    GameObject* badge = Element("Badge", {20, 20, 10, 10}, icon);
    Tap({40, 40});  // on the icon, which has no handler of its own
    EXPECT_EQ(rowRecorder->events, (Events{"down", "up", "click"}));
    // The target is the element that was hit, not the one whose handler runs: the row hears the
    // press, but the event names the icon.
    EXPECT_EQ(rowRecorder->lastTarget, "Icon");

    auto* iconRecorder = icon->AddComponent<PointerRecorder>();
    rowRecorder->events.clear();
    Tap({25, 25});  // on the badge: the icon is now the nearest handler, and only it hears the press
    EXPECT_EQ(iconRecorder->events, (Events{"down", "up", "click"}));
    EXPECT_TRUE(rowRecorder->events.empty());
    EXPECT_EQ(iconRecorder->lastTarget, "Badge");

    // A disabled handler does not count: the press goes on up to the row.
    iconRecorder->SetEnabled(false);
    Tap({25, 25});
    EXPECT_EQ(rowRecorder->events, (Events{"down", "up", "click"}));
    (void)badge;
}

TEST_F(PointerTest, AClickNeedsTheReleaseOverThePressedControl) {
    GameObject* left = Element("Left", {0, 0, 100, 100});
    GameObject* right = Element("Right", {200, 0, 100, 100});
    auto* l = left->AddComponent<PointerRecorder>();
    auto* r = right->AddComponent<PointerRecorder>();

    EXPECT_TRUE(ui.PointerDown({50, 50}));
    // The release counts as handled although it is over another control, because it goes to the
    // control that took the press. Left gets its "up" but no "click", and Right hears nothing.
    EXPECT_TRUE(ui.PointerUp({250, 50}));  // dragged onto the other control
    EXPECT_EQ(l->events, (Events{"down", "up"}));
    EXPECT_TRUE(r->events.empty());

    l->events.clear();
    ui.PointerDown({50, 50});
    ui.PointerUp({500, 500});  // released over nothing
    EXPECT_EQ(l->events, (Events{"down", "up"}));

    l->events.clear();
    EXPECT_FALSE(ui.PointerDown({500, 500}));  // nothing there
    ui.PointerUp({50, 50});
    EXPECT_TRUE(l->events.empty());
    // The release before this one already ended the pointer, so a second one has nothing to
    // finish.
    EXPECT_FALSE(ui.PointerUp({50, 50}));  // no pointer is down any more
}

TEST_F(PointerTest, TwoPointersArePairedByTheirIds) {
    GameObject* left = Element("Left", {0, 0, 100, 100});
    GameObject* right = Element("Right", {200, 0, 100, 100});
    auto* l = left->AddComponent<PointerRecorder>();
    auto* r = right->AddComponent<PointerRecorder>();
    ui.PointerDown({50, 50}, 0);   // hold one control…
    ui.PointerDown({250, 50}, 1);  // …while tapping the other
    ui.PointerUp({250, 50}, 1);
    // Pointer 1 has completed a whole click by now, and the control held by pointer 0 must not
    // have noticed.
    EXPECT_EQ(l->events, (Events{"down"}));
    EXPECT_EQ(r->events, (Events{"down", "up", "click"}));
    ui.PointerUp({50, 50}, 0);
    EXPECT_EQ(l->events, (Events{"down", "up", "click"}));
}

TEST_F(PointerTest, AHigherSortingOrderIsOnTop) {
    // This canvas is made before the base element, so its place on top comes from order 5 against
    // 0 and not from being created later.
    Canvas* overlay = MakeCanvas("Overlay", 5);
    GameObject* base = Element("Base", {0, 0, 800, 600});
    auto* b = base->AddComponent<PointerRecorder>();
    GameObject* top = world.Object("Top", &overlay->transform());
    auto* rt = top->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    // With the anchors at opposite corners, a zero size delta makes the element fill its canvas,
    // so both canvases have something under (10, 10).
    rt->sizeDelta = {0, 0};
    top->AddComponent<Image>();
    auto* t = top->AddComponent<PointerRecorder>();

    Tap({10, 10});
    EXPECT_EQ(t->events.size(), 3u);
    EXPECT_TRUE(b->events.empty());
    // Below the main canvas's 0, so the same tap now reaches the base element. The overlay's count
    // stays at the three events of the first tap.
    overlay->sortingOrder = -1;
    Tap({10, 10});
    EXPECT_EQ(b->events.size(), 3u);
    EXPECT_EQ(t->events.size(), 3u);
}

TEST_F(PointerTest, QueuedPressesArriveAtTheNextFrameStartEvenWhilePaused) {
    int clicks = 0;
    ButtonElement("Resume", {100, 100, 200, 100}, &clicks);
    world.engine.time().SetTimeScale(0);
    world.Frame();
    auto& input = world.engine.Service<Input>();
    input.PointerDown({150, 150});
    input.PointerUp({150, 150});
    EXPECT_EQ(clicks, 0);  // only queued so far
    world.Frame();
    EXPECT_EQ(clicks, 1);
    // Shows that time was still stopped in the frame that delivered the click, so a resume button
    // can work while the game is paused.
    EXPECT_EQ(world.engine.time().deltaTime(), 0.0f);
}

// Presses the same spot again from inside its own click, as a panel that opens under the finger might.
class Repress : public Component, public IPointerClickHandler {
public:
    int clicks = 0;
    // Both halves of the press are queued from inside the click. If the queue were drained until
    // empty, each click would add another and the frame would not end.
    void OnPointerClick(const PointerEventData& e) override {
        ++clicks;
        auto& input = engine().Service<Input>();
        input.PointerDown(e.position);
        input.PointerUp(e.position);
    }
};

TEST_F(PointerTest, PressesQueuedWhileHandlingWaitForTheNextFrame) {
    auto* r = Element("Again", {0, 0, 100, 100})->AddComponent<Repress>();
    auto& input = world.engine.Service<Input>();
    input.PointerDown({50, 50});
    input.PointerUp({50, 50});
    world.Frame();
    EXPECT_EQ(r->clicks, 1);
    // The test queues nothing more: this second click comes from the press that the first one left
    // behind.
    world.Frame();
    EXPECT_EQ(r->clicks, 2);
}

class Throwing : public Component, public IPointerDownHandler {
public:
    void OnPointerDown(const PointerEventData&) override { throw std::runtime_error("no lamp"); }
};

TEST_F(PointerTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    GameObject* g = Element("Lamp", {0, 0, 100, 100});
    // Added before the recorder, so that the recorder's "down" shows that the exception did not
    // stop the handlers after it. The "up" and "click" show that the press itself survived as
    // well.
    g->AddComponent<Throwing>();
    auto* rec = g->AddComponent<PointerRecorder>();
    Tap({50, 50});
    EXPECT_TRUE(world.Logged(LogLevel::Error, "OnPointerDown of 'Lamp' failed: no lamp"));
    EXPECT_EQ(rec->events, (Events{"down", "up", "click"}));
}

TEST_F(PointerTest, ScriptedPressesGoThroughTheSamePath) {
    GameObject* window = Element("Window", {0, 0, 800, 600});
    window->GetComponent<Image>()->raycastTarget = false;
    int clicks = 0;
    GameObject* play = ButtonElement("Play", {300, 200, 200, 100}, &clicks, window);
    auto* rec = play->AddComponent<PointerRecorder>();

    EXPECT_EQ(ui.FindControl("Play"), play);
    EXPECT_EQ(ui.FindControl("Canvas/Window/Play"), play);
    EXPECT_EQ(ui.FindButton("Play"), play->GetComponent<Button>());
    // The window exists and is showing, but it has no Button, so this look-up gives null where
    // FindControl would not be looking for one.
    EXPECT_EQ(ui.FindButton("Window"), nullptr);
    EXPECT_TRUE(ui.Press("Play"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rec->events, (Events{"down", "up", "click"}));

    rec->events.clear();
    // Hold and Release are the two halves of Press: the click comes only with the release and
    // raises the count to 2.
    EXPECT_TRUE(ui.Hold(*play));
    EXPECT_EQ(rec->events, (Events{"down"}));
    EXPECT_TRUE(ui.Release(*play));
    EXPECT_EQ(rec->events, (Events{"down", "up", "click"}));

    // A later sibling of the window that fills the screen, so it covers the button. A scripted
    // press is refused just as a finger's would be, and the log names the cover.
    GameObject* tutorial = Element("TutorialPanel", {0, 0, 800, 600});
    EXPECT_FALSE(ui.Press("Play"));
    EXPECT_EQ(clicks, 2);  // the Hold/Release above was a click too; the covered press is not
    EXPECT_TRUE(
        world.Logged(LogLevel::Warning, "UI: 'Play' did not get the press: 'TutorialPanel' covers it"));

    // The cover goes first, so that the next failure can only come from the button being hidden.
    tutorial->SetActive(false);
    play->SetActive(false);
    EXPECT_FALSE(ui.Press("Play"));
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "UI: no control named 'Play' is showing"));
}

// The system keeps what it found in each canvas' tree until that tree changes; every kind of change must
// show in the next look-up and hit test, and so must a sorting order set by code.
TEST_F(PointerTest, LookUpsAndHitsFollowEveryChangeOfTheTree) {
    Canvas* top = MakeCanvas("Top", 5);
    GameObject* a = Element("A", {0, 0, 100, 100});
    EXPECT_EQ(ui.FindControl("A"), a);
    // A failed look-up matters here too: if "not found" were remembered, the element made on the
    // next line would stay invisible to searches.
    EXPECT_EQ(ui.FindControl("B"), nullptr);
    GameObject* b = Element("B", {0, 0, 100, 100});  // made after the first look-up
    EXPECT_EQ(ui.FindControl("B"), b);
    EXPECT_EQ(&ui.Raycast({50, 50})->gameObject(), b);
    b->SetName("Renamed");
    EXPECT_EQ(ui.FindControl("B"), nullptr);
    EXPECT_EQ(ui.FindControl("Renamed"), b);
    b->SetActive(false);
    EXPECT_EQ(ui.FindControl("Renamed"), nullptr);
    EXPECT_EQ(&ui.Raycast({50, 50})->gameObject(), a);
    b->SetActive(true);
    // Only the image goes off while the object stays active, so this checks a component's change
    // apart from the object's own switch above.
    b->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(&ui.Raycast({50, 50})->gameObject(), a);
    b->GetComponent<Image>()->SetEnabled(true);
    GameObject* twin = Element("A", {0, 0, 100, 100}, &top->gameObject());
    EXPECT_EQ(ui.FindControl("A"), twin);  // the one on top
    top->sortingOrder = -1;                // now beneath
    EXPECT_EQ(ui.FindControl("A"), a);
    // Looking up a name and hitting a point give different answers here: "A" finds the element on
    // the upper canvas, while the press lands on its later sibling, now called "Renamed".
    EXPECT_EQ(&ui.Raycast({50, 50})->gameObject(), b);
    a->transform().SetParent(&top->transform());  // both now on the lower canvas: the later one counts
    EXPECT_EQ(ui.FindControl("A"), a);
    world.engine.Destroy(a);
    // The frame lets the requested destruction take effect before the tree is searched again.
    world.Frame();
    EXPECT_EQ(ui.FindControl("A"), twin);
    // Only the rectangle is removed; the object and its image remain. Without a rectangle the
    // element can be neither found nor hit, so the press falls through to the twin on the lower
    // canvas.
    world.engine.Destroy(b->GetComponent<RectTransform>());
    world.Frame();
    EXPECT_EQ(ui.FindControl("Renamed"), nullptr);
    EXPECT_EQ(ui.Raycast({50, 50})->gameObject().name(), "A");
}

TEST_F(PointerTest, AGridIsLaidOutBeforeAPressOnItsCells) {
    GameObject* icons = Element("Icons", {0, 0, 600, 200});
    icons->GetComponent<Image>()->raycastTarget = false;
    auto* grid = icons->AddComponent<GridLayoutGroup>();
    // Three cells of 200 fill the 600 wide row, so the third spans x 400 to 600. The elements are
    // created as 10 by 10 squares in the corner, where a tap at x = 500 would miss them all if the
    // layout had not run.
    grid->cellSize = {200, 200};
    std::vector<PointerRecorder*> recs;
    for (const char* n : {"A", "B", "C"})
        recs.push_back(Element(n, {0, 0, 10, 10}, icons)->AddComponent<PointerRecorder>());
    Tap({500, 100});  // where the third cell lands, before any frame has run
    EXPECT_TRUE(recs[0]->events.empty());
    EXPECT_EQ(recs[2]->events.size(), 3u);
}

}  // namespace
}  // namespace nb
