// Controller content: faults reported with file and member path, controllers named from scenes and
// written inline, and animators copied from templates.
#include <ostream>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "support/rows.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// One faulty controller text and the message it must cause. The fragment starts with the member
// path, so a row fails if the fault is reported at the wrong place, even when the wording is
// right.
struct BadCase {
    const char* label;
    std::string json;
    const char* error;  // a fragment of the logged error, after the file's name
};

class BadControllerTest : public AnimationTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadControllerTest, NamesTheFileAndTheMemberPath) {
    const BadCase& c = GetParam();
    // Each row can reuse this one resource name because googletest builds a new fixture, and with
    // it a new world, for every test.
    world.engine.resources().AddSource("Animation/Bad", c.json);
    auto controller = world.engine.resources().Load<AnimatorController>("Animation/Bad");

    // Collected before the animator below runs, so only errors logged while loading can satisfy
    // the row.
    std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty()) << c.label;
    bool found = false;
    // Comparing with 0 anchors the match at the start of the message: file name first, then path.
    // Text after the fragment is left open, and one matching error is enough, since a single fault
    // may log more than one.
    for (const auto& e : errors) found |= e.find(std::string("resource 'Animation/Bad': ") + c.error) == 0;
    EXPECT_TRUE(found) << c.label << ": got " << ::testing::PrintToString(errors);

    // Whatever could be read still plays without harm.
    GameObject* g = world.Object("Model");
    // The animator is added even when loading returned nothing, so playing without a controller is
    // exercised too. Many rows declare no parameter "Go", which makes the SetTrigger call a check
    // on an unknown name as well.
    Animator* a = g->AddComponent<Animator>();
    if (controller) a->controller.Set("Animation/Bad", controller);
    a->SetTrigger("Go");
    // Twelve quarter-second frames make three seconds, enough for a one-second state to reach its
    // end several times.
    world.Frames(12);
}

// Valid pieces for the rows below, so that a row's fault is the one it names. Both strings must
// stay above kBadCases: globals in one source file are initialised in order of definition, and the
// table copies from them while it is being built.
const std::string kGood = R"({"name": "Idle", "length": 1, "loop": true})";
const std::string kGo = R"({"name": "Go", "type": "trigger"})";

// Indexes in the expected paths count from 0. In "zero length", kGood is states[0] and the faulty
// Run is states[1]. For a name declared twice, the second declaration is the one blamed, hence
// parameters[1] and states[1].
const BadCase kBadCases[] = {
    {"misspelt member", OneLayer(R"({"name": "Idle", "lenght": 2})"),
     "layers[0].states[0].lenght: unknown member"},
    {"member of the wrong kind", OneLayer(R"({"name": "Idle", "loop": "yes"})"),
     "layers[0].states[0].loop: "},
    {"unknown parameter type", OneLayer(kGood, "", R"({"name": "Go", "type": "string"})"),
     "parameters[0].type: unknown value 'string'"},
    {"fractional int default", OneLayer(kGood, "", R"({"name": "N", "type": "int", "default": 1.5})"),
     "parameters[0].default: an int parameter needs a whole number"},
    {"parameter declared twice", OneLayer(kGood, "", kGo + "," + kGo), "parameters[1].name: parameter 'Go'"},
    {"no layers", R"({"layers": []})", "layers: a controller needs at least one layer"},
    {"layer without states", R"({"layers": [{"name": "Base Layer"}]})", "layers[0].states: a layer needs"},
    {"zero length", OneLayer(kGood + R"(, {"name": "Run", "length": 0})"),
     "layers[0].states[1].length: length must be more than 0"},
    {"state declared twice", OneLayer(kGood + "," + kGood), "layers[0].states[1].name: state 'Idle'"},
    {"event outside the pass",
     OneLayer(R"({"name": "Idle", "length": 1, "events": [{"time": 1.5, "function": "A"}]})"),
     "layers[0].states[0].events[0].time: an event time is normalised"},
    {"speed parameter of the wrong type",
     OneLayer(R"({"name": "Idle", "length": 1, "speedParameter": "Go"})", "", kGo),
     "layers[0].states[0].speedParameter: parameter 'Go' is of type trigger, not float"},
    {"unknown initial state", R"({"layers": [{"initialState": "Walk", "states": [)" + kGood + "]}]}",
     "layers[0].initialState: no state 'Walk' in layer 'Base Layer'"},
    {"transition to a missing state",
     OneLayer(kGood, R"({"from": "Idle", "to": "Run", "trigger": "Go"})", kGo),
     "layers[0].transitions[0].to: no state 'Run' in layer 'Base Layer'"},
    {"transition from a missing state",
     OneLayer(kGood, R"({"from": "Walk", "to": "Idle", "trigger": "Go"})", kGo),
     "layers[0].transitions[0].from: no state 'Walk'"},
    {"trigger that is no trigger",
     OneLayer(kGood, R"({"from": "Idle", "to": "Idle", "trigger": "Speed"})",
              R"({"name": "Speed", "type": "float"})"),
     "layers[0].transitions[0].trigger: parameter 'Speed' is of type float, not trigger"},
    {"condition on a missing parameter",
     OneLayer(kGood, R"({"from": "Any", "to": "Idle", "trigger": "Go", "conditions": [{"parameter": "V"}]})",
              kGo),
     "layers[0].transitions[0].conditions[0].parameter: no parameter 'V'"},
    {"condition mode that does not fit",
     OneLayer(kGood, R"({"from": "Any", "to": "Idle", "trigger": "Go",
                         "conditions": [{"parameter": "V", "mode": "true"}]})",
              kGo + R"(, {"name": "V", "type": "int"})"),
     "layers[0].transitions[0].conditions[0].mode: mode 'true' does not apply to int parameter 'V'"},
    {"transition that needs nothing",
     OneLayer(kGood + R"(, {"name": "Run", "length": 1})", R"({"from": "Idle", "to": "Run"})"),
     "layers[0].transitions[0]: a transition needs a trigger, an exitTime or a condition"},
    {"Any without a trigger", OneLayer(kGood, R"({"from": "Any", "to": "Idle", "exitTime": 1})"),
     "layers[0].transitions[0]: a transition from \"Any\" needs a trigger"},
    {"negative exit time", OneLayer(kGood, R"({"from": "Idle", "to": "Idle", "exitTime": -2})"),
     "layers[0].transitions[0].exitTime: exitTime must be 0 or more"},
    {"not JSON", R"({"layers": [)", ""},
};

