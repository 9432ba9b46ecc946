// The replay file: every record survives writing and reading bit for bit, and a damaged, cut or hostile file
// is refused with the line and the fault named.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/replay.h"

namespace nb {
namespace {

using K = ReplayInput::Kind;

// Encodes replays to text and decodes them again, checks that faulty text is refused, and checks
// how the recorder groups inputs into frames. The sample built here serves three ends: it is the
// source of the round trip, its encoding is cut up to make the truncated files, and it prefills
// the target of each refused decode so that leftovers would show. Its values are picked from the
// awkward ones, such as embedded zero bytes, line ends inside strings and fractions that have no
// exact decimal print.
Replay Sample() {
    Replay r;
    r.SetOption("seed", "12345678901234");
    // The text holds line ends and "3:", which looks like a string's count, so it survives only if
    // strings are read by their stated length.
    r.SetOption("script", "wait 1 s\ntap PauseButton\n# a comment: with 3:colons and spaces\n");
    r.settings.push_back({"Binding.Lamp", SettingKind::String, 0, "Space,Pad:a"});
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int cannot be
    // written as one literal.
    r.settings.push_back({"Points", SettingKind::Int, -2147483647 - 1, ""});
    // The length 3 is given because a plain C string would end at its first zero byte.
    r.settings.push_back({"key with spaces\nand a line", SettingKind::String, 0, std::string("\0\xff\n", 3)});
    r.settings.push_back({"Empty", SettingKind::String, 0, ""});
    // 16 counts the zero byte and the line end: 6 + 1 + 5 + 1 + 3.
    r.files.emplace_back("File.aitd", std::string("binary\0bytes\nend", 16));
    r.clock = {1799129105, 1799129107};
    ReplayFrame first{1.0 / 60, false, 2276, 1280, {}};
    // Key::Count fills the key slot of inputs that are not key presses. A point may lie off the
    // screen (y = -1), and the "ö" in the typed text takes more than one byte, so counts must be
    // in bytes.
    first.inputs = {
        {K::Key, true, Key::LeftArrow, {}, 0, {}},
        {K::Pointer, true, Key::Count, {100.25f, -1}, 3, {}},
        {K::Press, false, Key::Count, {0.1f, 1279.999f}, 1000, {}},
        {K::Type, false, Key::Count, {}, 0, "Löschen 1:2"},
        {K::Backspace, false, Key::Count, {}, 0, {}},
        {K::EndTyping, false, Key::Count, {}, 0, {}},
        {K::Hold, true, Key::Count, {}, 0, {}},
        {K::Device, false, Key::Count, {}, 0, {}, InputDevice::Controller},
        {K::Captured, false, Key::Count, {}, 0, "Pad:leftx-"},
    };
    r.frames.push_back(first);
    r.frames.push_back({0.0, true, 720, 1280, {}});
    r.frames.push_back({1.0 / 3, false, 64, 16384, {{K::Hold, false, Key::Count, {}, 0, {}}}});
    return r;
}

TEST(ReplayFile, EveryRecordComesBackBitForBit) {
    const Replay before = Sample();
    const std::string bytes = EncodeReplay(before);
    Replay after;
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes, after, error)) << error;
    EXPECT_EQ(after, before);
    // Times and points are the same bits, not a rounded print of them.
    EXPECT_EQ(after.frames[0].seconds, 1.0 / 60);
    EXPECT_EQ(after.frames[0].inputs[2].point.y, 1279.999f);
    // Encoding the decoded copy gives the same bytes, so nothing depends on how the replay was
    // built.
    EXPECT_EQ(EncodeReplay(after), bytes);
    // An empty replay (a window closed at once) is a replay too.
    ASSERT_TRUE(DecodeReplay(EncodeReplay(Replay{}), after, error)) << error;
    // The target still held the sample's frames before this decode, so equality also shows that
    // decoding replaces the old content instead of adding to it.
    EXPECT_EQ(after, Replay{});
}

