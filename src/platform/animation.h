// Animation controllers: named timed states with parameters, triggers, cross-fades and events that call
// methods on the animated object, advanced once a frame by the AnimationSystem service.
//
// Controller files are data assets (assets/resources/<name>.json, loaded as Resources::Load<
// AnimatorController>("Animation/Walker")) or the same record written inline in an Animator's "controller"
// field:
//
//   { "parameters": [ { "name": "Speed", "type": "float", "default": 1 },
//                     { "name": "Attack", "type": "trigger" },
//                     { "name": "AttackValue", "type": "int", "default": 0 } ],
//     "layers": [ { "name": "Base Layer", "initialState": "Idle_a",
//       "states": [
//         { "name": "Idle_a", "length": 2, "loop": true },
//         { "name": "Walk_a", "length": 1.2, "loop": true, "speedParameter": "Speed",
//           "events": [ { "time": 0, "function": "MoveOn" } ] },
//         { "name": "Attack_a", "length": 1, "events": [ { "time": 1, "function": "EndAnimation" } ] } ],
//       "transitions": [
//         { "from": "Any", "to": "Attack_a", "trigger": "Attack", "duration": 0.1,
//           "conditions": [ { "parameter": "AttackValue", "mode": "equals", "value": 1 } ] },
//         { "from": "Attack_a", "to": "Idle_a", "exitTime": 1, "duration": 0.1 } ] } ] }
//
// parameters  name, type ("float", "int", "bool", "trigger"), default (a number, or true/false for a bool;
//             a trigger starts unset).
// layers      name (the first is normally "Base Layer"), initialState (default: the first state), states,
//             transitions. A state is addressed as "<layer name>.<state name>" or by its bare name.
// states      name, length (seconds of one pass at speed 1, > 0), loop (default false), speed (multiplier,
//             default 1, >= 0), speedParameter (optional float parameter that multiplies the speed; a
//             negative value counts as 0), events (time: normalised 0..1 within one pass; function: the
//             method called through GameObject::SendMessage), localYaw (optional [time, degrees] keys:
//             while the state is current, the object's local rotation turns about y along the curve),
//             localScale (optional [time, factor] keys: the object's local scale, the same on every axis),
//             localAlpha (optional [time, alpha] keys: the alpha of the object's CanvasGroup, which fades
//             everything drawn beneath it; a warning once when the object has none). Tracks use the same
//             normalised time as events, the fraction of a pass for looping states.
// transitions from (a state, or "Any" for every state), to, trigger (optional trigger parameter),
//             conditions (all must hold: parameter, mode "equals"/"notEquals"/"greater"/"less" against
//             value for int and float parameters, "true"/"false" for bools), duration (cross-fade length
//             as a fraction of the target state's length; 0 switches at once), exitTime (optional:
//             the transition may fire only once the source state's normalised time has reached it).
//             A transition needs a trigger, an exitTime or a condition; one from "Any" needs a trigger.
//
// How time runs (Animator::Advance, once a frame after every Update):
//   - A state's normalised time is elapsed / length: loops completed plus the fraction of the current
//     loop. A non-looping state keeps counting past 1 while it holds its last pose.
//   - Each step first advances the state by frame time × speed × speed parameter, firing the events it
//     crosses in order (a long frame over several loops fires each event once per loop crossed), then
//     looks for one transition: those from "Any" first, then those of the state, each in file order.
//   - Triggers are looked at in the next step, not inside SetTrigger; a trigger stays set until a
//     transition uses it or ResetTrigger clears it.
//   - Entering a state (Play, CrossFade, a transition, Rebind) fires its events at the entry time (time 0
//     for a fresh start): inside the step for a transition, in the next step otherwise.
//   - During a cross-fade the target runs from the start of the fade and fires its events; the outgoing
//     state keeps moving but its events are silent from the start of the fade, so a clip that is being
//     left cannot report its end to code that has already moved on. Transitions are looked for from
//     the target, and a new fade starts from the target.
//   - An event handler that changes the layer's state (Play, CrossFade, Rebind) ends that layer's step.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace nb {

// ---------------------------------------------------------------------------------------------------------
// Controller data

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
NB_ENUM_NAMES(AnimatorParameterType, "float", "int", "bool", "trigger");

