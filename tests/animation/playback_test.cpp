// Animator playback: event timing across loops and long frames, the time scale, speeds, Play and CrossFade.
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "animation_fixture.h"
#include "platform/ui.h"
#include "support/rows.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// One timing row. The frame counts in checks are increments while the strings are the whole record
// so far, so {3, ""}, {1, "A"}, {7, "A"}, {1, "AA"} looks after 3, 4, 11 and 12 frames.
struct EventCase {
    const char* label;
    const char* state;  // the controller's only state
    double frame;       // seconds per frame
    // Frames to step, then the events expected so far.
    std::vector<std::pair<int, std::string>> checks;
};

class EventTimingTest : public AnimationTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTimingTest, FiresAtItsTimes) {
    const EventCase& c = GetParam();
    // Has to be set before the first Frames call, because the expected strings of a row hold only
    // for its own frame length.
    world.frame = c.frame;
    Make(OneLayer(c.state));
    int frames = 0;
    for (const auto& [n, expected] : c.checks) {
        world.Frames(n);
        frames += n;
        // The record is never cleared between checks, so an event that is missed or doubled early
        // also spoils the later checks of the row. Comparing the whole string checks order as well
        // as number.
        EXPECT_EQ(recorder->calls, expected) << c.label << ", after " << frames << " frames";
    }
}

// Event times are fractions of the state's length, while the frame length is in seconds. In the
// first row 0.5 of 2 s is 1 s, which is frame 4 at 0.25 s; later loops reach it at 3 s and 5 s,
// frames 12 and 20. In the last row speed 2 makes a pass take 1 s, so the event falls on frames 2
// and 6. In the long-frame row, 3 s over a 1 s loop is three passes, hence ABABAB from a single
// step.
const EventCase kEventCases[] = {
    {"half of a 2 s loop: after 1 s, then once every loop",
     R"({"name": "S", "length": 2, "loop": true, "events": [{"time": 0.5, "function": "A"}]})",
     0.25,
     {{3, ""}, {1, "A"}, {7, "A"}, {1, "AA"}, {8, "AAA"}}},
    {"a state that does not loop fires once",
     R"({"name": "S", "length": 2, "events": [{"time": 0.5, "function": "A"}]})",
     0.25,
     {{3, ""}, {1, "A"}, {40, "A"}}},
    {"time 0 fires on entry and again at every loop start",
     R"({"name": "S", "length": 1, "loop": true, "events": [{"time": 0, "function": "A"}]})",
     0.25,
     {{1, "A"}, {2, "A"}, {1, "AA"}, {4, "AAA"}}},
    {"time 1 of a state that does not loop fires at its end",
     R"({"name": "S", "length": 1, "events": [{"time": 1, "function": "A"}]})",
     0.25,
     {{3, ""}, {1, "A"}, {8, "A"}}},
    {"a long frame over several loops fires each event once per loop, in order",
     R"({"name": "S", "length": 1, "loop": true,
         "events": [{"time": 0.25, "function": "A"}, {"time": 0.75, "function": "B"}]})",
     3.0,
     {{1, "ABABAB"}, {1, "ABABABABABAB"}}},
    {"events fire by time, and in file order at equal times",
     R"({"name": "S", "length": 1,
         "events": [{"time": 0.75, "function": "A"}, {"time": 0.25, "function": "B"},
                    {"time": 0.25, "function": "C"}]})",
     1.0,
     {{1, "BCA"}}},
    {"the state speed scales the clock",
     R"({"name": "S", "length": 2, "loop": true, "speed": 2, "events": [{"time": 0.5, "function": "A"}]})",
     0.25,
     {{1, ""}, {1, "A"}, {4, "AA"}}},
};

INSTANTIATE_TEST_SUITE_P(Events, EventTimingTest, ::testing::ValuesIn(kEventCases),
                         test::RowName());

// Forty frames at a normal scale would be 10 s, or five passes of this state, so the empty record
// and the unchanged time both show that the clock stood still.
TEST_F(AnimationTest, EventsStandStillWhileTheTimeScaleIsZero) {
    Animator* a = Make(
        OneLayer(R"({"name": "S", "length": 2, "loop": true, "events": [{"time": 0.5, "function": "A"}]})"));
    world.Frames(2);  // 0.5 s in
    world.engine.time().SetTimeScale(0);
    world.Frames(40);
    EXPECT_EQ(recorder->calls, "");
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.25f);
    // Playback resumes from 0.5 s without catching up. The event is due at 1 s, so the first frame
    // reaches 0.75 s and fires nothing, and the second fires it.
    world.engine.time().SetTimeScale(1);
    world.Frames(1);
    EXPECT_EQ(recorder->calls, "");
    world.Frames(1);
    EXPECT_EQ(recorder->calls, "A");
}

