// Keyboard state: held keys, the one frame of "went down" and "went up", taps between frames, names, and the
// frame's pointer events, which Input only queues (the UI is not its business).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/ui.h"
#include "support/world.h"

namespace nb {
namespace {

// What a component sees of one key in each of its Updates.
class KeyProbe : public Component {
public:
    Key key = Key::S;
    struct Seen {
        bool held, down, up;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;

protected:
    void Update() override {
        auto& in = engine().Service<Input>();
        seen.push_back({in.GetKey(key), in.GetKeyDown(key), in.GetKeyUp(key)});
    }
};

using Seen = KeyProbe::Seen;

class InputTest : public ::testing::Test {
protected:
    test::World world;
    Input& input = world.engine.Service<Input>();
    KeyProbe* probe = world.Add<KeyProbe>("Probe");
};

TEST_F(InputTest, AKeyHeldForThreeFramesIsDownOnTheFirstOnly) {
    input.SetKey(Key::S, true);
    world.Frames(3);
    input.SetKey(Key::S, false);
    world.Frames(2);
    EXPECT_EQ(probe->seen, (std::vector<Seen>{{true, true, false},
                                              {true, false, false},
                                              {true, false, false},
                                              {false, false, true},
                                              {false, false, false}}));
}

TEST_F(InputTest, ChangesWaitForTheNextFrameStart) {
    world.Frame();
    input.SetKey(Key::Space, true);
    EXPECT_FALSE(input.GetKey(Key::Space));
    EXPECT_FALSE(input.GetKeyDown(Key::Space));
    world.Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
}

TEST_F(InputTest, ATapBetweenTwoFramesIsStillSeen) {
    probe->key = Key::Space;
    input.SetKey(Key::Space, true);
    input.SetKey(Key::Space, false);
    world.Frames(2);
    EXPECT_EQ(probe->seen, (std::vector<Seen>{{false, true, true}, {false, false, false}}));
}

TEST_F(InputTest, RepeatedReportsOfTheSameStateChangeNothing) {
    probe->key = Key::LeftArrow;
    input.SetKey(Key::LeftArrow, true);
    world.Frame();
    input.SetKey(Key::LeftArrow, true);  // key repeat from the window system
    world.Frame();
    input.SetKey(Key::RightArrow, false);  // released without having been pressed
    world.Frame();
    EXPECT_EQ(probe->seen,
              (std::vector<Seen>{{true, true, false}, {true, false, false}, {true, false, false}}));
    EXPECT_FALSE(input.GetKeyUp(Key::RightArrow));
}

TEST_F(InputTest, AWhileThePauseLastsKeysStillWork) {
    world.engine.time().SetTimeScale(0);
    input.SetKey(Key::Space, true);
    world.Frame();
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
}

TEST_F(InputTest, UnknownKeysAreRefused) {
    input.SetKey(Key::Count, true);
    input.SetKey(static_cast<Key>(-1), true);
    world.Frame();
    EXPECT_EQ(world.log().Count(LogLevel::Error, "Input: SetKey with an unknown key"), 2u);
    EXPECT_FALSE(input.GetKey(Key::Count));
}

TEST_F(InputTest, PointerEventsBecomeTheFramesAtItsStartAndAreTakenOnce) {
    input.PointerDown({1, 2}, 7);
    input.PointerUp({3, 4}, 7);
    EXPECT_TRUE(input.TakePointerEvents().empty());  // queued, not yet this frame's
    world.Frame();
    const auto events = input.TakePointerEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(events[0].position.x, 1);
    EXPECT_EQ(events[0].pointerId, 7);
    EXPECT_FALSE(events[1].down);
    EXPECT_EQ(events[1].position.y, 4);
    EXPECT_TRUE(input.TakePointerEvents().empty());
    // The input service stands below the UI: making it makes no UI system to deliver to.
    EXPECT_EQ(world.engine.FindService<UISystem>(), nullptr);
}

TEST(KeyNames, NamesReadBackToTheirKeys) {
    struct Case {
        const char* name;
        std::optional<Key> key;
    };
    const Case cases[] = {{"Space", Key::Space},   {"S", Key::S},          {"LeftArrow", Key::LeftArrow},
                          {"Alpha0", Key::Alpha0}, {"F12", Key::F12},      {"space", std::nullopt},
                          {"", std::nullopt},      {"Count", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
    EXPECT_EQ(EnumName(Key::RightArrow), "RightArrow");
}

}  // namespace
}  // namespace nb