INSTANTIATE_TEST_SUITE_P(Files, BadControllerTest, ::testing::ValuesIn(kBadCases),
                         test::RowName());

// The counterpart of the faulty rows: speed parameter, event at the very end of the pass, trigger
// with a condition, exit time and all four parameter types must load together without a complaint.
TEST_F(AnimationTest, AGoodControllerLoadsWithoutErrors) {
    auto c = Controller(OneLayer(R"({"name": "Idle", "length": 1, "loop": true},
                                   {"name": "Attack", "length": 1, "speed": 1.5, "speedParameter": "Speed",
                                    "events": [{"time": 1, "function": "EndAnimation"}]})",
                                 R"({"from": "Any", "to": "Attack", "trigger": "Attack", "duration": 0.1,
                                     "conditions": [{"parameter": "AttackValue", "mode": "equals", "value": 1}]},
                                    {"from": "Attack", "to": "Idle", "exitTime": 1, "duration": 0.1})",
                                 R"({"name": "Speed", "type": "float", "default": 1},
                                    {"name": "Attack", "type": "trigger"},
                                    {"name": "AttackValue", "type": "int", "default": 0},
                                    {"name": "Angry", "type": "bool", "default": true})"));
    ASSERT_TRUE(c);
    // Checked apart from the pointer, because the faulty rows allow a controller to come back
    // together with errors.
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    ASSERT_EQ(c->layers.size(), 1u);
    // The first transition leaves exitTime out. It must read as the sentinel and not as 0, since 0
    // is itself an accepted exit time.
    EXPECT_EQ(c->layers[0].transitions[0].exitTime, AnimatorTransition::kNoExitTime);
    EXPECT_FLOAT_EQ(c->layers[0].transitions[1].exitTime, 1.0f);
    // Defaults are compared as numbers whatever the parameter type: parameters[3] is the bool
    // "Angry", whose true is held as 1.
    EXPECT_EQ(c->parameters[3].defaultValue, 1.0);
}

// ---------------------------------------------------------------------------------------------------------
// Scenes and templates

const char* kWalker = R"({"parameters": [{"name": "Speed", "type": "float", "default": 2}],
    "layers": [{"name": "Base Layer", "initialState": "Walk",
      "states": [{"name": "Idle", "length": 1, "loop": true},
                 {"name": "Walk", "length": 1, "loop": true, "speedParameter": "Speed",
                  "events": [{"time": 0.5, "function": "A"}]},
                 {"name": "Attack", "length": 0.5, "events": [{"time": 1, "function": "B"}]}],
      "transitions": [{"from": "Attack", "to": "Idle", "exitTime": 1}]}]})";

