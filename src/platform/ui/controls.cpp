// Images and buttons: the fill fraction, click bindings to named methods, and their reading from files.
#include <cmath>
#include <exception>

#include "platform/ui.h"
#include "platform/ui/ui_internal.h"

namespace nb {

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : mathf::Clamp01(amount);
}

// ---------------------------------------------------------------------------------------------------------
// Click events

bool ClickEvent::AddBinding(Component& target, std::string_view method) {
    const ComponentType* type = target.type();
    if (!type || !type->FindMethod(method)) {
        target.engine().log().Error("Button: '" + target.name() + "' (" +
                                    (type ? type->name : "unregistered") + ") has no method '" +
                                    std::string(method) + "'");
        return false;
    }
    bindings_.push_back({&target, type->name, std::string(method)});
    return true;
}

void ClickEvent::Invoke(Engine& engine, std::string_view owner) const {
    // Copies: a call may add or remove listeners, or destroy the button itself.
    auto bindings = bindings_;
    auto listeners = listeners_;
    const std::string who = "Button '" + std::string(owner) + "': ";
    for (const Binding& b : bindings) {
        Component* c = b.target.get();
        if (!c) {
            engine.log().Warning(who + "the target of " + b.type + "." + b.method + " is gone");
            continue;
        }
        const ComponentType* t = ComponentRegistry::Global().Find(b.type);
        const auto* m = t ? t->FindMethod(b.method) : nullptr;
        if (!m) {
            engine.log().Error(who + b.type + " has no method '" + b.method + "'");
            continue;
        }
        try {
            (*m)(*c);
        } catch (const std::exception& ex) {
            engine.log().Error(who + b.type + "." + b.method + " failed: " + ex.what());
        } catch (...) {
            engine.log().Error(who + b.type + "." + b.method + " failed");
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
// onClick in files: a list of "ObjectPath#Type.Method" strings

std::vector<ClickEvent::Binding>& ClickEventAccess::Bindings(ClickEvent& e) {
    return e.bindings_;
}

void ClickEventAccess::Read(Button& button, const DataNode& n, LoadContext& ctx) {
    if (!n.IsArray()) {
        ctx.Error(std::string("expected a list of \"ObjectPath#Type.Method\" strings, found ") +
                  DataNode::KindName(n.kind()));
        return;
    }
    struct Parsed {
        std::string objectPath, type, method;
    };
    std::vector<Parsed> parsed;
    for (std::size_t i = 0; i < n.size(); ++i) {
        auto scope = ctx.Index(i);
        DataNode e = n[i];
        if (!e.IsString()) {
            ctx.Error(std::string("expected \"ObjectPath#Type.Method\", found ") +
                      DataNode::KindName(e.kind()));
            continue;
        }
        std::string_view s = e.AsString();
        auto hash = s.rfind('#');
        auto dot = hash == std::string_view::npos ? std::string_view::npos : s.find('.', hash);
        if (hash == std::string_view::npos || hash == 0 || dot == std::string_view::npos || dot == hash + 1 ||
            dot + 1 == s.size()) {
            ctx.Error("expected \"ObjectPath#Type.Method\", found '" + std::string(s) + "'");
            continue;
        }
        Parsed p{std::string(s.substr(0, hash)), std::string(s.substr(hash + 1, dot - hash - 1)),
                 std::string(s.substr(dot + 1))};
        const ComponentType* type = ComponentRegistry::Global().Find(p.type);
        if (!type) {
            ctx.Error("unknown component type '" + p.type + "'");
            continue;
        }
        if (!type->FindMethod(p.method)) {
            ctx.Error(p.type + " has no method '" + p.method + "'");
            continue;
        }
        parsed.push_back(std::move(p));
    }

    auto& bindings = Bindings(button.onClick);
    bindings.clear();
    for (const auto& p : parsed) bindings.push_back({nullptr, p.type, p.method});
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        std::string path = parsed[i].objectPath + "#" + parsed[i].type;
        ctx.Defer([&button, i, path](LoadContext& c) {
            std::string error;
            Object* o = detail::ResolveReference(
                c, path, typeid(Component), [](GameObject*) -> Object* { return nullptr; }, &error);
            if (!o) {
                c.Error(error);
                return;
            }
            auto& list = Bindings(button.onClick);
            if (i < list.size()) list[i].target = dynamic_cast<Component*>(o);
        });
    }
}

void ClickEventAccess::Write(const Button& button, DataWriter& w, SaveContext& s) {
    w.MakeArray();
    for (const auto& b : button.onClick.bindings()) {
        Component* c = b.target.get();
        if (!c) continue;  // nothing left to name
        // The object's path with the type: that resolves to the first component of the type, as bound.
        w.Append().SetString(detail::ReferencePath(s, &c->gameObject()) + "#" + b.type + "." + b.method);
    }
}

}  // namespace nb
