// Input fields: the text, its limit and the edit callback; typing as the front end feeds it; the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_world.h"

namespace nb {
namespace {

// Types into an input field through its own methods and through UISystem, then checks the stored
// text, the label that displays it, the placeholder and the change callback. The scene wires the
// field's onValueChanged to an EditRecorder, which appends the field's current text to the list
// this pointer leads to. InputFieldTest points it at its own list before each test and clears it
// afterwards, so each entry in that list stands for one callback.
std::vector<std::string>* g_edits = nullptr;

class EditRecorder : public Component {
public:
    // Filled from the scene, where "Form/Word" names the object that holds the field.
    Ref<InputField> field;
    void Edited() {
        // Reads the text back from the field during the callback, so the tests also prove that the
        // new text is stored before the callback runs.
        if (g_edits) g_edits->push_back(field ? field->text() : "<no field>");
    }
    static void Fields(FieldTable<EditRecorder>& f) { f.Add("field", &EditRecorder::field); }
    static void Methods(MethodTable<EditRecorder>& m) { m.Add("Edited", &EditRecorder::Edited); }
};

class InputFieldTest : public ::testing::Test {
protected:
    test::World world;
    UISystem& ui = world.engine.Service<UISystem>();
    std::vector<std::string> edits;
    InputField* field = nullptr;
    Text* shown = nullptr;
    GameObject* placeholder = nullptr;

    void SetUp() override {
        // Has to precede LoadScene, which creates this component by its name.
        ComponentRegistry::Global().Register<EditRecorder>("EditRecorder");
        g_edits = &edits;
        // Word fills the upper half of the form and Elsewhere the lower, so a press on one can't
        // land on the other.
        world.engine.RegisterSceneSource("Form", R"({"objects": [
            {"name": "Form", "components": [{"type": "Canvas", "screenSize": [800, 600]}, {"type": "RectTransform"},
                                            {"type": "EditRecorder", "field": "Form/Word"}],
             "children": [
                {"name": "Word", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Image"},
                    {"type": "InputField", "textComponent": "./Typed", "placeholder": "./Hint", "characterLimit": 6,
                     "onValueChanged": ["Form#EditRecorder.Edited"]}],
                 "children": [
                    {"name": "Typed", "components": [{"type": "RectTransform"}, {"type": "Text", "raycastTarget": false}]},
                    {"name": "Hint", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "type here"}]}]},
                {"name": "Elsewhere", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
                    {"type": "Image"}]}]}]})");
        ASSERT_TRUE(world.engine.LoadScene("Form"));
        GameObject* word = world.engine.Find("Form/Word");
        field = word->GetComponent<InputField>();
        shown = world.engine.Find("Form/Word/Typed")->GetComponent<Text>();
        placeholder = world.engine.Find("Form/Word/Hint");
        // The tests use this pointer without checking it; a fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_NE(field, nullptr);
    }
    void TearDown() override { g_edits = nullptr; }
};

TEST_F(InputFieldTest, EveryChangeOfTheTextIsShownAndReported) {
    EXPECT_TRUE(placeholder->activeSelf());
    field->SetText("RES");
    field->SetText("RES");        // no change, no call
    field->SetText("RESETTING");  // cut to six characters
    EXPECT_EQ(field->text(), "RESETT");
    EXPECT_EQ(shown->text, "RESETT");
    EXPECT_FALSE(placeholder->activeSelf());
    field->SetText("");
    EXPECT_TRUE(placeholder->activeSelf());
    // Three calls for four SetText: the repeated "RES" is missing, and "RESETTING" appears already
    // cut to its first six characters.
    EXPECT_EQ(edits, (std::vector<std::string>{"RES", "RESETT", ""}));
}

TEST_F(InputFieldTest, TypingCountsCharactersNotBytes) {
    // Six characters of two bytes each fit the limit of six; the seventh does not.
    field->Append("ЛЁЖИЩЭЮ");
    EXPECT_EQ(field->text(), "ЛЁЖИЩЭ");
    // Removes the whole two-byte character; dropping a single byte would leave broken UTF-8.
    field->Backspace();
    EXPECT_EQ(field->text(), "ЛЁЖИЩ");
    field->SetText("");
    field->Append("a\tb\nc\x7f");  // one line of printable text
    // The tab, the line break and the delete character (0x7f) are dropped, and the letters around
    // them are kept.
    EXPECT_EQ(field->text(), "abc");
    field->Backspace();
    field->Backspace();
    field->Backspace();
    field->Backspace();  // nothing left to remove: no change, no call
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(edits.back(), "");
    // Seven changes: two Appends, the SetText that empties the field, and four Backspaces that
    // removed something. An Append of several characters counts once.
    EXPECT_EQ(edits.size(), 7u);

    // Blocks both routes, Append on the field itself and typing by name through UISystem; the
    // latter also returns false and logs a warning.
    field->interactable = false;
    field->Append("x");
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(ui.SetInputText("Word", "x"));
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "no input field named 'Word' takes typing"));
}

TEST_F(InputFieldTest, APressGivesTheFocusAndAPressElsewhereTakesItAway) {
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(ui.Press("Word"));
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(ui.FocusedInputField(), field);
    ui.Press("Typed");  // the field's own text takes no presses: the field under it gets this one
    EXPECT_TRUE(field->isFocused());
    ui.Press("Elsewhere");
    EXPECT_FALSE(field->isFocused());

    // Takes the focus back first, since the press on Elsewhere removed it and hiding an unfocused
    // field would prove nothing.
    ui.Press("Word");
    field->gameObject().SetActive(false);  // a hidden field takes no more typing
    EXPECT_EQ(ui.FocusedInputField(), nullptr);
}

TEST_F(InputFieldTest, ScriptsTypeIntoAFieldByName) {
    EXPECT_TRUE(ui.SetInputText("Word", "RESET"));
    EXPECT_EQ(field->text(), "RESET");
    // The whole word arrives as one change, not one for each letter.
    EXPECT_EQ(edits, (std::vector<std::string>{"RESET"}));
    // Elsewhere exists but has no input field, and Nothing matches no object; both are refused in
    // the same way.
    EXPECT_FALSE(ui.SetInputText("Elsewhere", "x"));
    EXPECT_FALSE(ui.SetInputText("Nothing", "x"));
}

}  // namespace
}  // namespace nb