struct SpeedCase {
    float stateSpeed;
    float parameter;
    // Equals 1 s / 2 s x state speed x parameter, with a negative parameter taken as 0. Speed 1
    // with parameter 2 gives 1.0 rather than 0, since the time of a looping state is not wrapped
    // at the end of a pass.
    float expectedTime;  // normalised, after 1 s of a 2 s clip
};

// This row has no label to print, so it needs its own overload. GoogleTest finds PrintTo by
// argument-dependent lookup, which is why it stands in the same namespace as the struct.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << "speed " << c.stateSpeed << " x " << c.parameter;
}

class SpeedParameterTest : public AnimationTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedParameterTest, ScalesPlayback) {
    const SpeedCase& c = GetParam();
    // OneLayer takes the states, the transitions and the parameters in that order; the empty
    // middle argument means no transitions. std::to_string writes the speed as "2.000000", which
    // is still a valid JSON number.
    Animator* a = Make(OneLayer(R"({"name": "Walk", "length": 2, "loop": true, "speed": )" +
                                    std::to_string(c.stateSpeed) + R"(, "speedParameter": "Speed"})",
                                "", R"({"name": "Speed", "type": "float", "default": 1})"));
    // Set before the first step, so that the whole second is played at this parameter and none of
    // it at the default of 1.
    a->SetFloat("Speed", c.parameter);
    world.Seconds(1.0);
    AnimatorStateInfo info = a->GetCurrentStateInfo();
    EXPECT_FLOAT_EQ(info.normalizedTime, c.expectedTime);
    // The reported speed is the effective one: state speed and parameter multiplied, with the
    // parameter clamped at 0. Speed 1 with parameter -1 therefore reports 0, not -1.
    EXPECT_FLOAT_EQ(info.speed, c.stateSpeed * std::max(0.0f, c.parameter));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedParameterTest,
                         ::testing::Values(SpeedCase{1, 1, 0.5f}, SpeedCase{1, 2, 1.0f},
                                           SpeedCase{1, 0.5f, 0.25f}, SpeedCase{2, 0.5f, 0.5f},
                                           SpeedCase{1, 0, 0}, SpeedCase{1, -1, 0}),
                         test::RowName());  // negative counts as 0

// Idle loops; Talk raises B halfway; Attack (2 s, once) raises C early and D at its end.
const std::string kThreeStates = OneLayer(
    R"({"name": "Idle", "length": 1, "loop": true},
       {"name": "Talk", "length": 1, "loop": true, "events": [{"time": 0.5, "function": "B"}]},
       {"name": "Attack", "length": 2,
        "events": [{"time": 0.1, "function": "C"}, {"time": 1, "function": "D"}]})");

// The name is what the test hands to Play, either a bare state name or a path with the layer in
// front; expected is the bare name of the state that should result.
struct PlayCase {
    const char* name;
    const char* expected;  // "" when the name is not a state of layer 0
};

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayNameTest : public AnimationTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayNameTest, SwitchesAtOnceByPathOrBareName) {
    Animator* a = Make(kThreeStates);
    // Moves Idle on to 0.25, so that a refused Play, which must leave the time alone, can be told
    // from one that restarted the state at 0.
    world.Frames(1);
    a->Play(GetParam().name);
    // Read without a frame in between: Play takes effect inside the call and does not wait for the
    // next animation step.
    AnimatorStateInfo info = a->GetCurrentStateInfo();
    // Tests the first character, which is the terminating zero for "", so rows with an empty
    // expectation take the refusal branch.
    if (*GetParam().expected) {
        EXPECT_EQ(info.name, GetParam().expected);
        EXPECT_EQ(info.fullPath, std::string("Base Layer.") + GetParam().expected);
        EXPECT_FLOAT_EQ(info.normalizedTime, 0);
        EXPECT_TRUE(info.IsName(GetParam().name));
    } else {
        EXPECT_EQ(info.name, "Idle");
        EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
        EXPECT_EQ(Warnings("no state"), 1u);
    }
    EXPECT_FALSE(a->IsInTransition());
}