// Covers the reference by name from scene text through to playback. The Recorder sits on the same
// object as the Animator and receives its events.
TEST_F(AnimationTest, ASceneNamesItsControllerByResourceName) {
    world.engine.resources().AddSource("Animation/Walker", kWalker);
    world.engine.RegisterSceneSource("Street", R"({"objects": [{"name": "Zombie", "components": [
        {"type": "Recorder"}, {"type": "Animator", "controller": "Animation/Walker"}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Street"));
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    auto* a = world.engine.FindObjectOfType<Animator>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->controller.name(), "Animation/Walker");
    // Idle is listed first in kWalker, so being in Walk shows that initialState was followed and
    // not the order of the states.
    EXPECT_EQ(a->GetCurrentStateInfo().fullPath, "Base Layer.Walk");
    world.Frames(1);  // Speed 2: half a pass per quarter second
    // The frame ends at exactly 0.25 * 2 = 0.5 of the pass, where event A sits, so an event on the
    // frame's end boundary has to fire in that frame.
    EXPECT_EQ(a->GetComponent<Recorder>()->calls, "A");
}

TEST_F(AnimationTest, AnInlineControllerFaultNamesTheSceneMember) {
    // The controller's JSON object is pasted in as the member's value, where a named controller
    // would have a string. Its transition leads to Run, a state that does not exist.
    world.engine.RegisterSceneSource(
        "Street", std::string(R"({"objects": [{"name": "Zombie", "components": [
        {"type": "Animator", "controller": )") +
                      OneLayer(kGood, R"({"from": "Idle", "to": "Run", "trigger": "Go"})", kGo) + "}]}]}");
    // The result is not asserted, since this test is only about the logged message.
    world.engine.LoadScene("Street");
    bool found = false;
    // Searched for anywhere in the message, so whatever precedes the path is left open. The path
    // runs from the scene's object and component down into the controller.
    for (const auto& e : Errors())
        found |= e.find(
                     "objects[0].components[0](Animator).controller.layers[0].transitions[0].to: no state "
                     "'Run'") != std::string::npos;
    EXPECT_TRUE(found) << ::testing::PrintToString(Errors());
}

struct CopyCase {
    const char* label;
    bool inlineController;
};

class TemplateCopyTest : public AnimationTest, public ::testing::WithParamInterface<CopyCase> {};

// Makes two copies of one template, drives them differently and checks that neither sees the
// other's state, parameters or events. It runs with the controller named and with it written
// inline.
TEST_P(TemplateCopyTest, CopiesPlayOnTheirOwn) {
    world.engine.resources().AddSource("Animation/Walker", kWalker);
    // The value is spliced into JSON, so the named form carries its own quotation marks while the
    // inline form is a bare object.
    std::string controller = GetParam().inlineController ? std::string(kWalker) : R"("Animation/Walker")";
    world.engine.resources().AddSource("Enemies/Walker", R"({"name": "Walker", "components": [
        {"type": "Recorder"}, {"type": "Animator", "controller": )" +
                                                             controller + "}]}");
    GameObject* prefab = world.engine.resources().LoadTemplate("Enemies/Walker");
    ASSERT_TRUE(prefab);
    // Both copies are made before either is touched, so a state shared between them would show up
    // in the checks below.
    auto* first = world.engine.Instantiate(prefab)->GetComponent<Animator>();
    auto* second = world.engine.Instantiate(prefab)->GetComponent<Animator>();
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->layerCount(), 1);

    // No transition in kWalker leads into Attack, so it is entered directly. Its length of 0.5 is
    // two frames, after which event B and the exit to Idle both fall due.
    first->Play("Attack");
    second->SetFloat("Speed", 1);
    world.Frames(2);  // the attack ends and leaves on its exit time
    EXPECT_EQ(State(first), "Idle");
    EXPECT_EQ(State(second), "Walk");
    // Still the default from the content: setting Speed on the second copy must not reach the
    // first.
    EXPECT_FLOAT_EQ(first->GetFloat("Speed"), 2);
    // At speed 1, two frames advance Walk by 2 * 0.25 = 0.5 of its one-second pass. Had the
    // default speed of 2 stayed in force, it would have covered a whole pass.
    EXPECT_FLOAT_EQ(second->GetCurrentStateInfo().normalizedTime, 0.5f);
    // The first copy left Walk before any frame ran, so it never reaches event A. An "A" here
    // would mean that the second copy's event went to the wrong Recorder.
    EXPECT_EQ(first->GetComponent<Recorder>()->calls, "B");
    EXPECT_EQ(second->GetComponent<Recorder>()->calls, "A");
}

INSTANTIATE_TEST_SUITE_P(Controllers, TemplateCopyTest,
                         ::testing::Values(CopyCase{"by name", false}, CopyCase{"inline", true}),
                         test::RowName());

}  // namespace
}  // namespace nb::test
