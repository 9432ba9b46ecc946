// Buttons: onClick bindings named in scene files and templates, listeners added by code, and the errors
// that bad bindings produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "ui_world.h"

namespace nb {
namespace {

// Checks that a button's onClick bindings, texts of the form "ObjectPath#Type.Method", find their
// target and call it. Scenes, templates or code supply the bindings, UISystem presses the button
// by name, and the Counter component shows what was reached, by its bump count and by a line in
// the call log. The engine creates the Counters from scene data, so they reach the log through
// this global pointer, which ButtonTest sets before each test and clears afterwards. Counter has
// to be registered before a scene that names it is loaded. Faulty bindings are logged before any
// press, and the valid ones beside them keep working.
std::vector<std::string>* g_calls = nullptr;

enum class Shade { red, blue };
}  // namespace
// The names follow the order of the enumerators, so "blue" converts to 1. The unnamed namespace is
// closed and reopened around this line to place it directly in nb.
NB_ENUM_NAMES(Shade, "red", "blue");
namespace {

// A game-side component with methods a button may name.
class Counter : public Component {
public:
    int bumps = 0;
    void Bump() {
        ++bumps;
        // The object's name goes into the log, so tests can tell Counters on different objects
        // apart. The pointer is null outside a ButtonTest, and then only the count changes.
        if (g_calls) g_calls->push_back(name() + ".Bump");
    }
    void Close() {
        if (g_calls) g_calls->push_back(name() + ".Close");
        // Hides the object that may hold the pressed button itself, which lets a test check that
        // the calls queued after this one still run.
        gameObject().SetActive(false);
    }
    void Add(int n) {
        bumps += n;
        if (g_calls) g_calls->push_back(name() + ".Add(" + std::to_string(n) + ")");
    }
    void Say(const std::string& text) {
        if (g_calls) g_calls->push_back(name() + ".Say(" + text + ")");
    }
    void Paint(Shade shade) {
        // Logs the number and not the name, so "blue" and "1" would give the same line.
        if (g_calls) g_calls->push_back(name() + ".Paint(" + std::to_string(static_cast<int>(shade)) + ")");
    }
    // Bindings find methods through this table and not through the C++ class: a method left out
    // here is reported as one Counter doesn't have.
    static void Methods(MethodTable<Counter>& m) {
        m.Add("Bump", &Counter::Bump)
            .Add("Close", &Counter::Close)
            .Add("Add", &Counter::Add)
            .Add("Say", &Counter::Say)
            .Add("Paint", &Counter::Paint);
    }
};

class ButtonTest : public ::testing::Test {
protected:
    test::World world;
    UISystem& ui = world.engine.Service<UISystem>();
    std::vector<std::string> calls;

    void SetUp() override {
        // Must come before any scene is loaded, since the scenes name "Counter" as a component
        // type.
        ComponentRegistry::Global().Register<Counter>("Counter");
        g_calls = &calls;
    }
    // The log vector dies with the fixture, so the pointer must not outlive it.
    void TearDown() override { g_calls = nullptr; }

    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& e : world.log().entries())
            if (e.level == LogLevel::Error) out.push_back(e.text);
        return out;
    }