// A path must carry the right layer name, and names are case-sensitive, so both "Other Layer.Talk"
// and "talk" are refused with a warning.
INSTANTIATE_TEST_SUITE_P(Names, PlayNameTest,
                         ::testing::Values(PlayCase{"Base Layer.Talk", "Talk"}, PlayCase{"Talk", "Talk"},
                                           PlayCase{"Other Layer.Talk", ""}, PlayCase{"talk", ""}),
                         test::RowName());

TEST_F(AnimationTest, PlayStartsAtTheGivenTimeAndRestartsTheCurrentState) {
    Animator* a = Make(kThreeStates);
    // The arguments are the name, the layer and the normalised start time. Starting at 0.5 leaves
    // C at 0.1 behind without firing it, and one 0.25 s frame of the 2 s state then adds 0.125,
    // giving 0.625.
    a->Play("Attack", 0, 0.5f);
    world.Frames(1);  // entry at 0.5 fires the event at exactly 0.5 only; D waits for 1.0
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.625f);
    EXPECT_EQ(recorder->calls, "");
    // Three more frames add 0.375 and bring the state to exactly 1.0, where D fires.
    world.Frames(3);
    EXPECT_EQ(recorder->calls, "D");
    // Play on the state that is already current starts it again from 0. The next frame reaches
    // 0.125 and so passes C at 0.1 a second after D was recorded.
    a->Play("Attack");
    world.Frames(1);
    EXPECT_EQ(recorder->calls, "DC");
}

TEST_F(AnimationTest, CrossFadeRunsTheTargetFromTheStartAndSwitchesAtTheEnd) {
    Animator* a = Make(kThreeStates);
    a->CrossFade("Base Layer.Attack", 0.5f);  // half of 2 s: the fade lasts 1 s

    ASSERT_TRUE(a->IsInTransition());
    EXPECT_EQ(State(a), "Idle");
    EXPECT_EQ(Next(a), "Attack");
    // Each frame is a quarter of the 1 s fade. Until the fade ends the source stays the current
    // state and the target is reported only as the next one.
    std::vector<float> progress;
    for (int i = 0; i < 3; ++i) {
        world.Frames(1);
        progress.push_back(a->GetTransitionInfo().progress);
        EXPECT_EQ(State(a), "Idle");
    }
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    // The target's clock runs during the fade: three frames are 0.75 s of its 2 s, so 0.375.
    EXPECT_FLOAT_EQ(a->GetNextStateInfo().normalizedTime, 0.375f);

    world.Frames(1);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_FALSE(a->GetTransitionInfo().active);
    EXPECT_EQ(State(a), "Attack");
    // The target carries on from where the fade brought it, 1 s into 2 s, and is not entered again
    // when it becomes the current state.
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.5f);
    EXPECT_EQ(Next(a), "");
}

TEST_F(AnimationTest, DuringAFadeOnlyTheTargetsEventsFire) {
    Animator* a = Make(kThreeStates);
    a->Play("Talk");
    world.Frames(1);               // Talk at 0.25: its B at 0.5 is one frame away
    a->CrossFade("Attack", 0.5f);  // 1 s of fade, in which Talk passes 0.5 and 1.5
    // Four frames complete the 1 s fade and bring Attack to 0.5, past C at 0.1 but short of D at
    // 1. A B in the record would mean that the state being left still raised its events.
    world.Frames(4);
    EXPECT_EQ(State(a), "Attack");
    EXPECT_EQ(recorder->calls, "C");
    world.Frames(4);  // Attack reaches its end
    EXPECT_EQ(recorder->calls, "CD");
}

TEST_F(AnimationTest, AFadeInterruptedFadesOnFromItsTarget) {
    Animator* a = Make(kThreeStates);
    a->CrossFade("Attack", 0.5f);
    world.Frames(2);
    // The first fade is only half done here. Starting another makes its target, Attack, the
    // current state at once and drops Idle, so at most two states are in play at a time.
    a->CrossFade("Talk", 1.0f);
    EXPECT_EQ(State(a), "Attack");
    EXPECT_EQ(Next(a), "Talk");
    EXPECT_FLOAT_EQ(a->GetTransitionInfo().progress, 0);
    // Play during a fade cancels it: the named state becomes current and no next state remains.
    a->Play("Idle");
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_EQ(State(a), "Idle");
}

