// Images and buttons: the fill fraction, click bindings to named methods, and their reading from files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "platform/ui.h"
#include "platform/ui/ui_internal.h"

namespace nb {

// Turns clicks and show events into calls of component methods named by text, keeps a text field's
// content and display in step, and clamps an image's fill. BindingFault checks a binding when it
// is added, when it is read from a file and again at each Invoke, because only names are stored.
// Reading runs in two phases: strings are split and checked at once, then deferred callbacks fill
// in the target objects by index. Changes to a field's text go through SetText, which cuts,
// stores, displays and then notifies.
void Image::SetFillAmount(float amount) {
    // NaN is handled first because it compares false with everything, so a clamp built on
    // comparisons could let it through.
    fillAmount_ = std::isnan(amount) ? 0.0f : mathf::Clamp01(amount);
}

// ---------------------------------------------------------------------------------------------------------
// Click events

namespace {
// Whether `type` can be bound to `method`, with `argument` when one is written; else the fault, worded to
// follow the type's name ("has no method 'Explode'").
std::optional<std::string> BindingFault(const ComponentType& type, std::string_view method,
                                        const std::optional<std::string>& argument) {
    const std::string m(method);
    // The presence of an argument alone picks the lookup, so a name registered in both forms is
    // not ambiguous.
    if (!argument) {
        if (type.FindMethod(method)) return std::nullopt;
        // A leading '.' marks a fault that joins straight onto the type name. The callers test
        // that first character to decide on a space, so a fault text must not be empty.
        if (type.FindArgumentMethod(method)) return "." + m + " needs an argument: \"" + m + "(value)\"";
        return "has no method '" + m + "'";
    }
    const auto* am = type.FindArgumentMethod(method);
    if (!am) return "has no method '" + m + "' that takes an argument";
    if (!am->accepts(*argument)) return "." + m + ": the argument '" + *argument + "' does not convert";
    return std::nullopt;
}

// "Counter has no method 'Explode'", "ShopWindow.BuyPowerUp needs an argument…".
std::string Described(const std::string& type, const std::string& fault) {
    return type + (fault.front() == '.' ? "" : " ") + fault;
}

// Writes the same "Type.Method(argument)" form that SplitBinding takes apart, so what Write saves
// can be read back.
std::string BindingText(const ClickEvent::Binding& b) {
    return b.type + "." + b.method + (b.argument ? "(" + *b.argument + ")" : "");
}
}  // namespace

bool ClickEvent::AddBinding(Component& target, std::string_view method, std::optional<std::string> argument) {
    const ComponentType* type = target.type();
    std::optional<std::string> fault =
        type ? BindingFault(*type, method, argument)
             : std::optional<std::string>("has no method '" + std::string(method) + "'");
    if (fault) {
        target.engine().log().Error("Button: '" + target.name() + "' (" +
                                    (type ? type->name : "unregistered") + ")" +
                                    (fault->front() == '.' ? "" : " ") + *fault);
        return false;
    }
    // The type cannot be null here, since a null type always yields a fault above.
    bindings_.push_back({&target, type->name, std::string(method), std::move(argument)});
    return true;
}

void ClickEvent::Invoke(Engine& engine, std::string_view owner) const {
    // Copies: a call may add or remove listeners, or destroy the button itself.
    auto bindings = bindings_;
    auto listeners = listeners_;
    // The owner's name is only a view, so it is copied before the first call, which may rename or
    // destroy the object behind it.
    const std::string who = "Button '" + std::string(owner) + "': ";
    for (const Binding& b : bindings) {
        // Fetched just before its own call, so a target destroyed by an earlier binding of the
        // same click is noticed. A binding whose path did not resolve on loading also ends up
        // here.
        Component* c = b.target.get();
        if (!c) {
            engine.log().Warning(who + "the target of " + BindingText(b) + " is gone");
            continue;
        }
        const ComponentType* t = ComponentRegistry::Global().Find(b.type);
        std::optional<std::string> fault = t ? BindingFault(*t, b.method, b.argument)
                                             : std::optional<std::string>("is not a registered type");
        if (fault) {
            engine.log().Error(who + Described(b.type, *fault));
            continue;
        }
        // Exceptions stop at the single call, so one failing method does not keep the later
        // bindings and listeners from running.
        try {
            if (b.argument)
                t->FindArgumentMethod(b.method)->call(*c, *b.argument);
            else
                (*t->FindMethod(b.method))(*c);
        } catch (const std::exception& ex) {
            engine.log().Error(who + BindingText(b) + " failed: " + ex.what());
        } catch (...) {
            engine.log().Error(who + BindingText(b) + " failed");
        }
    }
    for (const auto& listener : listeners) {
        try {
            listener();
        } catch (const std::exception& ex) {
            engine.log().Error(who + "a click listener failed: " + ex.what());
        } catch (...) {
            engine.log().Error(who + "a click listener failed");
        }
    }
}

void Button::OnPointerClick(const PointerEventData&) {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke(engine(), gameObject().name());
}

// ---------------------------------------------------------------------------------------------------------
// Object switches and show events

void ObjectSwitch::Show() {
    gameObject().SetActive(true);
}
void ObjectSwitch::Hide() {
    gameObject().SetActive(false);
}
void ObjectSwitch::Toggle() {
    // Flips the object's own flag, not its effective state, so a toggle also counts while a parent
    // is inactive.
    gameObject().SetActive(!gameObject().activeSelf());
}

void ShowEvent::OnEnable() {
    onShow.Invoke(engine(), gameObject().name());
}

// ---------------------------------------------------------------------------------------------------------
// Input fields

namespace {
// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte, so a
// damaged text still moves forward).
std::size_t SequenceLength(unsigned char lead) {
    // Tested from the highest lead down: 0xE2 would also pass the 0xC0 test, but must give 3.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The first `limit` code points of `text` (all of it for limit 0), never cutting a sequence in two.
std::string_view CutToCodePoints(std::string_view text, int limit) {
    if (limit <= 0) return text;
    std::size_t at = 0;
    // Steps by whole sequences: "aéb" with limit 2 moves from 0 to 1 to 3 and keeps "aé". The min
    // stops a sequence broken off at the end from running past the text.
    for (int n = 0; n < limit && at < text.size(); ++n)
        at = std::min(text.size(), at + SequenceLength(static_cast<unsigned char>(text[at])));
    return text.substr(0, at);
}
}  // namespace

void InputField::SetText(std::string_view text) {
    std::string_view cut = CutToCodePoints(text, characterLimit);
    // Compared after the cut, so typing into a full field changes nothing and raises no event:
    // with limit 3, "abc" plus "d" is cut back to "abc".
    if (cut == text_) return;
    // The view may point into text_ itself, as it does from Backspace, so a separate string is
    // built before text_ is replaced.
    text_ = std::string(cut);
    Show();
    // Comes last, so handlers find the new text already stored and displayed.
    onValueChanged.Invoke(engine(), gameObject().name());
}

void InputField::Append(std::string_view utf8) {
    if (!interactable) return;
    // Typed text is one line: line breaks, tabs and other control characters are dropped.
    std::string typed;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and non-ASCII
    // letters would be dropped.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
    SetText(text_ + typed);
}

void InputField::Backspace() {
    if (!interactable || text_.empty()) return;
    // Walks back over continuation bytes to the lead byte, removing one code point: in "aé" (61 C3
    // A9) it goes from 2 to 1 and leaves "a".
    std::size_t at = text_.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) --at;
    SetText(std::string_view(text_).substr(0, at));
}

bool InputField::isFocused() const {
    UISystem* ui = engine().FindService<UISystem>();
    return ui && ui->FocusedInputField() == this;
}

void InputField::ActivateInputField() {
    if (interactable && isActiveAndEnabled()) engine().Service<UISystem>().SetFocusedInputField(this);
}

void InputField::DeactivateInputField() {
    // The check keeps a field from clearing the focus of another one.
    if (isFocused()) engine().Service<UISystem>().SetFocusedInputField(nullptr);
}

void InputField::OnPointerClick(const PointerEventData&) {
    ActivateInputField();
}

void InputField::OnEnable() {
    // SetText returns early on unchanged text, so the initial display has to come from here.
    Show();
}

void InputField::OnDisable() {
    // Matches ActivateInputField, which gives the focus only to an active, enabled field.
    DeactivateInputField();
}

void InputField::Show() {
    if (textComponent) textComponent->text = text_;
    if (placeholder) placeholder->SetActive(text_.empty());
}

// ---------------------------------------------------------------------------------------------------------
// onClick in files: a list of "ObjectPath#Type.Method" strings

std::vector<ClickEvent::Binding>& ClickEventAccess::Bindings(ClickEvent& e) {
    return e.bindings_;
}

namespace {
struct Parsed {
    std::string objectPath, type, method;
    std::optional<std::string> argument;
};

bool IsIdentifier(std::string_view s) {
    // The character functions are undefined for negative values other than EOF, hence the casts.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// "ObjectPath#Type.Method" or "ObjectPath#Type.Method(argument)". The type follows the first '#' after which
// "Type.Method" reads as two identifiers, so neither an object name nor an argument with '#', '.' or
// parentheses in it ("https://host/#top") confuses the split.
std::optional<Parsed> SplitBinding(std::string_view s) {
    // For "A#1#Shop.Buy" the first '#' leaves "1#Shop" as the type, which is no identifier, so the
    // second '#' is taken and the path is "A#1".
    for (auto hash = s.find('#'); hash != std::string_view::npos; hash = s.find('#', hash + 1)) {
        if (hash == 0) continue;
        std::string_view rest = s.substr(hash + 1);
        std::optional<std::string> argument;
        auto open = rest.find('(');
        if (open != std::string_view::npos) {
            if (rest.back() != ')') continue;
            // Runs from the first '(' to the final ')', so "Say(a(b))" yields "a(b)". For "Buy(3)"
            // the length is 6 - 3 - 2 = 1. "Buy()" yields an empty argument, which is not the same
            // as none.
            argument = std::string(rest.substr(open + 1, rest.size() - open - 2));
            rest = rest.substr(0, open);
        }
        auto dot = rest.find('.');
        if (dot == std::string_view::npos || !IsIdentifier(rest.substr(0, dot)) ||
            !IsIdentifier(rest.substr(dot + 1)))
            continue;
        return Parsed{std::string(s.substr(0, hash)), std::string(rest.substr(0, dot)),
                      std::string(rest.substr(dot + 1)), std::move(argument)};
    }
    return std::nullopt;
}
}  // namespace

void ClickEventAccess::Read(ClickEvent& event, const DataNode& n, LoadContext& ctx) {
    // Returns before anything is cleared, so a value of the wrong kind leaves the existing
    // bindings in place. A bad entry inside a list is reported and skipped alone.
    if (!n.IsArray()) {
        ctx.Error(std::string("expected a list of \"ObjectPath#Type.Method\" strings, found ") +
                  DataNode::KindName(n.kind()));
        return;
    }
    std::vector<Parsed> parsed;
    for (std::size_t i = 0; i < n.size(); ++i) {
        auto scope = ctx.Index(i);
        DataNode e = n[i];
        if (!e.IsString()) {
            ctx.Error(std::string("expected \"ObjectPath#Type.Method\", found ") +
                      DataNode::KindName(e.kind()));
            continue;
        }
        std::optional<Parsed> split = SplitBinding(e.AsString());
        if (!split) {
            ctx.Error("expected \"ObjectPath#Type.Method\", found '" + std::string(e.AsString()) + "'");
            continue;
        }
        Parsed p = std::move(*split);
        const ComponentType* type = ComponentRegistry::Global().Find(p.type);
        if (!type) {
            ctx.Error("unknown component type '" + p.type + "'");
            continue;
        }
        if (auto fault = BindingFault(*type, p.method, p.argument)) {
            ctx.Error(Described(p.type, *fault));
            continue;
        }
        parsed.push_back(std::move(p));
    }

    auto& bindings = Bindings(event);
    bindings.clear();
    // All slots are filled before any target is resolved, which keeps the file's order. Indexes
    // count accepted entries: if the second of three is rejected, the third takes slot 1.
    for (const auto& p : parsed) bindings.push_back({nullptr, p.type, p.method, p.argument});
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        std::string path = parsed[i].objectPath + "#" + parsed[i].type;
        // The event is captured by reference and must stay at its address until the deferred calls
        // have run. The index and path are copied, as the parsed list is local.
        ctx.Defer([&event, i, path](LoadContext& c) {
            std::string error;
            Object* o = detail::ResolveReference(
                c, path, typeid(Component), [](GameObject*) -> Object* { return nullptr; }, &error);
            if (!o) {
                c.Error(error);
                return;
            }
            auto& list = Bindings(event);
            // The list may have become shorter since the read, so the index is checked again.
            if (i < list.size()) list[i].target = dynamic_cast<Component*>(o);
        });
    }
}

void ClickEventAccess::Write(const ClickEvent& event, DataWriter& w, SaveContext& s) {
    // Done even without bindings, so an empty event is still written as the array that Read
    // expects.
    w.MakeArray();
    for (const auto& b : event.bindings()) {
        Component* c = b.target.get();
        if (!c) continue;  // nothing left to name
        // The object's path with the type: that resolves to the first component of the type, as bound.
        w.Append().SetString(detail::ReferencePath(s, &c->gameObject()) + "#" + BindingText(b));
    }
}

}  // namespace nb