    // A scene with a "Game" object carrying a Counter and a full-screen "Pause" button with `onClick`.
    void LoadHud(const std::string& onClick) {
        // Pause carries a Counter of its own besides the one on Game, so a path can lead to the
        // button's own object as well as to another.
        world.engine.RegisterSceneSource("Hud", R"({"objects": [
            {"name": "Game", "components": [{"type": "Counter"}]},
            {"name": "HUD", "components": [{"type": "Canvas", "screenSize": [800, 600]}, {"type": "RectTransform"}],
             "children": [
                {"name": "Pause", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Image", "sprite": "pause"},
                    {"type": "Counter"},
                    {"type": "Button", "onClick": )" +
                                                    onClick + R"(}]}]}]})");
        // ASSERT needs a function that returns void, and a failure leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(world.engine.LoadScene("Hud"));
    }
};

TEST_F(ButtonTest, SceneBindingsCallTheNamedMethodsThenTheListeners) {
    // Three ways to write a path: from the scene root, relative to the button (up from Pause to
    // HUD, up to the root, then Game), and "." for the button's own object.
    LoadHud(R"(["Game#Counter.Bump", "../../Game#Counter.Bump", ".#Counter.Close"])");
    // front() is evaluated only when the check fails, which means the list isn't empty.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    Button* button = ui.FindButton("Pause");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->onClick.bindings().size(), 3u);
    button->onClick.AddListener([this] { calls.push_back("listener"); });

    EXPECT_TRUE(ui.Press("Pause"));
    // Bindings run in their written order and listeners after them, even though Close has already
    // hidden the button by then.
    EXPECT_EQ(calls, (std::vector<std::string>{"Game.Bump", "Game.Bump", "Pause.Close", "listener"}));
    EXPECT_EQ(world.engine.Find("Game")->GetComponent<Counter>()->bumps, 2);
    // Close hid the button's own object, so it is no longer there to press.
    EXPECT_EQ(ui.FindButton("Pause"), nullptr);
}

TEST_F(ButtonTest, RemovingListenersKeepsTheSceneBindings) {
    LoadHud(R"(["Game#Counter.Bump"])");
    Button* button = ui.FindButton("Pause");
    int heard = 0;
    button->onClick.AddListener([&] { ++heard; });
    // Clears only what code added with AddListener; bindings from the scene file survive, so
    // Game.Bump still runs.
    button->onClick.RemoveAllListeners();
    ui.Press("Pause");
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"Game.Bump"}));
}

TEST_F(ButtonTest, ABindingWhoseTargetIsDestroyedIsSkippedWithAWarning) {
    LoadHud(R"(["Game#Counter.Bump", "HUD/Pause#Counter.Bump"])");
    // The binding found its target when the scene loaded, so the object has to vanish between
    // loading and pressing to reach this path.
    world.engine.DestroyImmediate(world.engine.Find("Game"));
    // The press still counts as handled, and the second binding runs although the first was
    // skipped.
    EXPECT_TRUE(ui.Press("Pause"));
    EXPECT_EQ(calls, (std::vector<std::string>{"Pause.Bump"}));
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "Button 'Pause': the target of Counter.Bump is gone"));
}

TEST_F(ButtonTest, BadBindingsAreReportedWithTheFileAndTheRestStillWork) {
    struct Case {
        const char* binding;
        const char* error;
    };
    // Malformed texts come first, then parts that don't exist, then arguments that are missing,
    // unwanted, unclosed or of the wrong type. Entries that contain a parenthesis followed by a
    // quote use the x delimiter, because that pair would end a plain raw string.
    const Case cases[] = {
        {R"("Game#Counter")", R"(expected "ObjectPath#Type.Method", found 'Game#Counter')"},
        {R"("Game.Bump")", R"(expected "ObjectPath#Type.Method", found 'Game.Bump')"},
        {R"("#Counter.Bump")", R"(expected "ObjectPath#Type.Method", found '#Counter.Bump')"},
        {R"(7)", R"(expected "ObjectPath#Type.Method", found an integer)"},
        {R"("Game#Nope.Bump")", "unknown component type 'Nope'"},
        {R"("Game#Counter.Explode")", "Counter has no method 'Explode'"},
        {R"("Nowhere#Counter.Bump")", "no object at 'Nowhere'"},
        {R"("HUD#Counter.Bump")", "'HUD' has no component 'Counter'"},
        {R"x("Game#Counter.Add(x)")x", "Counter.Add: the argument 'x' does not convert"},
        {R"x("Game#Counter.Add(2.5)")x", "Counter.Add: the argument '2.5' does not convert"},
        {R"x("Game#Counter.Paint(green)")x", "Counter.Paint: the argument 'green' does not convert"},
        {R"x("Game#Counter.Add")x", R"x(Counter.Add needs an argument: "Add(value)")x"},
        {R"x("Game#Counter.Bump(1)")x", "Counter has no method 'Bump' that takes an argument"},
        {R"x("Game#Counter.Add(3")x", R"x(expected "ObjectPath#Type.Method", found 'Game#Counter.Add(3')x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        test::World fresh;  // a scene of the same name per case
        fresh.engine.RegisterSceneSource("Hud", std::string(R"({"objects": [
            {"name": "Game", "components": [{"type": "Counter"}]},
            {"name": "HUD", "components": [{"type": "Canvas", "screenSize": [800, 600]}], "children": [
                {"name": "Pause", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Image"},
                    {"type": "Button", "onClick": [)") +
                                                    c.binding + R"(, "Game#Counter.Bump"]}]}]}]})");
        ASSERT_TRUE(fresh.engine.LoadScene("Hud"));
        // Leads to the button by position: HUD is the second object, Pause its first child, and
        // Button the third component after RectTransform and Image.
        std::string expected = "scene 'Hud': objects[1].children[0].components[2](Button).onClick";
        bool found = false;
        // Level, location and reason must all match in the same log entry; matches spread over
        // several entries don't count.
        for (const auto& e : fresh.log().entries())
            found |= e.level == LogLevel::Error && e.text.starts_with(expected) &&
                     e.text.find(c.error) != std::string::npos;
        EXPECT_TRUE(found) << "no error '" << c.error << "'";
        auto& freshUi = fresh.engine.Service<UISystem>();
        EXPECT_TRUE(freshUi.Press("Pause"));
        // Exactly one bump: the valid binding ran once and the faulty one did nothing.
        EXPECT_EQ(fresh.engine.Find("Game")->GetComponent<Counter>()->bumps, 1);
    }
}

TEST_F(ButtonTest, ATemplateButtonBoundInsideTheTemplateCallsItsOwnCopy) {
    world.engine.resources().AddSource("Level/Window", R"({"name": "Window", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Counter"}],
        "children": [{"name": "Confirm", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Image"},
            {"type": "Button", "onClick": ["..#Counter.Bump"]}]}]})");
    // The windows need a canvas with a known size above them, since their rectangles stretch over
    // the whole parent.
    GameObject* hud = world.Object("HUD");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>()->SetScreenSize({800, 600});
    GameObject* original = world.engine.resources().LoadTemplate("Level/Window");
    ASSERT_NE(original, nullptr);
    GameObject* first = world.engine.Instantiate(original, &hud->transform());
    first->SetName("First");
    GameObject* second = world.engine.Instantiate(original, &hud->transform());
    EXPECT_TRUE(Errors().empty()) << Errors().front();

    EXPECT_TRUE(ui.Press("Confirm"));  // the topmost: the second window's button
    // The path ".." was written once in the template, yet each copy's button leads to its own
    // window. A binding still tied to the template would have raised the original's count instead.
    EXPECT_EQ(second->GetComponent<Counter>()->bumps, 1);
    EXPECT_EQ(first->GetComponent<Counter>()->bumps, 0);
    EXPECT_EQ(original->GetComponent<Counter>()->bumps, 0);
}

TEST_F(ButtonTest, AWrittenArgumentReachesTheMethodAndSurvivesACopy) {
    // The argument may hold '#', '.' and parentheses of its own (a web address).
    LoadHud(R"x(["Game#Counter.Add(3)", "Game#Counter.Add(-2)", "Game#Counter.Say(https://host/a.b#top (x))",
               "Game#Counter.Say()", "Game#Counter.Paint(blue)", "Game#Counter.Paint(0)"])x");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(ui.Press("Pause"));
    // "Say()" passes an empty text, which is a valid argument, unlike leaving out the parentheses.
    // Paint accepts a name or a number: blue arrives as 1 and 0 as 0.
    const std::vector<std::string> expected{
        "Game.Add(3)", "Game.Add(-2)",  "Game.Say(https://host/a.b#top (x))",
        "Game.Say()",  "Game.Paint(1)", "Game.Paint(0)"};
    EXPECT_EQ(calls, expected);
    // 3 - 2 = 1; Say and Paint leave the count alone.
    EXPECT_EQ(world.engine.Find("Game")->GetComponent<Counter>()->bumps, 1);

    // A copy writes the bindings out and reads them back, arguments included.
    calls.clear();
    GameObject* hud = world.engine.Find("HUD");
    GameObject* copy = world.engine.Instantiate(hud);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    // Looked up through the copy's own transform, because both HUDs now hold a button named Pause.
    Button* copied = copy->transform().Find("Pause")->gameObject().GetComponent<Button>();
    ASSERT_NE(copied, nullptr);
    // Invoked directly, so the result doesn't depend on which of the two overlapping buttons a
    // press would hit.
    copied->onClick.Invoke(world.engine, "Pause");
    EXPECT_EQ(calls, expected);
}

TEST_F(ButtonTest, SwitchesOpenHiddenWindowsAndShowEventsFireOnEveryShow) {
    // Shop starts inactive, yet Open's binding must find it while the scene loads. Its Close
    // button lies over Open when the window is visible, and hiding the window makes Open reachable
    // again.
    world.engine.RegisterSceneSource("Menu", R"({"objects": [
        {"name": "Game", "components": [{"type": "Counter"}]},
        {"name": "Menu", "components": [{"type": "Canvas", "screenSize": [800, 600]}, {"type": "RectTransform"}],
         "children": [
            {"name": "Open", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Image"}, {"type": "Button", "onClick": ["Menu/Shop#ObjectSwitch.Show"]}]},
            {"name": "Shop", "active": false, "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "ObjectSwitch"}, {"type": "ShowEvent", "onShow": ["Game#Counter.Bump"]}],
             "children": [{"name": "Close", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Image"}, {"type": "Button", "onClick": ["Menu/Shop#ObjectSwitch.Hide"]}]}]}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Menu"));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    auto* counter = world.engine.Find("Game")->GetComponent<Counter>();
    EXPECT_EQ(counter->bumps, 0);  // loaded hidden: nothing shown yet
    EXPECT_TRUE(ui.Press("Open"));
    EXPECT_NE(world.engine.Find("Menu/Shop"), nullptr);
    EXPECT_TRUE(ui.Press("Close"));
    // engine.Find doesn't return inactive objects, so null here means that the window is hidden.
    EXPECT_EQ(world.engine.Find("Menu/Shop"), nullptr);
    EXPECT_TRUE(ui.Press("Open"));
    // One bump for each of the two times Open was pressed; hiding the window adds none.
    EXPECT_EQ(counter->bumps, 2);
}

TEST_F(ButtonTest, BindingsAddedByCodeMustNameARegisteredMethod) {
    auto* counter = world.Add<Counter>("Game");
    auto* button = world.Add<Button>("Play");
    EXPECT_TRUE(button->onClick.AddBinding(*counter, "Bump"));
    EXPECT_FALSE(button->onClick.AddBinding(*counter, "Explode"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Button: 'Game' (Counter) has no method 'Explode'"));
    // The argument is given as text and converted when the binding is added, so "five" is refused
    // at once and not at the press.
    EXPECT_TRUE(button->onClick.AddBinding(*counter, "Add", "5"));
    EXPECT_FALSE(button->onClick.AddBinding(*counter, "Add", "five"));
    EXPECT_TRUE(
        world.Logged(LogLevel::Error, "Button: 'Game' (Counter).Add: the argument 'five' does not convert"));
    button->onClick.Invoke(world.engine, "Play");
    // Only the two accepted bindings run: 1 from Bump and 5 from Add.
    EXPECT_EQ(counter->bumps, 6);
}

}  // namespace
}  // namespace nb