TEST_F(AnimationTest, FadeToTheSameStateRestartsIt) {
    Animator* a = Make(kThreeStates);
    a->Play("Attack");
    world.Frames(2);
    // The fade lasts 0.25 of 2 s, which is two frames. Source and target are the same state but
    // keep separate clocks: the old pass stands at 0.25 while the new one starts at 0.
    a->CrossFade("Attack", 0.25f);
    EXPECT_EQ(State(a), "Attack");
    EXPECT_EQ(Next(a), "Attack");
    world.Frames(2);
    EXPECT_FALSE(a->IsInTransition());
    // The new pass has run 0.5 s of 2 s, so 0.25; a state that had simply played on would be at
    // 0.5. The second C comes from the new pass going through 0.1 again.
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.25f);
    EXPECT_EQ(recorder->calls, "CC");
}

// ---------------------------------------------------------------------------------------------------------
// Who receives events, and what a handler may do

class Other : public Component {
public:
    int b = 0;
    void B() { ++b; }
    // Ties the function name written in an event to the member it calls. The string is what has to
    // match the JSON, not the C++ name.
    static void Methods(MethodTable<Other>& m) { m.Add("B", &Other::B); }
};

// Has no Methods table, so that event delivery also meets a component that handles nothing.
class Plain : public Component {};

TEST_F(AnimationTest, EventsReachOnlyTheAnimatedObjectsComponentsThatHandleThem) {
    ComponentRegistry::Global().Register<Other>("Other");
    ComponentRegistry::Global().Register<Plain>("Plain");
    Animator* a = Make(OneLayer(R"({"name": "S", "length": 1, "loop": true,
        "events": [{"time": 0.25, "function": "A"}, {"time": 0.5, "function": "B"},
                   {"time": 0.75, "function": "Z"}]})"));
    // Make points recorder at the recorder of the object it builds. This copy names it apart from
    // the two recorders added below.
    Recorder* own = recorder;
    Other* other = a->gameObject().AddComponent<Other>();
    a->gameObject().AddComponent<Plain>();
    GameObject* child = world.Object("Child", &a->transform());
    Recorder* childRecorder = child->AddComponent<Recorder>();
    Recorder* stranger = world.Add<Recorder>("Stranger");

    world.Frames(8);  // two loops
    // The recorder and Other both handle B and both receive it, so the first component that
    // handles an event does not use it up. The recorders on the child and on the unrelated object
    // stay empty.
    EXPECT_EQ(own->calls, "ABAB");
    EXPECT_EQ(other->b, 2);
    EXPECT_EQ(childRecorder->calls, "");
    EXPECT_EQ(stranger->calls, "");
    // Z comes round twice in these two loops, yet its missing receiver is reported once.
    EXPECT_EQ(Warnings("animation event 'Z' has no receiver"), 1u);
}

// Stops the animator's layer in the middle of its events, one way per case.
class Interrupter : public Component {
public:
    enum class Mode { Play, Hide, Rebind, Destroy } mode = Mode::Play;
    // Runs as the handler of the first of two events at the same time, so the animator is still in
    // the middle of its step when the mode takes effect.
    void Cut() {
        auto* a = GetComponent<Animator>();
        switch (mode) {
            case Mode::Play:
                a->Play("Other");
                break;
            case Mode::Hide:
                gameObject().SetActive(false);
                break;
            case Mode::Rebind:
                a->Rebind();
                break;
            case Mode::Destroy:
                // Unlike the other modes, this one does not end the step: the row for Destroy
                // expects the second event, A, to be delivered, and the animator to be gone after
                // the two frames.
                engine().Destroy(&gameObject());
                break;
        }
    }
    static void Methods(MethodTable<Interrupter>& m) { m.Add("Cut", &Interrupter::Cut); }
};

struct InterruptCase {
    Interrupter::Mode mode;
    const char* expectedCalls;  // after two frames
    bool alive;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << "mode " << static_cast<int>(c.mode);
}

class InterruptTest : public AnimationTest, public ::testing::WithParamInterface<InterruptCase> {};