enum class AnimatorConditionMode { Equals, NotEquals, Greater, Less, True, False };
NB_ENUM_NAMES(AnimatorConditionMode, "equals", "notEquals", "greater", "less", "true", "false");

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    double defaultValue = 0;  // "default" in files; bools hold 0 or 1
    static void Fields(FieldTable<AnimatorParameter>& f);
};

struct AnimationEvent {
    float time = 0;        // normalised, 0..1 within one pass
    std::string function;  // method name registered in a component's Methods table
    static void Fields(FieldTable<AnimationEvent>& f);
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds of one pass at speed 1
    bool loop = false;
    float speed = 1;
    std::string speedParameter;  // empty: none
    std::vector<AnimationEvent> events;
    // Optional: the animated object's local yaw in degrees over one pass (normalised time → degrees), as
    // a sweeping radar needs; empty leaves the transform alone.
    Curve localYaw;
    // Optional, the same way: uniform local scale, and the alpha of the object's CanvasGroup.
    Curve localScale, localAlpha;
    static void Fields(FieldTable<AnimatorState>& f);
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::Equals;
    double value = 0;
    static void Fields(FieldTable<AnimatorCondition>& f);
};

struct AnimatorTransition {
    static constexpr float kNoExitTime = -1;
    std::string from;  // a state name, or "Any"
    std::string to;
    std::string trigger;  // empty: none
    std::vector<AnimatorCondition> conditions;
    float duration = 0;            // fraction of the target state's length
    float exitTime = kNoExitTime;  // normalised time of `from`; written as null when absent
    static void Fields(FieldTable<AnimatorTransition>& f);
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::string initialState;  // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    static void Fields(FieldTable<AnimatorLayer>& f);
};

namespace detail {
struct AnimatorProgram;
// The controller resolved for playback, made by the first animator bound to it. A copied controller
// starts without one: it may be edited before it plays.
struct AnimatorProgramCache {
    mutable std::shared_ptr<const AnimatorProgram> value;
    AnimatorProgramCache() = default;
    AnimatorProgramCache(const AnimatorProgramCache&) {}
    AnimatorProgramCache& operator=(const AnimatorProgramCache&) { return *this; }
};
}  // namespace detail

// One controller: shared, read-only once loaded; each Animator keeps its own playback state.
struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    static void Fields(FieldTable<AnimatorController>& f);
    // Reports every fault of names, ranges and links to `ctx` at its member path; true when none.
    bool Validate(LoadContext& ctx) const;

private:
    friend class Animator;
    detail::AnimatorProgramCache program_;
};

// Controllers are checked as a whole after their members are read, so a transition to a state that does
// not exist is reported at the transition's path whether it comes from an asset or an inline field.
template <>
struct DataTraits<AnimatorController> {
    static void Read(const DataNode& n, AnimatorController& v, LoadContext& ctx) {
        FieldsOf<AnimatorController>().Read(v, n, ctx);
        if (n.IsObject()) v.Validate(ctx);
    }
    static void Write(const AnimatorController& v, DataWriter& w, SaveContext& s) {
        FieldsOf<AnimatorController>().Write(v, w, s);
    }
};

// ---------------------------------------------------------------------------------------------------------
// Playback

// What a layer is playing, for the game and the front end.
struct AnimatorStateInfo {
    std::string fullPath;      // "Base Layer.Idle_a"; empty when nothing plays
    std::string name;          // "Idle_a"
    float normalizedTime = 0;  // loops completed + fraction of the current loop
    float length = 0;          // seconds of one pass at speed 1
    float speed = 0;           // state speed × speed parameter, as last applied
    bool loop = false;
    // True for the full path or the bare state name.
    bool IsName(std::string_view n) const { return !name.empty() && (n == fullPath || n == name); }
};

// A cross-fade in progress on one layer.
struct AnimatorTransitionInfo {
    bool active = false;
    float progress = 0;  // 0 at the start of the fade, 1 at its end
    float duration = 0;  // fraction of the target state's length
};

