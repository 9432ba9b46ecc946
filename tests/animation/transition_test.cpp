// Animator state machine: triggers, conditions, exit times, Rebind, re-enabling and unknown names.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "support/rows.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// The player's character, roughly: Idle and Run swap on triggers, Death is reachable from anywhere,
// and Float leaves only Idle.
const std::string kCharacter = OneLayer(
    R"({"name": "Idle", "length": 1, "loop": true},
       {"name": "Run", "length": 0.5, "loop": true},
       {"name": "Float", "length": 1, "loop": true},
       {"name": "Death", "length": 1})",
    R"({"from": "Idle", "to": "Run", "trigger": "Run"},
       {"from": "Run", "to": "Idle", "trigger": "Idle"},
       {"from": "Idle", "to": "Float", "trigger": "Float"},
       {"from": "Any", "to": "Death", "trigger": "Death"})",
    R"({"name": "Run", "type": "trigger"}, {"name": "Idle", "type": "trigger"},
       {"name": "Float", "type": "trigger"}, {"name": "Death", "type": "trigger"})");

// One trigger set in one state. The last two columns belong together: the first says where the
// trigger led, the second whether it was used up on the way.
struct TriggerCase {
    const char* start;
    const char* trigger;
    const char* after;            // the state one frame later
    const char* afterBackToIdle;  // after Play("Idle") and one more frame: shows whether the trigger was used
};

void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.start << " + " << c.trigger;
}

class TriggerTest : public AnimationTest, public ::testing::WithParamInterface<TriggerCase> {};

// The transitions here have no duration, so the step that takes the trigger already ends in the
// target state, with no fade to wait for.
TEST_P(TriggerTest, FollowsItsTransitionInTheNextStepAndStaysSetUntilUsed) {
    const TriggerCase& c = GetParam();
    Animator* a = Make(kCharacter);
    a->Play(c.start);
    world.Frames(1);
    a->SetTrigger(c.trigger);
    EXPECT_EQ(State(a), c.start) << "a trigger waits for the next animation step";
    world.Frames(1);
    EXPECT_EQ(State(a), c.after) << c.start << " + " << c.trigger;
    // Idle is the state that leaves on Run and Float, so going back there brings out a trigger
    // that is still set. With Death + Run, nothing leaves Death on Run; the trigger waits, and
    // Idle follows it to Run one frame later.
    a->Play("Idle");
    world.Frames(1);
    EXPECT_EQ(State(a), c.afterBackToIdle) << c.start << " + " << c.trigger;
}

// In the row Death + Death the state name is the same before and after, so only the last column
// shows that the transition was taken: a trigger left set would lead from Idle straight back to
// Death through Any.
INSTANTIATE_TEST_SUITE_P(
    Character, TriggerTest,
    ::testing::Values(TriggerCase{"Idle", "Run", "Run", "Idle"},       // from a state
                      TriggerCase{"Run", "Idle", "Idle", "Idle"},      //
                      TriggerCase{"Run", "Death", "Death", "Idle"},    // from Any
                      TriggerCase{"Death", "Death", "Death", "Idle"},  // Any re-enters its own target
                      TriggerCase{"Death", "Run", "Death", "Run"},     // not from a state it does not leave
                      TriggerCase{"Run", "Float", "Run", "Float"}),
                         test::RowName());

TEST_F(AnimationTest, ResetTriggerClearsATriggerNotYetUsed) {
    Animator* a = Make(kCharacter);
    // Nothing leaves Death on Run, so the trigger survives the frame and is still set when
    // ResetTrigger is called. Were it not cleared, the frames in Idle would follow it to Run.
    a->Play("Death");
    a->SetTrigger("Run");
    world.Frames(1);
    a->ResetTrigger("Run");
    a->Play("Idle");
    world.Frames(2);
    EXPECT_EQ(State(a), "Idle");
}

// Sets a trigger in its Update and reads the state in its LateUpdate of the same frame.
class Driver : public Component {
public:
    std::string seenLate;
    void Update() override {
        // Sets the trigger on the first Update only, so what LateUpdate sees comes from a single
        // request.
        if (!done) GetComponent<Animator>()->SetTrigger("Run");
        done = true;
    }
    void LateUpdate() override { seenLate = GetComponent<Animator>()->GetCurrentStateInfo().name; }

private:
    bool done = false;
};

