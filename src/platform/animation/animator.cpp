// Animator playback: binding a controller, stepping states and cross-fades, firing events, transitions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/cell_pool.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace nb {

namespace {
constexpr double kEpsilon = 1e-9;
// A clip that loops more often than this within one frame is broken content; firing its events more
// often would only stall the frame.
constexpr int64_t kMaxLoopsPerStep = 1000;
constexpr double kShortestLength = 1e-3;  // seconds; stands in for a length already reported as invalid
}  // namespace

// The controller resolved to indices: read-only once made, and shared by every animator bound to the same
// controller, which keeps it (AnimatorController::program_).
struct detail::AnimatorProgram {
    struct Event {
        double time;
        std::string function;
    };
    struct State {
        std::string name, fullPath;
        double length = 1;
        bool loop = false;
        float speed = 1;
        int speedParameter = -1;
        std::vector<Event> events;  // by time; file order among equal times
        Curve localYaw, localScale, localAlpha;
    };
    struct Condition {
        int parameter;
        AnimatorConditionMode mode;
        double value;
    };
    struct Transition {
        int to = -1;
        int trigger = -1;
        std::vector<Condition> conditions;
        float duration = 0;
        float exitTime = AnimatorTransition::kNoExitTime;
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::vector<Transition> any;
        std::vector<std::vector<Transition>> from;  // by source state
        int initial = -1;
    };
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        double defaultValue;
    };

    std::vector<Parameter> parameters;
    std::vector<Layer> layers;

    int Find(std::string_view name) const {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].name == name) return static_cast<int>(i);
        return -1;
    }
};

namespace {
// A fixed-size array kept in place when it holds at most N elements: an animator's few parameter values
// and its one layer sit in the same block as the rest of its playback.
template <class T, std::size_t N>
class InPlace {
public:
    InPlace() = default;
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;
    void resize(std::size_t n) {
        size_ = n;
        if (n <= N) {
            data_ = local_;
            for (std::size_t i = 0; i < n; ++i) local_[i] = T{};
        } else {
            heap_ = std::make_unique<T[]>(n);
            data_ = heap_.get();
        }
    }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    T local_[N] = {};
    T* data_ = local_;
    std::size_t size_ = 0;
    std::unique_ptr<T[]> heap_;
};
}  // namespace

// One animator's playback: small, in one block, and all the frame's step writes.
struct detail::AnimatorRuntime {
    // One layer: `state` is current; during a fade `next` is the target and runs from the fade's start.
    struct Layer {
        int state = -1;
        double time = 0;
        float speed = 0;
        bool fading = false;
        int next = -1;
        double nextTime = 0, fadeStart = 0;
        float fadeDuration = 0, nextSpeed = 0;
        bool pendingEntry = false;  // the entered state's entry events are still to fire
        uint32_t generation = 0;    // changes whenever the state is switched
    };

    // The bound controller, kept alive so its address identifies it; nullptr without one.
    std::shared_ptr<const AnimatorController> held;
    std::shared_ptr<const AnimatorProgram> program;  // of `held`; an empty one without a controller
    uint32_t epoch = 0;                              // counts bindings: a swapped controller is noticed
    InPlace<double, 4> values;                       // parameter values, by the program's index
    InPlace<Layer, 1> layers;
    static void* operator new(std::size_t size) {
        return detail::PoolAllocate(detail::PoolKind::AnimatorState, size);
    }
    static void operator delete(void* p, std::size_t size) noexcept {
        detail::PoolFree(detail::PoolKind::AnimatorState, p, size);
    }
};

