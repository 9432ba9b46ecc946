// Scripts of timed inputs: the parse, its errors, settings before the start and the timing of waits.
#include <gtest/gtest.h>

#include "app/script.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/world.h"

namespace nb {
namespace {

// Feeds script text to Script::Parse and checks the commands or the message it gives back, then
// plays parsed scripts against a test world. A good parse fills a list of commands, each with a
// kind and a name, text or number; a bad one returns false with the line at fault. The playing
// tests move the script into a ScriptPlayer and call BeforeFrame ahead of the world's frame, so a
// key it sends is seen by Input in that same frame. Stored settings go in through ApplySettings
// before the first of those calls.
TEST(ScriptParse, ReadsEveryCommand) {
    Script s;
    std::string error;
    ASSERT_TRUE(Script::Parse(R"(# a comment
set int CombatTutorial 1
set string CurentSelectedWorld   Old Gas Station
wait 2.5 s
wait 30 frames   # trailing comment
press RotateRight
release RotateRight
tap HUD/Content/TapToContinue
key down Space
key up Space
key tap S
type ResetInput  RESET  the word
wait for HUD/Tap To Continue
)",
                              s, error))
        << error;
    using K = ScriptCommand::Kind;
    // The kinds are compared as one list, so a lost, extra or swapped command fails. Twelve are
    // expected from the text: the line that is only a comment adds none, and the comment after
    // "wait 30 frames" is cut off.
    std::vector<K> kinds;
    for (auto& c : s.commands) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::SetInt, K::SetString, K::WaitSeconds, K::WaitFrames, K::Press,
                                     K::Release, K::Tap, K::KeyDown, K::KeyUp, K::KeyTap, K::Type,
                                     K::WaitFor}));
    // The extra spaces before the value are dropped, while the ones between its words stay.
    EXPECT_EQ(s.commands[1].text, "Old Gas Station");
    EXPECT_DOUBLE_EQ(s.commands[2].number, 2.5);
    EXPECT_EQ(s.commands[6].name, "HUD/Content/TapToContinue");
    EXPECT_EQ(s.commands[10].name, "ResetInput");
    EXPECT_EQ(s.commands[10].text, "RESET  the word");  // the rest of the line, inner spaces kept
    EXPECT_EQ(s.commands[11].name, "HUD/Tap To Continue");
}