// Pins the order within a frame: Update first, then the animation step, then LateUpdate. Code that
// reads the animator in LateUpdate relies on seeing the result of triggers set earlier in the same
// frame.
TEST_F(AnimationTest, ATriggerSetInUpdateIsTakenBeforeLateUpdate) {
    Animator* a = Make(kCharacter);
    Driver* d = a->gameObject().AddComponent<Driver>();
    world.Frames(1);
    EXPECT_EQ(d->seenLate, "Run");
}

TEST_F(AnimationTest, ATransitionWithADurationCrossFades) {
    Animator* a = Make(OneLayer(R"({"name": "Idle", "length": 1, "loop": true},
                                  {"name": "Run", "length": 2, "loop": true})",
                                R"({"from": "Idle", "to": "Run", "trigger": "Run", "duration": 0.25})",
                                R"({"name": "Run", "type": "trigger"})"));
    // The first frame takes the trigger and starts the fade, with Idle still current. The duration
    // is a fraction of the target's length, 0.25 of 2 s, so the two frames that follow are enough
    // to finish it.
    a->SetTrigger("Run");
    world.Frames(1);
    EXPECT_EQ(State(a), "Idle");
    EXPECT_EQ(Next(a), "Run");
    world.Frames(2);  // 0.25 of 2 s
    EXPECT_EQ(State(a), "Run");
    EXPECT_FALSE(a->IsInTransition());
}

// SetAnimation: an int parameter chooses among transitions that share one trigger.
struct ConditionCase {
    int value;
    const char* expected;
};

void PrintTo(const ConditionCase& c, std::ostream* os) {
    *os << "value " << c.value;
}

class IntConditionTest : public AnimationTest, public ::testing::WithParamInterface<ConditionCase> {};

// The three transitions share a source and a trigger, so the value of AttackValue alone decides
// which one is taken. Both the value and the trigger are set before the frame, since they are read
// together in the step.
TEST_P(IntConditionTest, ChoosesTheTransitionWhoseConditionHolds) {
    Animator* a = Make(OneLayer(
        R"({"name": "Idle", "length": 1, "loop": true}, {"name": "Attack_a", "length": 1},
           {"name": "Attack_b", "length": 1}, {"name": "Attack_bite", "length": 1})",
        R"({"from": "Any", "to": "Attack_a", "trigger": "Attack",
            "conditions": [{"parameter": "AttackValue", "mode": "equals", "value": 1}]},
           {"from": "Any", "to": "Attack_b", "trigger": "Attack",
            "conditions": [{"parameter": "AttackValue", "mode": "equals", "value": 2}]},
           {"from": "Any", "to": "Attack_bite", "trigger": "Attack",
            "conditions": [{"parameter": "AttackValue", "mode": "greater", "value": 5}]})",
        R"({"name": "Attack", "type": "trigger"}, {"name": "AttackValue", "type": "int"})"));
    a->SetInteger("AttackValue", GetParam().value);
    EXPECT_EQ(a->GetInteger("AttackValue"), GetParam().value);
    a->SetTrigger("Attack");
    world.Frames(1);
    EXPECT_EQ(State(a), GetParam().expected);
}

// 0 matches none of the conditions, and neither does 5, because "greater" is strict. In both rows
// the trigger by itself is not enough and the animator stays in Idle.
INSTANTIATE_TEST_SUITE_P(Values, IntConditionTest,
                         ::testing::Values(ConditionCase{1, "Attack_a"}, ConditionCase{2, "Attack_b"},
                                           ConditionCase{9, "Attack_bite"}, ConditionCase{0, "Idle"},
                                           ConditionCase{5, "Idle"}),
                         test::RowName());

TEST_F(AnimationTest, ATriggerWhoseConditionFailsWaitsForIt) {
    Animator* a =
        Make(OneLayer(R"({"name": "Idle", "length": 1, "loop": true}, {"name": "Open", "length": 1})",
                      R"({"from": "Idle", "to": "Open", "trigger": "Open",
                                    "conditions": [{"parameter": "Ready", "mode": "true"}]})",
                      R"({"name": "Open", "type": "trigger"}, {"name": "Ready", "type": "bool"})"));
    a->SetTrigger("Open");
    // Three steps go by with the trigger set and Ready false. A failed condition does not use the
    // trigger up.
    world.Frames(3);
    EXPECT_EQ(State(a), "Idle");
    // Once the condition holds, the next step takes the transition on the trigger set earlier,
    // with no second SetTrigger call.
    a->SetBool("Ready", true);
    world.Frames(1);
    EXPECT_EQ(State(a), "Open");
}

