// Animation controller records: their file fields and the whole-controller check of names and links.
#include <cmath>
#include <string>
#include <vector>

#include "platform/animation.h"

namespace nb {

namespace {

// "default" is a number for float and int parameters and true/false for bools, so it cannot be a plain
// double field.
void ReadDefault(AnimatorParameter& p, const DataNode& n, LoadContext& ctx) {
    // The parameter's type is not consulted here, so true on an int parameter is stored as 1.
    // Whether the value suits the type is left to Checker::Parameter, which runs once the whole
    // controller can be looked at. After an error, defaultValue keeps what it held before.
    if (n.kind() == DataNode::Kind::Bool)
        p.defaultValue = n.AsBool() ? 1 : 0;
    else if (n.IsNumber())
        p.defaultValue = n.AsDouble();
    else
        ctx.Error(std::string("expected a number or true/false, found ") + DataNode::KindName(n.kind()));
}

// The declared type picks the written form, not the form that was read: a bool stored as 1 goes
// out as true, and a float parameter read from true goes out as a number.
void WriteDefault(const AnimatorParameter& p, DataWriter& w) {
    switch (p.type) {
        case AnimatorParameterType::Float:
            w.SetFloat(static_cast<float>(p.defaultValue));
            break;
        // The cast drops any fraction, so 2.5 would be written as 2. Validate reports such a
        // default.
        case AnimatorParameterType::Int:
            w.SetInt(static_cast<int64_t>(p.defaultValue));
            break;
        case AnimatorParameterType::Bool:
            w.SetBool(p.defaultValue != 0);
            break;
        // A trigger has no stored default, so false is written whatever defaultValue holds. It
        // reads back as 0, the one value the check accepts for triggers.
        case AnimatorParameterType::Trigger:
            w.SetBool(false);
            break;
    }
}

// An absent exit time is written as null so a file never shows a magic -1.
void ReadExitTime(AnimatorTransition& t, const DataNode& n, LoadContext& ctx) {
    if (n.kind() == DataNode::Kind::Null) {
        t.exitTime = AnimatorTransition::kNoExitTime;
    } else if (n.IsNumber()) {
        // Zero is a real exit time and is kept. A negative such as -0.5 is reported and then
        // replaced by kNoExitTime, so later checks see a transition without an exit time.
        t.exitTime = static_cast<float>(n.AsDouble());
        if (t.exitTime < 0) {
            ctx.Error("exitTime must be 0 or more (leave it out for none)");
            t.exitTime = AnimatorTransition::kNoExitTime;
        }
    } else {
        ctx.Error(std::string("expected a number or null, found ") + DataNode::KindName(n.kind()));
    }
}

// Linear search in declaration order, so with a duplicated name the first declaration wins. The
// pointer refers into c.parameters and is good only while that vector is unchanged. Returns null
// when nothing matches.
const AnimatorParameter* FindParameter(const AnimatorController& c, const std::string& name) {
    for (const auto& p : c.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const char* TypeName(AnimatorParameterType t) {
    // Callers append the result as a C string, so this relies on EnumName giving null-terminated
    // text that outlives the call.
    return EnumName(t).data();
}

// Runs `check` with the context's path stepped into `member`.
template <class F>
void At(LoadContext& ctx, std::string_view member, F&& check) {
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before check() runs, and the error would be reported against the parent path.
    auto scope = ctx.Member(member);
    check();
}

// Walks one controller from the top down: parameters first, then each layer with its states and
// transitions, and each transition's conditions. Problems go to the LoadContext and the walk
// carries on, so one run can report many. The path scopes held on the way down give each error its
// location, so the member names used here should match the keys registered in the Fields functions
// below. Names are resolved by searching the controller itself, with no index to keep up to date.
class Checker {
public:
    Checker(const AnimatorController& c, LoadContext& ctx) : c_(c), ctx_(ctx) {}

    void Run() {
        {
            // The enclosing block ends this scope before the layers are visited. Without it their
            // errors would appear to lie under "parameters".
            auto s = ctx_.Member("parameters");
            for (std::size_t i = 0; i < c_.parameters.size(); ++i) {
                auto si = ctx_.Index(i);
                Parameter(i);
            }
        }
        if (c_.layers.empty()) {
            At(ctx_, "layers", [&] { ctx_.Error("a controller needs at least one layer"); });
            return;
        }
        auto s = ctx_.Member("layers");
        for (std::size_t i = 0; i < c_.layers.size(); ++i) {
            auto si = ctx_.Index(i);
            Layer(i);
        }
    }

private:
    void Parameter(std::size_t i) {
        const AnimatorParameter& p = c_.parameters[i];
        // An unnamed parameter gets this one error and its default is not checked.
        if (p.name.empty()) {
            At(ctx_, "name", [&] { ctx_.Error("a parameter needs a name"); });
            return;
        }
        // Only earlier entries are compared, so the first declaration stays clean and the error
        // lands on the later one.
        for (std::size_t j = 0; j < i; ++j)
            if (c_.parameters[j].name == p.name)
                At(ctx_, "name", [&] { ctx_.Error("parameter '" + p.name + "' is declared twice"); });
        At(ctx_, "default", [&] {
            double d = p.defaultValue;
            switch (p.type) {
                case AnimatorParameterType::Int:
                    // Floor leaves whole numbers unchanged, negative ones included: -3 passes,
                    // while 2.5 differs from 2 and is reported.
                    if (d != std::floor(d)) ctx_.Error("an int parameter needs a whole number");
                    break;
                case AnimatorParameterType::Bool:
                    if (d != 0 && d != 1) ctx_.Error("a bool parameter takes true or false");
                    break;
                case AnimatorParameterType::Trigger:
                    if (d != 0) ctx_.Error("a trigger starts unset and takes no default");
                    break;
                case AnimatorParameterType::Float:
                    break;
            }
        });
    }

    void Layer(std::size_t li) {
        const AnimatorLayer& layer = c_.layers[li];
        if (layer.name.empty()) At(ctx_, "name", [&] { ctx_.Error("a layer needs a name"); });
        // Unnamed layers are left out of the duplicate test, since each already has its own error
        // for the missing name.
        for (std::size_t j = 0; j < li; ++j)
            if (!layer.name.empty() && c_.layers[j].name == layer.name)
                At(ctx_, "name", [&] { ctx_.Error("layer '" + layer.name + "' is declared twice"); });
        if (layer.states.empty()) {
            At(ctx_, "states", [&] { ctx_.Error("a layer needs at least one state"); });
        } else {
            auto s = ctx_.Member("states");
            for (std::size_t i = 0; i < layer.states.size(); ++i) {
                auto si = ctx_.Index(i);
                State(layer, i);
            }
        }
        // An empty initialState is allowed; only a name that matches no state in this layer is an
        // error.
        if (!layer.initialState.empty() && !HasState(layer, layer.initialState))
            At(ctx_, "initialState", [&] { ctx_.Error(NoState(layer, layer.initialState)); });
        // Transitions are checked even when the layer has no states, in which case any named
        // source other than "Any" and any named target is reported as unknown.
        auto s = ctx_.Member("transitions");
        for (std::size_t i = 0; i < layer.transitions.size(); ++i) {
            auto si = ctx_.Index(i);
            Transition(layer, layer.transitions[i]);
        }
    }

    void State(const AnimatorLayer& layer, std::size_t i) {
        const AnimatorState& st = layer.states[i];
        if (st.name.empty()) At(ctx_, "name", [&] { ctx_.Error("a state needs a name"); });
        // Transition compares the source with "Any" before looking up states, so a state of that
        // name could not be addressed as a source.
        if (st.name == "Any")
            At(ctx_, "name",
               [&] { ctx_.Error("'Any' names every state in transitions; pick another name"); });
        for (std::size_t j = 0; j < i; ++j)
            if (!st.name.empty() && layer.states[j].name == st.name)
                At(ctx_, "name", [&] { ctx_.Error("state '" + st.name + "' is declared twice"); });
        // Written as a negated comparison so that NaN fails too: every ordered comparison with NaN
        // is false, and a plain length <= 0 would let it through. The speed, event time and
        // duration checks use the same form.
        if (!(st.length > 0)) At(ctx_, "length", [&] { ctx_.Error("length must be more than 0 seconds"); });
        if (!(st.speed >= 0)) At(ctx_, "speed", [&] { ctx_.Error("speed must be 0 or more"); });
        if (!st.speedParameter.empty())
            At(ctx_, "speedParameter",
               [&] { ExpectParameter(st.speedParameter, AnimatorParameterType::Float); });
        auto s = ctx_.Member("events");
        for (std::size_t e = 0; e < st.events.size(); ++e) {
            auto se = ctx_.Index(e);
            const AnimationEvent& ev = st.events[e];
            if (!(ev.time >= 0 && ev.time <= 1))
                At(ctx_, "time", [&] { ctx_.Error("an event time is normalised: 0 to 1"); });
            if (ev.function.empty())
                At(ctx_, "function", [&] { ctx_.Error("an event needs a function name"); });
        }
    }

    void Transition(const AnimatorLayer& layer, const AnimatorTransition& t) {
        // "Any" is special only as a source. As a target it goes through HasState like other names
        // and is reported as unknown unless a state bears it.
        bool fromAny = t.from == "Any";
        if (t.from.empty())
            At(ctx_, "from", [&] { ctx_.Error("a transition needs a source state (or \"Any\")"); });
        else if (!fromAny && !HasState(layer, t.from))
            At(ctx_, "from", [&] { ctx_.Error(NoState(layer, t.from)); });
        if (t.to.empty())
            At(ctx_, "to", [&] { ctx_.Error("a transition needs a target state"); });
        else if (!HasState(layer, t.to))
            At(ctx_, "to", [&] { ctx_.Error(NoState(layer, t.to)); });
        if (!t.trigger.empty())
            At(ctx_, "trigger", [&] { ExpectParameter(t.trigger, AnimatorParameterType::Trigger); });
        if (!(t.duration >= 0)) At(ctx_, "duration", [&] { ctx_.Error("duration must be 0 or more"); });
        {
            // This scope closes before the rules below, because their errors concern the
            // transition as a whole and not its conditions.
            auto s = ctx_.Member("conditions");
            for (std::size_t i = 0; i < t.conditions.size(); ++i) {
                auto si = ctx_.Index(i);
                Condition(t.conditions[i]);
            }
        }
        // Exact float comparison works here because ReadExitTime assigns this very constant when
        // there is no exit time.
        bool hasExit = t.exitTime != AnimatorTransition::kNoExitTime;
        // At most one of these errors is given per transition, the most basic first. From "Any"
        // with nothing set yields only the first; from "Any" with just an exitTime of 0.5 yields
        // the second; from Idle to Idle with only a condition yields the third.
        if (t.trigger.empty() && !hasExit && t.conditions.empty())
            ctx_.Error("a transition needs a trigger, an exitTime or a condition");
        else if (fromAny && t.trigger.empty())
            // Without a trigger an Any transition would hold and re-enter its target on every step.
            ctx_.Error("a transition from \"Any\" needs a trigger");
        else if (!fromAny && t.from == t.to && t.trigger.empty() && !hasExit)
            ctx_.Error("a transition from a state to itself needs a trigger or an exitTime");
    }

    void Condition(const AnimatorCondition& c) {
        const AnimatorParameter* p = FindParameter(c_, c.parameter);
        if (!p) {
            At(ctx_, "parameter", [&] { ctx_.Error("no parameter '" + c.parameter + "'"); });
            return;
        }
        using T = AnimatorParameterType;
        using M = AnimatorConditionMode;
        // Stays false for a trigger parameter, since no mode accepts one; triggers are named
        // through the transition's own trigger field. Equality modes take ints only, ordering
        // modes take ints and floats, and True and False take bools.
        bool ok = false;
        switch (c.mode) {
            case M::Equals:
            case M::NotEquals:
                ok = p->type == T::Int;
                break;
            case M::Greater:
            case M::Less:
                ok = p->type == T::Int || p->type == T::Float;
                break;
            case M::True:
            case M::False:
                ok = p->type == T::Bool;
                break;
        }
        if (!ok)
            At(ctx_, "mode", [&] {
                ctx_.Error("mode '" + std::string(EnumName(c.mode)) + "' does not apply to " +
                           TypeName(p->type) + " parameter '" + p->name + "'");
            });
    }

    // Reports at the path the caller has already stepped into, so call it inside At. An empty name
    // means "not used" in the optional fields, and callers test for that first.
    void ExpectParameter(const std::string& name, AnimatorParameterType type) {
        const AnimatorParameter* p = FindParameter(c_, name);
        if (!p)
            ctx_.Error("no parameter '" + name + "'");
        else if (p->type != type)
            ctx_.Error("parameter '" + name + "' is of type " + TypeName(p->type) + ", not " +
                       TypeName(type));
    }

    static bool HasState(const AnimatorLayer& layer, const std::string& name) {
        for (const auto& s : layer.states)
            if (s.name == name) return true;
        return false;
    }
    static std::string NoState(const AnimatorLayer& layer, const std::string& name) {
        return "no state '" + name + "' in layer '" + layer.name + "'";
    }

    // Both are references, so the checker must not outlive the controller or the context. Validate
    // uses it as a temporary.
    const AnimatorController& c_;
    LoadContext& ctx_;
};

}  // namespace

// The strings are the keys used in controller files, so renaming one changes the file format. The
// lambda only adapts WriteDefault to the writer signature, which also passes a SaveContext.
void AnimatorParameter::Fields(FieldTable<AnimatorParameter>& f) {
    f.Add("name", &AnimatorParameter::name)
        .Add("type", &AnimatorParameter::type)
        .Custom("default", ReadDefault,
                [](const AnimatorParameter& p, DataWriter& w, SaveContext&) { WriteDefault(p, w); });
}

// Time is a fraction from 0 to 1, not seconds; Checker::State enforces the range.
void AnimationEvent::Fields(FieldTable<AnimationEvent>& f) {
    f.Add("time", &AnimationEvent::time).Add("function", &AnimationEvent::function);
}

void AnimatorState::Fields(FieldTable<AnimatorState>& f) {
    f.Add("name", &AnimatorState::name)
        .Add("length", &AnimatorState::length)
        .Add("loop", &AnimatorState::loop)
        .Add("speed", &AnimatorState::speed)
        .Add("speedParameter", &AnimatorState::speedParameter)
        .Add("events", &AnimatorState::events)
        .Add("localYaw", &AnimatorState::localYaw)
        .Add("localScale", &AnimatorState::localScale)
        .Add("localAlpha", &AnimatorState::localAlpha);
}

void AnimatorCondition::Fields(FieldTable<AnimatorCondition>& f) {
    f.Add("parameter", &AnimatorCondition::parameter)
        .Add("mode", &AnimatorCondition::mode)
        .Add("value", &AnimatorCondition::value);
}

void AnimatorTransition::Fields(FieldTable<AnimatorTransition>& f) {
    f.Add("from", &AnimatorTransition::from)
        .Add("to", &AnimatorTransition::to)
        .Add("trigger", &AnimatorTransition::trigger)
        .Add("conditions", &AnimatorTransition::conditions)
        .Add("duration", &AnimatorTransition::duration)
        .Custom("exitTime", ReadExitTime, [](const AnimatorTransition& t, DataWriter& w, SaveContext&) {
            // Pairs with ReadExitTime: the constant becomes null here, and null becomes the
            // constant again on reading.
            if (t.exitTime == kNoExitTime)
                w.SetNull();
            else
                w.SetFloat(t.exitTime);
        });
}

void AnimatorLayer::Fields(FieldTable<AnimatorLayer>& f) {
    f.Add("name", &AnimatorLayer::name)
        .Add("initialState", &AnimatorLayer::initialState)
        .Add("states", &AnimatorLayer::states)
        .Add("transitions", &AnimatorLayer::transitions);
}

void AnimatorController::Fields(FieldTable<AnimatorController>& f) {
    f.Add("parameters", &AnimatorController::parameters).Add("layers", &AnimatorController::layers);
}

bool AnimatorController::Validate(LoadContext& ctx) const {
    // The context may already hold errors from earlier work. Comparing counts makes the result
    // depend only on what this check adds: with 2 errors before and 2 after, the controller is
    // valid.
    std::size_t before = ctx.errors().size();
    Checker(*this, ctx).Run();
    return ctx.errors().size() == before;
}

}  // namespace nb
