// The controls page: a row per action with its keys and controller inputs, a press bound and stored in
// "Binding.<Action>", the conflicts it makes shown, the reset to the defaults; and which inputs conflict.
#include <gtest/gtest.h>

#include <string>

#include "menu_world.h"
#include "menus/controls_window.h"
#include "platform/input.h"
#include "player/input_actions.h"

namespace nb {
namespace {

using test::MenuWorld;

class ControlsWindowTest : public ::testing::Test {
protected:
    void Open() {
        w.BootToMenu();
        ASSERT_TRUE(w.Tap("SettingsButton"));
        w.Frame();
        ASSERT_TRUE(w.Tap("ControlsButton"));
        w.Frame();
        page = w.engine.FindObjectOfType<ControlsWindow>();
        ASSERT_NE(page, nullptr);
    }
    std::string Row(const std::string& action, const char* part) {
        return w.Label("MainMenu/Controls/Rows/Control" + action + "/" + part);
    }
    // The press the window's input would hand over while the page waits for one.
    void Press(const std::string& name) {
        Input& input = w.engine.Service<Input>();
        ASSERT_TRUE(input.capturing());
        input.Captured(name);
        w.Frame();
    }

    MenuWorld w;
    ControlsWindow* page = nullptr;
};

TEST_F(ControlsWindowTest, APressIsBoundStoredAndItsConflictShownUntilTheDefaultsAreBack) {
    Open();
    Input& input = w.engine.Service<Input>();
    EXPECT_EQ(Row("Lamp", "Label"), "Lamp on / off");
    EXPECT_EQ(Row("Lamp", "Keys"), "Space");
    EXPECT_EQ(Row("Lamp", "Pad"), "A");
    EXPECT_EQ(Row("RotateLeft", "Pad"), "D-pad ←, LB, LS ←");
    EXPECT_EQ(Row("Lamp", "Conflict"), "<hidden>");
    EXPECT_FALSE(w.IsShowing("MainMenu/Controls/Prompt"));

    // A key replaces the keys and leaves the controller's inputs.
    const uint64_t version = input.bindingsVersion();
    ASSERT_TRUE(w.Tap("MainMenu/Controls/Rows/ControlLamp/Bind"));
    EXPECT_TRUE(w.IsShowing("MainMenu/Controls/Prompt"));
    EXPECT_EQ(Row("Lamp", "Keys"), "…");
    Press("L");
    EXPECT_EQ(w.settings().GetString("Binding.Lamp"), "L,Pad:a");
    EXPECT_EQ(Row("Lamp", "Keys"), "L");
    EXPECT_FALSE(w.IsShowing("MainMenu/Controls/Prompt"));
    EXPECT_GT(input.bindingsVersion(), version) << "the window is told to read the bindings again";

    // A controller button another action of play holds: both rows say so, and it is stored as pressed.
    ASSERT_TRUE(w.Tap("MainMenu/Controls/Rows/ControlLamp/Bind"));
    Press("Pad:x");
    EXPECT_EQ(w.settings().GetString("Binding.Lamp"), "L,Pad:x");
    EXPECT_EQ(Row("Lamp", "Conflict"), "Also bound to Kill all");
    EXPECT_EQ(Row("PowerUp1", "Conflict"), "Also bound to Lamp on / off");
    // The menus' own Left stays apart from the turn's: another moment, no conflict.
    EXPECT_EQ(Row("NavigateLeft", "Conflict"), "<hidden>");

    // The words follow the language.
    ASSERT_TRUE(w.Tap("MainMenu/Controls/BackButton"));
    ASSERT_TRUE(w.Tap("LangRu"));
    ASSERT_TRUE(w.Tap("ControlsButton"));
    w.Frame();
    EXPECT_EQ(Row("Lamp", "Conflict"), "Также для: Уничтожить всех");

    ASSERT_TRUE(w.Tap("ResetControls"));
    for (const InputAction& a : GameInputActions()) {
        if (ControlsGroup(a.name)) {
            EXPECT_EQ(w.settings().GetString("Binding." + a.name), a.defaults) << a.name;
        }
    }
    EXPECT_EQ(Row("Lamp", "Keys"), "Space");
    EXPECT_EQ(Row("Lamp", "Conflict"), "<hidden>");
    EXPECT_EQ(Row("PowerUp1", "Conflict"), "<hidden>");
}

TEST_F(ControlsWindowTest, LeavingThePageStopsWaitingAndBindsNothing) {
    Open();
    ASSERT_TRUE(w.Tap("MainMenu/Controls/Rows/ControlPause/Bind"));
    ASSERT_TRUE(w.engine.Service<Input>().capturing());
    ASSERT_TRUE(w.Tap("MainMenu/Controls/BackButton"));
    w.Frame();
    EXPECT_FALSE(w.engine.Service<Input>().capturing());
    EXPECT_FALSE(w.settings().HasKey("Binding.Pause"));
}

// Escape and the controller's B and Back call the wait off: the page stays, the binding stays as it was,
// whether stored or the default.
TEST_F(ControlsWindowTest, EscapeOrTheControllersBackCancelsTheWaitAndKeepsTheBinding) {
    Open();
    Input& input = w.engine.Service<Input>();
    ASSERT_TRUE(w.Tap("MainMenu/Controls/Rows/ControlLamp/Bind"));
    Press("L");
    ASSERT_EQ(w.settings().GetString("Binding.Lamp"), "L,Pad:a");
    for (const char* cancel : {"Escape", "Pad:b", "Pad:back"}) {
        for (const char* action : {"Lamp", "Pause", "Back"}) {
            SCOPED_TRACE(std::string(cancel) + " while " + action + " waits");
            const bool stored = w.settings().HasKey(std::string("Binding.") + action);
            const std::string before = w.settings().GetString(std::string("Binding.") + action);
            const std::string keys = Row(action, "Keys"), pad = Row(action, "Pad");
            const uint64_t version = input.bindingsVersion();
            ASSERT_TRUE(w.Tap(std::string("MainMenu/Controls/Rows/Control") + action + "/Bind"));
            Press(cancel);
            EXPECT_EQ(page->listening(), -1);
            EXPECT_FALSE(input.capturing());
            EXPECT_FALSE(w.IsShowing("MainMenu/Controls/Prompt"));
            EXPECT_TRUE(w.IsShowing("MainMenu/Controls")) << "the cancel does not leave the page";
            EXPECT_EQ(w.settings().HasKey(std::string("Binding.") + action), stored);
            EXPECT_EQ(w.settings().GetString(std::string("Binding.") + action), before);
            EXPECT_EQ(Row(action, "Keys"), keys);
            EXPECT_EQ(Row(action, "Pad"), pad);
            EXPECT_EQ(input.bindingsVersion(), version) << "nothing changed to read again";
        }
    }
    // The wait is over: the next press binds again.
    ASSERT_TRUE(w.Tap("MainMenu/Controls/Rows/ControlLamp/Bind"));
    Press("K");
    EXPECT_EQ(w.settings().GetString("Binding.Lamp"), "K,Pad:a");
}

TEST(ControlsConflicts, OnlyInputsSharedWithinOneMomentConflict) {
    struct Case {
        const char* label;
        const char* action;
        const char* input;
        std::vector<std::string> conflicts;  // of `action` once `input` is bound to it
    };
    const Case cases[] = {
        {"the defaults", "Lamp", "Space", {}},
        {"a turn on the lamp's key", "RotateLeft", "Space", {"Lamp"}},
        {"a turn on another turn's stick", "RotateLeft", "Pad:leftx+", {"RotateRight"}},
        {"the lamp on the prompt's Return", "Lamp", "Return", {}},
        {"Back on the highlight's Down", "Back", "Down", {"NavigateDown"}},
        {"pause on Back's B", "Pause", "Pad:b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemorySettings store;
        std::vector<ControlBinding> controls = ReadControls(store);
        std::size_t index = controls.size();
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].action == c.action) index = i;
        ASSERT_LT(index, controls.size());
        BindInput(controls[index], c.input);
        EXPECT_EQ(ConflictsOf(controls, index), c.conflicts);
    }
    // Every action of the defaults is free of conflicts.
    MemorySettings store;
    const std::vector<ControlBinding> defaults = ReadControls(store);
    for (std::size_t i = 0; i < defaults.size(); ++i) EXPECT_TRUE(ConflictsOf(defaults, i).empty()) << defaults[i].action;
}

}  // namespace
}  // namespace nb