TEST_F(AnimationTest, AnExitTimeReturnsAnAttackToIdleAfterItsLastEvent) {
    Animator* a = Make(OneLayer(
        R"({"name": "Idle", "length": 2, "loop": true},
           {"name": "Attack", "length": 1, "events": [{"time": 1, "function": "A"}]})",
        R"({"from": "Attack", "to": "Idle", "exitTime": 1, "duration": 0.125})"));
    // The way back has an exit time but neither trigger nor condition, so the clock alone starts
    // it. Three frames bring the 1 s Attack to 0.75, which is still too early.
    a->Play("Attack");
    world.Frames(3);
    EXPECT_EQ(State(a), "Attack");
    EXPECT_FALSE(a->IsInTransition());
    // This frame reaches 1.0, which is both the event's time and the exit time. The event has to
    // fire before the fade starts, because during a fade the events of the state being left are
    // not raised.
    world.Frames(1);
    EXPECT_EQ(recorder->calls, "A");
    EXPECT_EQ(Next(a), "Idle");
    // The fade takes 0.125 of Idle's 2 s, or one frame, so two frames are enough. A is still
    // recorded once, so leaving the state does not raise its last event again.
    world.Frames(2);
    EXPECT_EQ(State(a), "Idle");
    EXPECT_EQ(recorder->calls, "A");
}

// ---------------------------------------------------------------------------------------------------------
// Starting afresh

const std::string kResettable = OneLayer(
    R"({"name": "Walk", "length": 1, "loop": true},
       {"name": "Idle", "length": 1, "loop": true, "events": [{"time": 0, "function": "A"}]})",
    R"({"from": "Idle", "to": "Walk", "trigger": "Go"})",
    R"({"name": "Speed", "type": "float", "default": 1.5}, {"name": "Count", "type": "int", "default": 3},
       {"name": "On", "type": "bool", "default": true}, {"name": "Go", "type": "trigger"})");

TEST_F(AnimationTest, RebindRestoresTheInitialStateAndDefaults) {
    std::string json = kResettable;
    // The 20 is the length of the text being replaced, "name": "Base Layer" with its quotes, so
    // the two must change together. If the text were not found, find would return npos and replace
    // would throw std::out_of_range. Without an initialState the animator would begin in Walk, the
    // first state.
    json.replace(json.find(R"("name": "Base Layer")"), 20, R"("name": "Base Layer", "initialState": "Idle")");
    Animator* a = Make(json);
    world.Frames(1);
    EXPECT_EQ(State(a), "Idle");
    EXPECT_EQ(recorder->calls, "A");
    // From here to the next frame everything Rebind has to undo is put out of place: the state, a
    // parameter of each type, a pending trigger and a running fade.
    a->Play("Walk");
    a->SetFloat("Speed", 4);
    a->SetInteger("Count", 9);
    a->SetBool("On", false);
    a->SetTrigger("Go");  // Walk has no way out on Go, so it stays set
    // The fade lasts 0.5 of 1 s, which is two frames, so after the single frame below it is still
    // under way when Rebind is called.
    a->CrossFade("Walk", 0.5f);
    world.Frames(1);

    a->Rebind();
    // Checked before any frame, because Rebind does its work inside the call.
    EXPECT_EQ(State(a), "Idle");
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(a->GetInteger("Count"), 3);
    EXPECT_TRUE(a->GetBool("On"));
    // A Go trigger that had survived would lead from Idle to Walk here. The event at time 0 shows
    // that the initial state was truly entered again, not merely reported as current.
    world.Frames(2);
    EXPECT_EQ(State(a), "Idle") << "Rebind clears triggers";
    EXPECT_EQ(recorder->calls, "AA") << "the initial state is entered again";
}

// Keeping or dropping applies to the state and the parameters alike, so a row expects either both
// defaults or both values set before hiding.
struct ReenableCase {
    bool keepState;
    const char* expectedState;
    float expectedSpeed;
};

void PrintTo(const ReenableCase& c, std::ostream* os) {
    *os << (c.keepState ? "kept" : "not kept");
}

class ReenableTest : public AnimationTest, public ::testing::WithParamInterface<ReenableCase> {};

TEST_P(ReenableTest, ShowingAgainStartsAfreshUnlessKept) {
    Animator* a = Make(kResettable);
    a->keepStateOnDisable = GetParam().keepState;
    world.Frames(1);
    // Moves away from both defaults, the first state and the speed of 1.5, so that a fresh start
    // can be told from a kept one.
    a->Play("Idle");
    a->SetFloat("Speed", 4);
    world.Frames(1);
    a->gameObject().SetActive(false);
    world.Frames(4);
    a->gameObject().SetActive(true);
    // Read before another frame is stepped: the choice between kept and fresh is settled by the
    // time SetActive returns.
    EXPECT_EQ(State(a), GetParam().expectedState);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), GetParam().expectedSpeed);
}