namespace {

using Runtime = detail::AnimatorRuntime;
using Program = detail::AnimatorProgram;

int StateIndex(const AnimatorLayer& layer, const std::string& name) {
    for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Resolves one layer. Faults were reported when the controller was read; what does not resolve is left
// out here, so broken content plays what it can instead of crashing.
Program::Layer ResolveLayer(const AnimatorLayer& src, const Program& program) {
    Program::Layer out;
    out.name = src.name;
    for (const auto& s : src.states) {
        Program::State st;
        st.name = s.name;
        st.fullPath = src.name + "." + s.name;
        st.length = s.length > 0 ? s.length : kShortestLength;
        st.loop = s.loop;
        st.speed = std::max(0.0f, s.speed);
        st.localYaw = s.localYaw;
        st.localScale = s.localScale;
        st.localAlpha = s.localAlpha;
        if (!s.speedParameter.empty()) {
            int p = program.Find(s.speedParameter);
            if (p >= 0 && program.parameters[p].type == AnimatorParameterType::Float) st.speedParameter = p;
        }
        for (const auto& e : s.events)
            if (!e.function.empty()) st.events.push_back({e.time, e.function});
        std::stable_sort(st.events.begin(), st.events.end(),
                         [](const Program::Event& a, const Program::Event& b) { return a.time < b.time; });
        out.states.push_back(std::move(st));
    }
    out.from.resize(out.states.size());
    for (const auto& t : src.transitions) {
        Program::Transition tr;
        tr.to = StateIndex(src, t.to);
        if (tr.to < 0) continue;
        if (!t.trigger.empty()) {
            tr.trigger = program.Find(t.trigger);
            if (tr.trigger < 0 || program.parameters[tr.trigger].type != AnimatorParameterType::Trigger)
                continue;
        }
        bool resolved = true;
        for (const auto& c : t.conditions) {
            int p = program.Find(c.parameter);
            resolved &= p >= 0;
            tr.conditions.push_back({p, c.mode, c.value});
        }
        if (!resolved) continue;
        tr.duration = std::max(0.0f, t.duration);
        tr.exitTime = t.exitTime;
        if (t.from == "Any") {
            if (tr.trigger >= 0) out.any.push_back(std::move(tr));
        } else if (int from = StateIndex(src, t.from); from >= 0) {
            // A transition that needs nothing would fire on every step.
            if (tr.trigger >= 0 || tr.exitTime >= 0 || !tr.conditions.empty())
                out.from[from].push_back(std::move(tr));
        }
    }
    out.initial = src.initialState.empty() ? 0 : StateIndex(src, src.initialState);
    if (out.initial < 0 || out.states.empty()) out.initial = out.states.empty() ? -1 : 0;
    return out;
}

std::shared_ptr<const Program> Resolve(const AnimatorController& c) {
    auto program = std::make_shared<Program>();
    for (const auto& p : c.parameters) {
        if (p.name.empty() || program->Find(p.name) >= 0) continue;
        double d = p.type == AnimatorParameterType::Trigger ? 0 : p.defaultValue;
        program->parameters.push_back({p.name, p.type, d});
    }
    for (const auto& l : c.layers) program->layers.push_back(ResolveLayer(l, *program));
    return program;
}

bool Holds(const Program::Condition& c, const Runtime& rt) {
    double v = rt.values[c.parameter];
    switch (c.mode) {
        case AnimatorConditionMode::Equals:
            return v == c.value;
        case AnimatorConditionMode::NotEquals:
            return v != c.value;
        case AnimatorConditionMode::Greater:
            return v > c.value;
        case AnimatorConditionMode::Less:
            return v < c.value;
        case AnimatorConditionMode::True:
            return v != 0;
        case AnimatorConditionMode::False:
            return v == 0;
    }
    return false;
}

bool Ready(const Program::Transition& t, const Runtime& rt, double time) {
    if (t.exitTime >= 0 && time + kEpsilon < t.exitTime) return false;
    if (t.trigger >= 0 && rt.values[t.trigger] == 0) return false;
    for (const auto& c : t.conditions)
        if (!Holds(c, rt)) return false;
    return true;
}

void StartAtInitial(Runtime::Layer& l, const Program::Layer& pl) {
    l.state = pl.initial;
    l.time = 0;
    l.speed = 0;
    l.fading = false;
    l.next = -1;
    l.pendingEntry = l.state >= 0;
    ++l.generation;
}

}  // namespace

void* Animator::operator new(std::size_t size) {
    return detail::PoolAllocate(detail::PoolKind::Animator, size);
}
void Animator::operator delete(void* p, std::size_t size) noexcept {
    detail::PoolFree(detail::PoolKind::Animator, p, size);
}

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::Fields(FieldTable<Animator>& f) {
    f.Add("controller", &Animator::controller).Add("keepStateOnDisable", &Animator::keepStateOnDisable);
}

// ---------------------------------------------------------------------------------------------------------
// Binding

detail::AnimatorRuntime* Animator::Bound() const {
    if (!rt_ || rt_->held.get() != controller.get()) Bind();
    return rt_.get();
}

void Animator::Bind() const {
    auto rt = std::make_unique<Runtime>();
    rt->held = controller.shared();
    rt->epoch = rt_ ? rt_->epoch + 1 : 0;
    if (const AnimatorController* c = controller.get()) {
        // Every animator of one controller plays the same resolved program.
        if (!c->program_.value) c->program_.value = Resolve(*c);
        rt->program = c->program_.value;
    } else {
        static const auto none = std::make_shared<const Program>();
        rt->program = none;
    }
    const Program& program = *rt->program;
    rt->values.resize(program.parameters.size());
    for (std::size_t i = 0; i < rt->values.size(); ++i) rt->values[i] = program.parameters[i].defaultValue;
    rt->layers.resize(program.layers.size());
    for (std::size_t i = 0; i < rt->layers.size(); ++i) StartAtInitial(rt->layers[i], program.layers[i]);
    rt_ = std::move(rt);
}

void Animator::Rebind() {
    Runtime* rt = Bound();
    const Program& program = *rt->program;
    for (std::size_t i = 0; i < rt->values.size(); ++i) rt->values[i] = program.parameters[i].defaultValue;
    for (std::size_t i = 0; i < rt->layers.size(); ++i) StartAtInitial(rt->layers[i], program.layers[i]);
}

void Animator::WarnOnce(const std::string& what) const {
    std::string line = "Animator on '" + gameObject().name() + "': " + what;
    if (warned_.insert(line).second) engine().log().Warning(line);
}

bool Animator::CheckLayer(int layer) const {
    Runtime* rt = Bound();
    if (!rt->held) {
        WarnOnce("no controller");
        return false;
    }
    if (layer < 0 || layer >= static_cast<int>(rt->layers.size())) {
        WarnOnce("no layer " + std::to_string(layer));
        return false;
    }
    return true;
}

int Animator::FindState(int layer, std::string_view state) const {
    if (!CheckLayer(layer)) return -1;
    const auto& l = rt_->program->layers[layer];
    // The full path first: a bare state name could itself contain a dot.
    for (std::size_t i = 0; i < l.states.size(); ++i)
        if (l.states[i].fullPath == state) return static_cast<int>(i);
    for (std::size_t i = 0; i < l.states.size(); ++i)
        if (l.states[i].name == state) return static_cast<int>(i);
    WarnOnce("no state '" + std::string(state) + "' in layer '" + l.name + "'");
    return -1;
}

int Animator::FindParameter(std::string_view name, AnimatorParameterType type) const {
    Runtime* rt = Bound();
    if (!rt->held) {
        WarnOnce("no controller");
        return -1;
    }
    const Program& program = *rt->program;
    int i = program.Find(name);
    if (i < 0) {
        WarnOnce("no parameter '" + std::string(name) + "'");
        return -1;
    }
    if (program.parameters[i].type != type) {
        WarnOnce("parameter '" + std::string(name) + "' is of type " +
                 std::string(EnumName(program.parameters[i].type)) + ", not " + std::string(EnumName(type)));
        return -1;
    }
    return i;
}

// ---------------------------------------------------------------------------------------------------------
// Operations

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int s = FindState(layer, state);
    if (s >= 0) Enter(layer, s, 0, std::max(0.0f, normalizedTime));
}