// Both events of S stand at 0.25 and fire in file order, so Cut runs before A within the first
// frame. Play moves to Other, whose event at time 0 gives B. Rebind puts S back at 0, so the
// second frame reaches 0.25 and is cut short there again.
TEST_P(InterruptTest, AHandlerThatSwitchesOrHidesEndsTheStep) {
    ComponentRegistry::Global().Register<Interrupter>("Interrupter");
    Animator* a = Make(OneLayer(R"({"name": "S", "length": 1, "loop": true,
        "events": [{"time": 0.25, "function": "Cut"}, {"time": 0.25, "function": "A"}]},
        {"name": "Other", "length": 1, "loop": true, "events": [{"time": 0, "function": "B"}]})"));
    // Turns false once the animator is destroyed, so its fate can be asked without going through
    // the raw pointer, which dangles by then in the Destroy case.
    Ref<Animator> ref(a);
    std::string calls;
    // The recorder dies with its object in the Destroy case, so the calls are also kept in a
    // string that the test owns. Reading recorder->calls after the frames would touch a destroyed
    // component.
    recorder->outliving = &calls;
    a->gameObject().AddComponent<Interrupter>()->mode = GetParam().mode;
    world.Frames(2);
    EXPECT_EQ(calls, GetParam().expectedCalls);
    EXPECT_EQ(static_cast<bool>(ref), GetParam().alive);
}

INSTANTIATE_TEST_SUITE_P(Handlers, InterruptTest,
                         ::testing::Values(InterruptCase{Interrupter::Mode::Play, "B", true},
                                           InterruptCase{Interrupter::Mode::Hide, "", true},
                                           InterruptCase{Interrupter::Mode::Rebind, "", true},
                                           InterruptCase{Interrupter::Mode::Destroy, "A", false}),
                         test::RowName());

// Animators of one controller share what it resolves to; a handler that swaps in another controller while
// that is firing frees the old one (held by nobody else), and the step must end without reading it again.
TEST_F(AnimationTest, AHandlerThatSwapsTheOnlyCopyOfTheControllerEndsTheStep) {
    class Swapper : public Component {
    public:
        // Moved out by Swap, which leaves it null, so there is a controller to hand over just
        // once.
        std::shared_ptr<const AnimatorController> next;
        void Swap() {
            auto* a = GetComponent<Animator>();
            // The order matters: Play looks the name up in the controller in place, and "Other"
            // exists only in the new one.
            a->controller.Set("", std::move(next));
            a->Play("Other");
        }
        static void Methods(MethodTable<Swapper>& m) { m.Add("Swap", &Swapper::Swap); }
    };
    ComponentRegistry::Global().Register<Swapper>("AnimationTestSwapper");
    // Copies the controller into an object with a single owner. Another holder of the one
    // Controller returned could keep it alive through the swap, and the case would then not be
    // tested.
    auto only = std::make_shared<AnimatorController>(*Controller(OneLayer(
        R"({"name": "S", "length": 1, "loop": true, "events": [{"time": 0.25, "function": "Swap"},
            {"time": 0.25, "function": "A"}]})")));
    Animator* a = Make(OneLayer(R"({"name": "Unused", "length": 1})"));
    // Moved rather than copied, so the test keeps no reference and the animator's is the last one.
    a->controller.Set("", std::move(only));
    auto* swapper = a->gameObject().AddComponent<Swapper>();
    swapper->next = Controller(OneLayer(R"({"name": "Other", "length": 1, "loop": true,
        "events": [{"time": 0, "function": "B"}, {"time": 0.5, "function": "C"}]})"));
    // The first frame reaches 0.25 and runs the swap. The two that follow are enough to take Other
    // from its entry, which fires B, to 0.5, which fires C.
    world.Frames(3);
    EXPECT_EQ(recorder->calls, "BC");  // A never fires; the new controller plays from its entry
    EXPECT_EQ(State(a), "Other");
}

TEST_F(AnimationTest, AnimatorsStepInTheOrderTheyWereEnabled) {
    const std::string json =
        OneLayer(R"({"name": "S", "length": 1, "events": [{"time": 0, "function": "A"}]})");
    std::vector<std::string> order;
    Animator* first = Make(json, "First");
    // Make has just replaced recorder with that of the new object, so this has to be done after
    // each Make. Both recorders then write to one list, which shows the order across animators.
    recorder->shared = &order;
    Animator* second = Make(json, "Second");
    recorder->shared = &order;
    world.Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"First", "Second"}));

    order.clear();
    first->gameObject().SetActive(false);
    first->gameObject().SetActive(true);  // starts afresh, at the back of the line
    // Enters the state again, so that its event at time 0 fires once more, without giving up the
    // animator's place in the order.
    second->Rebind();
    world.Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(world.engine.Service<AnimationSystem>().animators(), (std::vector<Animator*>{second, first}));
}

}  // namespace
}  // namespace nb::test