TEST(ScriptParse, NamesTheLineOfABadCommand) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"jump", "line 1: unknown command 'jump'"},
        {"\nwait 2", "line 2: expected: wait N s, or wait N frames"},
        {"wait 1.5 frames", "line 1: expected a whole number of frames"},
        {"wait -1 s", "line 1: expected a number of seconds, 0 or more"},
        {"set int Points many", "line 1: expected an integer from"},
        {"wait 1 s\nset int Points 5", "line 2: stored settings can only be set before"},
        {"key down Banana", "line 1: expected: key down|up|tap KEYNAME"},
        {"press", "line 1: expected a control name after press"},
        {"type", "line 1: expected: type FIELD TEXT"},
        {"wait for", "line 1: expected: wait for CONTROL"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(Script::Parse(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " → " << error;
    }
}

// Numbers a script may not hold: non-finite, hex, or past the range of what they are stored in. Each is
// refused with its line instead of being cast (undefined behaviour) or waiting for ever.
TEST(ScriptParse, RefusesNumbersOutsideWhatTheyAreFor) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The integer rows sit just outside the limits or far beyond them: -2147483649 is one below
    // the lowest int. 1e400 is past the largest double, while 1e30 is a finite whole number that
    // is still too many frames.
    const Case cases[] = {
        {"wait nan s", "line 1: expected a number of seconds"},
        {"wait inf s", "line 1: expected a number of seconds"},
        {"wait 0x10 s", "line 1: expected a number of seconds"},
        {"\nwait 1e400 s", "line 2: expected a number of seconds"},
        {"wait nan frames", "line 1: expected a whole number of frames"},
        {"wait 1e30 frames", "line 1: expected a whole number of frames from 0 to"},
        {"set int Points 3000000000", "line 1: expected an integer from -2147483648 to 2147483647"},
        {"set int Points -2147483649", "line 1: expected an integer from -2147483648 to 2147483647"},
        {"set int Points 1e300", "line 1: expected an integer from"},
        {"set int Points 0x10", "line 1: expected an integer from"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(Script::Parse(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " → " << error;
    }
    // The accepted side of the same limits: both ends of the int range, a whole number written
    // with an exponent, a fraction of a second, and lines ending in \r\n as well as \n.
    Script s;
    std::string error;
    ASSERT_TRUE(Script::Parse(
        "set int A 2147483647\r\nset int B -2147483648\nwait 1e2 frames\nwait 0.25 s\r\n", s, error))
        << error;
    // A double holds every 32-bit integer exactly, so number can be compared without a tolerance.
    EXPECT_EQ(s.commands[0].number, 2147483647.0);
    EXPECT_EQ(s.commands[1].number, -2147483648.0);
    EXPECT_EQ(s.commands[2].number, 100.0);
}

TEST(ScriptParse, BinaryBytesAreQuotedInMessagesNotEchoed) {
    Script s;
    std::string error;
    // The length is given because the text holds a zero byte, where a plain C string would end. It
    // counts 7 bytes for the first line with its newline, 6 up to and including the zero, and 4
    // for "jump": 17.
    EXPECT_FALSE(Script::Parse(std::string("# fine\n\x1B[2J\xFF\x00jump", 17), s, error));
    EXPECT_EQ(error, "line 2: unknown command '\\x1B[2J\\xFF\\x00jump'");
    // A byte of 0xC3 on its own is not valid UTF-8, so the message must not carry it as it is.
    EXPECT_FALSE(Script::Parse("key down \xC3", s, error));
    EXPECT_EQ(error.find('\xC3'), std::string::npos) << error;
}

TEST(ScriptPlay, SettingsComeFirstAndWaitsCountFramesOrGameTime) {
    test::World world{1, 0.1};
    Script s;
    std::string error;
    ASSERT_TRUE(
        Script::Parse("set int Points 250\nset string Lang de\nwait 3 frames\nkey down Space\n"
                      "wait 1 s\nkey up Space\n",
                      s, error));
    ScriptPlayer player(std::move(s));
    // This comes before any BeforeFrame call and handles the two set commands, so the first wait
    // starts counting on frame 1.
    player.ApplySettings(world.engine);
    EXPECT_EQ(world.engine.settings().GetInt("Points"), 250);
    EXPECT_EQ(world.engine.settings().GetString("Lang"), "de");

    auto& input = world.engine.Service<Input>();
    int frame = 0, downAt = -1, upAt = -1;
    // A wait in seconds counts game time, which would stand still at a time scale of 0.
    world.engine.time().SetTimeScale(1);
    // The bound of 100 frames turns a script that never finishes into a failed check instead of a
    // hang. The frame number goes up before the keys are read, so the first pass records as frame
    // 1.
    while (!player.Finished() && frame < 100) {
        player.BeforeFrame(world.engine);
        world.Frame();
        ++frame;
        if (input.GetKeyDown(Key::Space)) downAt = frame;
        if (input.GetKeyUp(Key::Space)) upAt = frame;
    }
    // Three frames of waiting, then the key goes down on the fourth; one second at 0.1 s a frame later it
    // comes up again.
    EXPECT_EQ(downAt, 4);
    // One second at 0.1 s a frame is 10 frames, and 4 + 10 = 14.
    EXPECT_EQ(upAt, 14);
}

TEST(ScriptPlay, AWaitForAControlHoldsTheScriptUntilATapWouldReachIt) {
    test::World world;
    GameObject* canvas = world.Object("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->SetScreenSize({800, 600});
    // Both children are stretched over the whole canvas by their anchors, so they overlap, and the
    // Image gives each something for a tap to hit.
    auto child = [&](const char* name) {
        GameObject* g = world.Object(name, &canvas->transform());
        auto* rect = g->AddComponent<RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        g->AddComponent<Image>();
        return g;
    };
    GameObject* prompt = child("Prompt");
    GameObject* cover = child("Cover");  // drawn after the prompt, over it
    GameObject* label = world.Object("Label", &prompt->transform());
    label->AddComponent<RectTransform>();
    label->AddComponent<Text>()->raycastTarget = false;  // the tap lands on the prompt it sits on
    // Hidden at first, so the wait has to hold for a control that exists but is not showing.
    prompt->SetActive(false);
    Script s;
    std::string error;
    ASSERT_TRUE(Script::Parse("wait for Prompt\nkey tap Space\nwait for Canvas/Prompt/Label\nkey tap S\n", s, error))
        << error;
    ScriptPlayer player(std::move(s));
    auto& input = world.engine.Service<Input>();
    int spaceAt = -1;
    // Frames 1 and 2 have the prompt hidden, 3 to 5 have it showing under the cover, and from 6 it
    // is free. The changes are made before BeforeFrame, so the player meets them in the same
    // frame.
    for (int frame = 1; frame <= 10 && !player.Finished(); ++frame) {
        if (frame == 3) prompt->SetActive(true);  // showing, but covered
        if (frame == 6) cover->SetActive(false);
        player.BeforeFrame(world.engine);
        EXPECT_EQ(player.Waiting(), frame < 6) << frame;
        world.Frame();
        if (spaceAt < 0 && input.GetKeyDown(Key::Space)) spaceAt = frame;
    }
    // Held until the frame nothing covered it; a wait for what is there already holds nothing.
    EXPECT_EQ(spaceAt, 6);
    // The second wait names the label by its path. The label takes no taps itself, but the prompt
    // under it is its parent, so the wait counts it as reachable.
    EXPECT_TRUE(player.Finished());
}

TEST(ScriptPlay, APressOfAMissingControlIsAWarningNotAFailure) {
    test::World world;
    Script s;
    std::string error;
    ASSERT_TRUE(Script::Parse("tap Nowhere\n", s, error));
    ScriptPlayer player(std::move(s));
    // One call is enough: the tap finds nothing, logs the script line it came from and is used up,
    // which leaves the script finished.
    player.BeforeFrame(world.engine);
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "script line 1: no control 'Nowhere' to press"));
    EXPECT_TRUE(player.Finished());
}

TEST(ScriptPlay, TypingSetsAShowingFieldsText) {
    test::World world;
    GameObject* form = world.Object("Form");
    form->AddComponent<RectTransform>();
    form->AddComponent<Canvas>()->SetScreenSize({800, 600});
    GameObject* word = world.Object("Word", &form->transform());
    word->AddComponent<RectTransform>();
    auto* field = word->AddComponent<InputField>();
    Script s;
    std::string error;
    ASSERT_TRUE(Script::Parse("type Word RESET\ntype Missing x\n", s, error)) << error;
    ScriptPlayer player(std::move(s));
    // Neither command waits, so both run in this one call. The failed second one shows that a
    // missing field leaves the text typed before it in place.
    player.BeforeFrame(world.engine);
    EXPECT_EQ(field->text(), "RESET");
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "script line 2: no input field 'Missing' to type into"));
}

}  // namespace
}  // namespace nb