TEST(ReplayFile, ADamagedFileIsRefusedWithTheLineAndTheFault) {
    const std::string good = EncodeReplay(Sample());
    const std::string head = "nightbeam-replay 1\n";
    struct Case {
        const char* label;
        std::string bytes;
        const char* error;  // a fragment the error must hold
    };
    // A frame record holds the time as the hex bits of a double, the held flag, the width and the
    // height. 7ff8000000000000 is a NaN, bff0000000000000 is -1 and 40ac200000000000 is 3600,
    // while plain 0 is zero seconds. A string is written as its byte count, a colon and its bytes,
    // so "50:short" promises more than the file holds.
    const Case cases[] = {
        {"empty", "", "line 1: not a nightbeam replay"},
        {"another file", "{\"result\": \"\"}\n", "line 1: not a nightbeam replay"},
        {"a later version", "nightbeam-replay 2\nend 0\n", "another version"},
        {"cut in the middle", good.substr(0, good.size() / 2), "cut short"},
        {"cut before its end record", good.substr(0, good.rfind("end ")), "before its end record"},
        {"no line end at the end", good.substr(0, good.size() - 1), "ends inside a record (cut short?)"},
        {"frames counted wrong", head + "frame 0 0 720 1280\nend 2\n", "line 3: the end record counts 2"},
        {"text after the end", head + "end 0\nframe 0 0 720 1280\n", "line 3: text after the end"},
        {"an unknown record", head + "frame 0 0 720 1280\njump 1\nend 1\n", "line 3: unknown record 'jump'"},
        {"an input before any frame", head + "key Space 1\nend 0\n", "line 2: 'key' before the first frame"},
        {"an option after the frames", head + "frame 0 0 720 1280\noption seed 1:1\nend 1\n", "an option after"},
        {"no such key", head + "frame 0 0 720 1280\nkey Hyper 1\nend 1\n", "no key is named 'Hyper'"},
        {"a state that is not 0 or 1", head + "frame 0 0 720 1280\nhold 2\nend 1\n", "from 0 to 1"},
        {"more on a line", head + "frame 0 0 720 1280\nhold 1 1\nend 1\n", "line 3: unexpected text"},
        {"a record cut early", head + "frame 0 0 720\nend 1\n", "line 2: the record ends too early"},
        {"a time that is NaN", head + "frame 7ff8000000000000 0 720 1280\nend 1\n", "not a finite number"},
        {"a negative time", head + "frame bff0000000000000 0 720 1280\nend 1\n", "from 0 to 1 s"},
        {"a time of hours", head + "frame 40ac200000000000 0 720 1280\nend 1\n", "from 0 to 1 s"},
        {"a time that is not hex", head + "frame 0.016 0 720 1280\nend 1\n", "hex bits"},
        {"a screen of no width", head + "frame 0 0 0 1280\nend 1\n", "the screen's width"},
        {"a screen too tall", head + "frame 0 0 720 99999999\nend 1\n", "the screen's height"},
        {"a pointer id past the bound", head + "frame 0 0 720 1280\npointer 0 0 99999999 1\nend 1\n", "the pointer"},
        {"a string longer than the file", head + "option script 50:short\nend 0\n", "cut short"},
        {"a string of a hostile size", head + "option script 999999999999:x\nend 0\n", "longer than a replay"},
        {"a string without its count", head + "option script text\nend 0\n", "not a counted string"},
        {"a file outside the data folder", head + "file ../../etc/passwd 1:x\nend 0\n", "not a data-folder file"},
        {"the settings store as a file", head + "file settings.db 1:x\nend 0\n", "not a data-folder file"},
        {"a hidden file", head + "file .profile 1:x\nend 0\n", "not a data-folder file"},
        {"a setting of another type", head + "setting float 1:x 1\nend 0\n", "int or string"},
        {"a setting without a key", head + "setting int 0: 1\nend 0\n", "without a key"},
        {"an int setting out of range", head + "setting int 1:x 4294967296\nend 0\n", "whole number"},
        {"a clock reading after the frames", head + "frame 0 0 720 1280\nclock 5\nend 1\n", "a clock reading after"},
        {"no such device", head + "frame 0 0 720 1280\ndevice mouse\nend 1\n", "touch, keys or pad"},
        {"a clock before 1970", head + "clock -5\nend 0\n", "the clock reading"},
        {"an option name with spaces", head + "option a;b 1:x\nend 0\n", "plain word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts full, so the check for an empty replay after the failure proves that the decoder
        // clears its target.
        Replay r = Sample();
        std::string error;
        EXPECT_FALSE(DecodeReplay(c.bytes, r, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(r, Replay{});  // nothing half-read is left
    }
}

TEST(ReplayFile, TheRecorderPutsInputsBetweenFramesIntoTheNextFrame) {
    Replay r;
    // The recorder writes into r, which has to outlive it.
    ReplayRecorder rec(r);
    rec.Add({K::Hold, true, Key::Count, {}, 0, {}});  // before any frame (a focus change at start)
    rec.BeginFrame();
    rec.Add({K::Key, true, Key::Space, {}, 0, {}});
    // The arguments are the frame's seconds, whether it was held, and the screen's width and
    // height.
    rec.EndFrame(0.0, true, 720, 1280);
    rec.Add({K::Hold, false, Key::Count, {}, 0, {}});  // between frames
    rec.BeginFrame();
    rec.EndFrame(0.02, false, 1280, 720);
    ASSERT_EQ(r.frames.size(), 2u);
    // The input added before BeginFrame() comes first, then the one added inside the frame, so the
    // order of arrival is kept.
    ASSERT_EQ(r.frames[0].inputs.size(), 2u);
    EXPECT_EQ(r.frames[0].inputs[0].kind, K::Hold);
    EXPECT_EQ(r.frames[0].inputs[1].key, Key::Space);
    EXPECT_TRUE(r.frames[0].held);
    ASSERT_EQ(r.frames[1].inputs.size(), 1u);
    EXPECT_FALSE(r.frames[1].inputs[0].on);
    EXPECT_EQ(r.frames[1].seconds, 0.02);
    // Each frame carries its own screen size, so the turn from 720 × 1280 to 1280 × 720 shows up
    // in the second frame alone.
    EXPECT_EQ(r.frames[1].width, 1280);
}

}  // namespace
}  // namespace nb