INSTANTIATE_TEST_SUITE_P(Keep, ReenableTest,
                         ::testing::Values(ReenableCase{false, "Walk", 1.5f},  // Walk is the first state
                                           ReenableCase{true, "Idle", 4.0f}),
                         test::RowName());

TEST_F(AnimationTest, AHiddenAnimatorStandsStill) {
    Animator* a = Make(kResettable);
    a->keepStateOnDisable = true;
    world.Frames(1);
    a->gameObject().SetActive(false);
    // Eight frames are 2 s, or two full passes of Walk. The time stays at the 0.25 reached before
    // hiding, so nothing is made up on return.
    world.Frames(8);
    a->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.25f);
}

// ---------------------------------------------------------------------------------------------------------
// Unknown names

struct UnknownCase {
    const char* label;
    // Run three times on the same animator; it may hold expectations of its own, as the GetInteger
    // row does.
    std::function<void(Animator&)> call;
    const char* warning;
};

class UnknownNameTest : public AnimationTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownNameTest, WarnsOnceAndChangesNothing) {
    Animator* a = Make(kResettable);
    world.Frames(1);
    // Repeats the mistake, as game code calling from Update would, to show that the warning is
    // given once and not per call.
    for (int i = 0; i < 3; ++i) GetParam().call(*a);
    EXPECT_EQ(Warnings(GetParam().warning), 1u) << GetParam().label;
    // Counts all warnings for this animator, whatever their wording, so a second and different
    // message about the same mistake would fail here.
    EXPECT_EQ(Warnings("Animator on 'Model'"), 1u) << GetParam().label;
    EXPECT_EQ(State(a), "Walk");
    // Exactly one frame has been played, so 0.25 shows that the refused call neither restarted
    // Walk nor moved it on.
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo().normalizedTime, 0.25f);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(a->GetInteger("Count"), 3);
    EXPECT_TRUE(a->GetBool("On"));
    world.Frames(1);
    EXPECT_EQ(State(a), "Walk");
}

// A refused read returns a plain value, 0 for GetInteger. Types must match exactly, with no
// conversion even from int to float, and a bool and a trigger do not stand in for each other. The
// layer row uses a state that does exist, so the missing layer is the sole reason for the warning.
const UnknownCase kUnknownCases[] = {
    {"Play", [](Animator& a) { a.Play("Base Layer.Run"); },
     "no state 'Base Layer.Run' in layer 'Base Layer'"},
    {"CrossFade", [](Animator& a) { a.CrossFade("Run", 0.1f); }, "no state 'Run'"},
    {"layer", [](Animator& a) { a.Play("Idle", 2); }, "no layer 2"},
    {"SetTrigger", [](Animator& a) { a.SetTrigger("Jump"); }, "no parameter 'Jump'"},
    {"SetFloat", [](Animator& a) { a.SetFloat("Spd", 2); }, "no parameter 'Spd'"},
    {"GetInteger", [](Animator& a) { EXPECT_EQ(a.GetInteger("Lives"), 0); }, "no parameter 'Lives'"},
    {"float as int", [](Animator& a) { a.SetInteger("Speed", 2); },
     "parameter 'Speed' is of type float, not int"},
    {"int as float", [](Animator& a) { a.SetFloat("Count", 2); },
     "parameter 'Count' is of type int, not float"},
    {"bool as trigger", [](Animator& a) { a.SetTrigger("On"); },
     "parameter 'On' is of type bool, not trigger"},
    {"trigger as bool", [](Animator& a) { a.SetBool("Go", false); },
     "parameter 'Go' is of type trigger, not bool"},
};

INSTANTIATE_TEST_SUITE_P(Names, UnknownNameTest, ::testing::ValuesIn(kUnknownCases),
                         test::RowName());

// The missing controller is met by Play, by SetTrigger and by three steps, but it is reported
// once. Queries still answer, with no layers and an empty state name.
TEST_F(AnimationTest, AnAnimatorWithoutAControllerWarnsAndStepsSafely) {
    Animator* a = world.Add<Animator>("Bare");
    a->Play("Idle");
    a->SetTrigger("Run");
    world.Frames(3);
    EXPECT_EQ(a->layerCount(), 0);
    EXPECT_EQ(State(a), "");
    EXPECT_EQ(Warnings("Animator on 'Bare': no controller"), 1u);
}

}  // namespace
}  // namespace nb::test