void Animator::CrossFade(std::string_view state, float normalizedTransition, int layer) {
    int s = FindState(layer, state);
    if (s >= 0) Enter(layer, s, std::max(0.0f, normalizedTransition), 0);
}

void Animator::SetTrigger(std::string_view name) {
    if (int i = FindParameter(name, AnimatorParameterType::Trigger); i >= 0) rt_->values[i] = 1;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = FindParameter(name, AnimatorParameterType::Trigger); i >= 0) rt_->values[i] = 0;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = FindParameter(name, AnimatorParameterType::Int); i >= 0) rt_->values[i] = value;
}
int Animator::GetInteger(std::string_view name) const {
    int i = FindParameter(name, AnimatorParameterType::Int);
    return i >= 0 ? static_cast<int>(rt_->values[i]) : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int i = FindParameter(name, AnimatorParameterType::Float); i >= 0) rt_->values[i] = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = FindParameter(name, AnimatorParameterType::Float);
    return i >= 0 ? static_cast<float>(rt_->values[i]) : 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = FindParameter(name, AnimatorParameterType::Bool); i >= 0) rt_->values[i] = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
    int i = FindParameter(name, AnimatorParameterType::Bool);
    return i >= 0 && rt_->values[i] != 0;
}

void Animator::Enter(int layer, int state, float fade, double offset) {
    Runtime::Layer& l = rt_->layers[layer];
    ++l.generation;
    if (fade <= 0 || l.state < 0) {
        l.state = state;
        l.time = offset;
        l.fading = false;
        l.next = -1;
    } else {
        if (l.fading) {
            // The target of the interrupted fade is what is seen most; fade on from it.
            l.state = l.next;
            l.time = l.nextTime;
            l.speed = l.nextSpeed;
        }
        l.fading = true;
        l.next = state;
        l.nextTime = l.fadeStart = offset;
        l.fadeDuration = fade;
        l.nextSpeed = 0;
    }
    l.pendingEntry = true;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

int Animator::layerCount() const {
    return static_cast<int>(Bound()->layers.size());
}

AnimatorStateInfo Animator::Info(int layer, int state, double time, float speed) const {
    AnimatorStateInfo info;
    if (state < 0) return info;
    const Program::State& s = rt_->program->layers[layer].states[state];
    info.fullPath = s.fullPath;
    info.name = s.name;
    info.normalizedTime = static_cast<float>(time);
    info.length = static_cast<float>(s.length);
    info.speed = speed;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    if (!CheckLayer(layer)) return {};
    const auto& l = rt_->layers[layer];
    return Info(layer, l.state, l.time, l.speed);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    if (!CheckLayer(layer)) return {};
    const auto& l = rt_->layers[layer];
    return l.fading ? Info(layer, l.next, l.nextTime, l.nextSpeed) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
    return CheckLayer(layer) && rt_->layers[layer].fading;
}

AnimatorTransitionInfo Animator::GetTransitionInfo(int layer) const {
    AnimatorTransitionInfo info;
    if (!CheckLayer(layer)) return info;
    const auto& l = rt_->layers[layer];
    if (!l.fading) return info;
    info.active = true;
    info.duration = l.fadeDuration;
    info.progress = std::clamp(static_cast<float>((l.nextTime - l.fadeStart) / l.fadeDuration), 0.0f, 1.0f);
    return info;
}

void Animator::HoldPose(bool hold) {
    if (!hold) {
        held_.reset();
        return;
    }
    if (held_) return;
    held_ = std::make_unique<HeldPose>();
    held_->current = GetCurrentStateInfo(0);
    held_->next = GetNextStateInfo(0);
    held_->transition = GetTransitionInfo(0);
}

// ---------------------------------------------------------------------------------------------------------
// Stepping

void Animator::Advance(float deltaTime) {
    Runtime* rt = Bound();
    if (!rt->held) return;
    // Gone also covers a handler that swapped the controller: the new one starts with the next frame.
    for (std::size_t i = 0; i < rt->layers.size(); ++i)
        if (StepLayer(static_cast<int>(i), deltaTime) == StepResult::Gone) return;
}

Animator::StepResult Animator::StepLayer(int layer, float deltaTime) {
    {
        StepResult r = FlushEntry(layer);
        if (r != StepResult::Continue) return r;
    }
    Runtime& rt = *rt_;
    Runtime::Layer& l = rt.layers[layer];
    if (l.state < 0) return StepResult::Continue;
    const Program::Layer& pl = rt.program->layers[layer];

    auto speedOf = [&rt, &pl](int state) {
        const Program::State& s = pl.states[state];
        float k =
            s.speedParameter >= 0 ? std::max(0.0f, static_cast<float>(rt.values[s.speedParameter])) : 1.0f;
        return s.speed * k;
    };
    auto advance = [&](int state, double& time, float& speed) {
        double before = time;
        speed = speedOf(state);
        time += static_cast<double>(deltaTime) * speed / pl.states[state].length;
        return before;
    };

    if (l.fading) {
        advance(l.state, l.time, l.speed);  // the outgoing state moves on silently
        double before = advance(l.next, l.nextTime, l.nextSpeed);
        StepResult r = FireEvents(layer, l.next, before, l.nextTime, false);
        if (r != StepResult::Continue) return r;
        if (l.nextTime - l.fadeStart + kEpsilon >= l.fadeDuration) {
            l.state = l.next;
            l.time = l.nextTime;
            l.speed = l.nextSpeed;
            l.fading = false;
            l.next = -1;
        }
    } else {
        double before = advance(l.state, l.time, l.speed);
        StepResult r = FireEvents(layer, l.state, before, l.time, false);
        if (r != StepResult::Continue) return r;
    }

    // Tracks move the object along with the state that is playing (the fade's target, if any).
    {
        int playing = l.fading ? l.next : l.state;
        const Program::State& ps = pl.states[playing];
        double t = l.fading ? l.nextTime : l.time;
        float pass = ps.loop ? static_cast<float>(t - std::floor(t)) : static_cast<float>(std::min(t, 1.0));
        if (!ps.localYaw.keys.empty()) {
            Vector3 e = transform().localEulerAngles();
            transform().SetLocalEulerAngles({e.x, ps.localYaw.Evaluate(pass), e.z});
        }
        if (!ps.localScale.keys.empty()) transform().SetLocalScale(ps.localScale.Evaluate(pass));
        if (!ps.localAlpha.keys.empty()) {
            if (auto* group = gameObject().GetComponent<CanvasGroup>())
                group->alpha = mathf::Clamp01(ps.localAlpha.Evaluate(pass));
            else
                WarnOnce("an alpha track needs a CanvasGroup on the object");
        }
    }

    // One transition per step: a chain of them plays out over the following frames, never in a loop.
    int from = l.fading ? l.next : l.state;
    double time = l.fading ? l.nextTime : l.time;
    const Program::Transition* chosen = nullptr;
    for (const auto& t : pl.any)
        if (!chosen && Ready(t, rt, time)) chosen = &t;
    for (const auto& t : pl.from[from])
        if (!chosen && Ready(t, rt, time)) chosen = &t;
    if (!chosen) return StepResult::Continue;
    if (chosen->trigger >= 0) rt.values[chosen->trigger] = 0;
    Enter(layer, chosen->to, chosen->duration, 0);
    return FlushEntry(layer);
}

Animator::StepResult Animator::FlushEntry(int layer) {
    Runtime::Layer& l = rt_->layers[layer];
    if (!l.pendingEntry) return StepResult::Continue;
    l.pendingEntry = false;
    int s = l.fading ? l.next : l.state;
    double t = l.fading ? l.nextTime : l.time;
    return FireEvents(layer, s, t, t, true);
}

// Fires the events of `state` whose times lie in (from, to], or exactly at `from` on entry. Handlers run
// game code that may switch this layer, hide the object or destroy it, so each call is checked after.
Animator::StepResult Animator::FireEvents(int layer, int state, double from, double to, bool atEntry) {
    const Program::State& s = rt_->program->layers[layer].states[state];
    if (s.events.empty()) return StepResult::Continue;
    const uint32_t epoch = rt_->epoch, generation = rt_->layers[layer].generation;
    // The tolerance matches the exit-time test, so a clip that ends on an exit transition always raises
    // its last event first.
    auto inRange = [&](double at) {
        return (atEntry ? at >= from - kEpsilon : at > from + kEpsilon) && at <= to + kEpsilon;
    };

    int64_t first = 0, last = 0;
    if (s.loop) {
        first = static_cast<int64_t>(std::floor(from));
        last = static_cast<int64_t>(std::floor(to));
        if (last - first > kMaxLoopsPerStep) {
            WarnOnce("state '" + s.fullPath + "' loops too often in one frame; its events are cut short");
            first = last - kMaxLoopsPerStep;
        }
    }
    // A handler that swaps the controller may free the program these events belong to: after a call,
    // nothing of it is read again unless the binding is the same (`e` is read only when no handler ran).
    // Most steps fire nothing: the handle that notices a destroyed animator is only taken for a call.
    Ref<Animator> self;
    for (int64_t k = first; k <= last; ++k) {
        for (const auto& e : s.events) {
            if (!inRange(static_cast<double>(k) + e.time)) continue;
            if (!self) self = this;
            int handled = gameObject().SendMessage(e.function);
            if (!self || !isActiveAndEnabled()) return StepResult::Gone;
            if (handled == 0) WarnOnce("animation event '" + e.function + "' has no receiver");
            if (rt_->epoch != epoch) return StepResult::Gone;
            if (rt_->layers[layer].generation != generation) return StepResult::Changed;
        }
    }
    return StepResult::Continue;
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle and the system

void Animator::OnEnable() {
    // Showing an object again starts its animation afresh, unless it asked to keep its state.
    if (wasLive_ && !keepStateOnDisable) Rebind();
    wasLive_ = true;
    system_ = &engine().Service<AnimationSystem>();
    system_->Add(*this);
}

void Animator::OnDisable() {
    if (system_) system_->Remove(*this);
    system_ = nullptr;
}

void Animator::OnDestroy() {
    OnDisable();
}

void AnimationSystem::Add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimationSystem::Remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    if (stepping_) {
        *it = nullptr;  // the step in progress walks this list by index
        gaps_ = true;
    } else {
        animators_.erase(it);
    }
}

void AnimationSystem::AfterUpdate() {
    const float dt = engine_.time().deltaTime();
    stepping_ = true;
    // Animators enabled by an event handler join from the next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->Advance(dt);
    stepping_ = false;
    if (gaps_) {
        std::erase(animators_, nullptr);
        gaps_ = false;
    }
}

std::vector<Animator*> AnimationSystem::animators() const {
    std::vector<Animator*> out;
    for (Animator* a : animators_)
        if (a) out.push_back(a);
    return out;
}

void RegisterAnimationComponents() {
    ComponentRegistry::Global().Register<Animator>("Animator");
}

}  // namespace nb