namespace nb::test {
namespace {

// A sweeping radar: the state's yaw track turns the object over each pass, and stops with the state.
TEST_F(AnimationTest, AYawTrackTurnsTheObjectAlongThePass) {
    // Yaw keys are pairs of normalised time and degrees, with straight lines between them. Half a
    // second of the 2 s pass is 0.25 and gives 90 degrees; one second is 0.5 and gives 180.
    Animator* a = Make(OneLayer(R"({"name": "Idle", "length": 1, "loop": true},
                                   {"name": "Rotate", "length": 2, "loop": true, "localYaw": [[0, 0], [1, 360]]})"));
    world.Frame();
    EXPECT_NEAR(a->transform().localEulerAngles().y, 0, 1e-3);  // Idle has no track
    a->Play("Rotate");
    world.Frames(2);  // half a second into a 2 s pass
    EXPECT_NEAR(a->transform().localEulerAngles().y, 90, 1e-2);
    world.Frames(2);
    EXPECT_NEAR(a->transform().localEulerAngles().y, 180, 1e-2);
    a->Play("Idle");
    // Idle writes no yaw at all, so the object keeps the 180 degrees it had and does not return to
    // 0.
    world.Frames(3);
    EXPECT_NEAR(a->transform().localEulerAngles().y, 180, 1e-2);  // left where the sweep was
}

}  // namespace
}  // namespace nb::test

namespace nb::test {
namespace {

// A HUD pop-up: the state's scale and alpha tracks grow and fade the object over each pass, loop or not, and a
// fade track on an object without a canvas group is reported once rather than ignored in silence.
TEST_F(AnimationTest, ScaleAndAlphaTracksFollowThePass) {
    Animator* a = Make(OneLayer(R"({"name": "Hidden", "length": 1, "loop": true, "localAlpha": [[0, 0]]},
                                   {"name": "Pop", "length": 2, "localScale": [[0, 0.5], [0.5, 1.5], [1, 1]],
                                    "localAlpha": [[0, 0], [0.25, 1], [1, 0.5]]})"));
    // Added after the animator was made but before its first step, and the alpha track still finds
    // it.
    auto* group = a->gameObject().AddComponent<CanvasGroup>();
    world.Frame();
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FLOAT_EQ(a->transform().localScale().x, 1) << "a state without a scale track leaves the scale";
    a->Play("Pop");
    world.Frames(2);  // a quarter of the pass
    // A quarter of the pass lies midway between the scale keys 0.5 at 0 and 1.5 at 0.5, so the
    // scale is 1. It applies to all axes, hence the checks on x, z and later y.
    EXPECT_NEAR(a->transform().localScale().x, 1, 1e-4);
    EXPECT_NEAR(a->transform().localScale().z, 1, 1e-4);
    EXPECT_NEAR(group->alpha, 1, 1e-4);
    world.Frames(2);
    EXPECT_NEAR(a->transform().localScale().y, 1.5, 1e-4);
    // At 0.5 of the pass alpha is a third of the way from 1 at 0.25 to 0.5 at 1: 1 - 0.5 / 3 =
    // 5/6.
    EXPECT_NEAR(group->alpha, 5.0 / 6, 1e-4);
    world.Frames(8);  // long past its end: a non-looping state holds its last keys
    EXPECT_NEAR(a->transform().localScale().x, 1, 1e-4);
    EXPECT_NEAR(group->alpha, 0.5, 1e-4);

    // This object has no CanvasGroup. The track is evaluated over four frames but warns once, and
    // the group is not added on the object's behalf.
    Animator* bare = Make(OneLayer(R"({"name": "Fade", "length": 1, "loop": true, "localAlpha": [[0, 1], [1, 0]]})"));
    world.Frames(4);
    EXPECT_EQ(world.log().Count(LogLevel::Warning, "alpha track needs a CanvasGroup"), 1u);
    EXPECT_EQ(bare->gameObject().GetComponent<CanvasGroup>(), nullptr);
}

}  // namespace
}  // namespace nb::test