class AnimationSystem;
namespace detail {
struct AnimatorRuntime;
}

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    // The controller asset ("controller" in files: a resource name or an inline record).
    Asset<AnimatorController> controller;
    // Keep state and parameters while hidden; by default showing the object again starts it afresh.
    bool keepStateOnDisable = false;

    // Switches to `state` at once, starting at `normalizedTime`; playing the current state restarts it.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    // Fades into `state` over `normalizedTransition` of its length; it becomes current at the fade's end.
    void CrossFade(std::string_view state, float normalizedTransition, int layer = 0);
    // Sets a trigger; the next step's transition that uses it clears it.
    void SetTrigger(std::string_view name);
    // Clears a trigger that no transition has used yet.
    void ResetTrigger(std::string_view name);
    // Parameter values by name; a getter of an unknown name (or of another type) reads 0 / false.
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // Every layer back to its initial state at time 0, parameters to their defaults, triggers cleared.
    void Rebind();

    // Layers of the controller (0 without one).
    int layerCount() const;
    // The layer's current state (the source while a cross-fade runs).
    AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
    // The target of the running cross-fade; empty when none runs.
    AnimatorStateInfo GetNextStateInfo(int layer = 0) const;
    // True while a cross-fade runs on the layer.
    bool IsInTransition(int layer = 0) const;
    // The running cross-fade's progress and length; inactive when none runs.
    AnimatorTransitionInfo GetTransitionInfo(int layer = 0) const;

    // What layer 0 showed at one moment: its state, the cross-fade's target and progress.
    struct HeldPose {
        AnimatorStateInfo current, next;
        AnimatorTransitionInfo transition;
    };
    // The look only: while held, a front end draws the pose of the moment HoldPose(true) was called, while
    // playback, events and transitions go on underneath, so a frozen look changes nothing the game does.
    // Holding again keeps the first moment; HoldPose(false) lets the pose follow playback again.
    void HoldPose(bool hold);
    // The held moment; nullptr while the pose follows playback.
    const HeldPose* heldPose() const { return held_ ? held_.get() : nullptr; }

    // "controller" and "keepStateOnDisable".
    static void Fields(FieldTable<Animator>& f);

    // Animators have cells of their own (see Component): the frame's pass over them reads memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AnimationSystem;
    using Runtime = detail::AnimatorRuntime;
    enum class StepResult { Continue, Changed, Gone };

    // Advances every layer by `deltaTime` game seconds; called by AnimationSystem.
    void Advance(float deltaTime);
    Runtime* Bound() const;
    void Bind() const;
    int FindState(int layer, std::string_view state) const;
    int FindParameter(std::string_view name, AnimatorParameterType type) const;
    bool CheckLayer(int layer) const;
    void Enter(int layer, int state, float fade, double offset);
    StepResult StepLayer(int layer, float deltaTime);
    StepResult FlushEntry(int layer);
    StepResult FireEvents(int layer, int state, double from, double to, bool atEntry);
    AnimatorStateInfo Info(int layer, int state, double time, float speed) const;
    void WarnOnce(const std::string& what) const;

    mutable std::unique_ptr<Runtime> rt_;
    std::unique_ptr<HeldPose> held_;
    mutable std::set<std::string> warned_;
    AnimationSystem* system_ = nullptr;  // set while registered
    bool wasLive_ = false;               // OnEnable has run before: a later one starts afresh
};

// Steps every enabled Animator once a frame, after every Update and before the routines, by the frame's
// game time, in the order the animators were enabled. Reached with engine.Service<AnimationSystem>().
class AnimationSystem : public EngineService {
public:
    explicit AnimationSystem(Engine& engine) : engine_(engine) {}

    // Advances every registered animator by the frame's game time.
    void AfterUpdate() override;
    // The enabled animators in step order (for the front end and tools).
    std::vector<Animator*> animators() const;

private:
    friend class Animator;
    void Add(Animator& a);
    void Remove(Animator& a);

    Engine& engine_;
    std::vector<Animator*> animators_;  // a removed one leaves nullptr until the list is compacted
    bool stepping_ = false;
    bool gaps_ = false;
};

// Registers the animation components ("Animator") so that scenes and templates can name them.
void RegisterAnimationComponents();

}  // namespace nb
