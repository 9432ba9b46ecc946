// Pointer routing: drawing order, hit tests, handler look-up with bubbling, and scripted presses.
#include <algorithm>
#include <exception>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace nb {

namespace {

GameObject* ParentOf(const GameObject& g) {
    Transform* p = g.transform().parent();
    return p ? &p->gameObject() : nullptr;
}

int Depth(const GameObject& g) {
    int d = 0;
    for (GameObject* p = ParentOf(g); p; p = ParentOf(*p)) ++d;
    return d;
}

// A button that is switched off (not interactable, or disabled) on the object or above it keeps the
// graphics beneath it from being hit.
bool BlockedByButton(const GameObject& g) {
    for (const GameObject* o = &g; o; o = ParentOf(*o))
        for (Button* b : o->GetComponents<Button>())
            if (!b->interactable || !b->enabled()) return true;
    return false;
}

bool HitTestable(Graphic& g) {
    return g.raycastTarget && g.isActiveAndEnabled() && g.GetComponent<RectTransform>() &&
           !BlockedByButton(g.gameObject());
}

template <class I>
bool HasHandler(const GameObject& g) {
    for (const auto& c : g.components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

// The first object from `from` up through its ancestors with an enabled handler of interface I.
template <class I>
GameObject* FindHandler(GameObject* from) {
    for (GameObject* g = from; g; g = ParentOf(*g))
        if (HasHandler<I>(*g)) return g;
    return nullptr;
}

// Calls `call` on every enabled I of `target`. The list is taken first and each component checked again
// before its call, since an earlier handler may hide or destroy the others.
template <class I, class F>
void Deliver(Engine& engine, GameObject* target, const char* what, F&& call) {
    if (!target) return;
    std::vector<Ref<Component>> receivers;
    for (const auto& c : target->components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
    for (auto& r : receivers) {
        Component* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        try {
            call(*dynamic_cast<I*>(c));
        } catch (const std::exception& ex) {
            engine.log().Error(std::string(what) + " of '" + c->name() + "' failed: " + ex.what());
        } catch (...) {
            engine.log().Error(std::string(what) + " of '" + c->name() + "' failed");
        }
    }
}

void CollectGraphics(GameObject& g, bool isRoot, std::vector<Graphic*>& out) {
    if (!g.activeInHierarchy()) return;
    if (!isRoot) {
        // A switched-off nested canvas hides its part of the tree.
        if (auto* c = g.GetComponent<Canvas>(); c && !c->enabled()) return;
    }
    for (Graphic* gr : g.GetComponents<Graphic>())
        if (gr->isActiveAndEnabled()) out.push_back(gr);
    for (int i = 0; i < g.transform().childCount(); ++i)
        CollectGraphics(g.transform().GetChild(i)->gameObject(), false, out);
}

}  // namespace

UISystem::UISystem(Engine& engine) : engine_(engine) {
    RegisterUIComponents();
    // Made now rather than from inside a handler: a service created while the engine walks its services
    // would change the list under it.
    engine.Service<Screen>();
    engine.Service<AudioManager>();
    engine.Service<Gizmos>();
}

std::vector<Canvas*> UISystem::SortedCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : engine_.FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas() && !c->gameObject().isTemplate()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<Graphic*> UISystem::GraphicsOf(Canvas& canvas) {
    std::vector<Graphic*> out;
    CollectGraphics(canvas.gameObject(), true, out);
    return out;
}

void UISystem::RefreshLayout() {
    std::vector<GridLayoutGroup*> grids;
    for (GridLayoutGroup* g : engine_.FindObjectsOfType<GridLayoutGroup>())
        if (g->isActiveAndEnabled()) grids.push_back(g);
    // Outer grids first, so an inner grid lays out inside its final rectangle.
    std::stable_sort(grids.begin(), grids.end(), [](const GridLayoutGroup* a, const GridLayoutGroup* b) {
        return Depth(a->gameObject()) < Depth(b->gameObject());
    });
    for (GridLayoutGroup* g : grids) g->SetLayout();
}

Graphic* UISystem::Raycast(Vector2 screenPoint) {
    auto canvases = SortedCanvases();
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        if (!(*c)->isScreenSpace()) continue;
        auto graphics = GraphicsOf(**c);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
            if (!HitTestable(**g)) continue;
            if ((*g)->GetComponent<RectTransform>()->GetWorldRect().Contains(screenPoint)) return *g;
        }
    }
    return nullptr;
}

bool UISystem::PointerDown(Vector2 screenPoint, int pointerId) {
    RefreshLayout();
    // The same pointer going down twice means its release was lost; end the old press without a click.
    auto old = std::find_if(presses_.begin(), presses_.end(),
                            [&](const PressState& p) { return p.pointerId == pointerId; });
    if (old != presses_.end()) {
        PressState stale = *old;
        presses_.erase(old);
        PointerEventData ev{screenPoint, stale.pressPosition, pointerId, nullptr};
        Deliver<IPointerUpHandler>(engine_, FindHandler<IPointerUpHandler>(stale.hit.get()), "OnPointerUp",
                                   [&](IPointerUpHandler& h) { h.OnPointerUp(ev); });
    }

    Graphic* hit = Raycast(screenPoint);
    GameObject* hitObject = hit ? &hit->gameObject() : nullptr;
    // A press outside the focused field ends its editing (a press on it keeps the focus).
    if (InputField* field = focused_.get(); field && !(hitObject && OwnsHit(field->gameObject(), hit)))
        focused_ = nullptr;
    PressState press{pointerId, screenPoint, hitObject, FindHandler<IPointerClickHandler>(hitObject)};
    presses_.push_back(press);

    PointerEventData ev{screenPoint, screenPoint, pointerId, hitObject};
    Deliver<IPointerDownHandler>(engine_, FindHandler<IPointerDownHandler>(hitObject), "OnPointerDown",
                                 [&](IPointerDownHandler& h) { h.OnPointerDown(ev); });
    return hit != nullptr;
}

bool UISystem::PointerUp(Vector2 screenPoint, int pointerId) {
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const PressState& p) { return p.pointerId == pointerId; });
    if (it == presses_.end()) return false;
    PressState press = *it;
    presses_.erase(it);

    RefreshLayout();
    // What lies under the release is decided before any handler runs, so an up handler that hides its
    // control cannot move the click elsewhere.
    Graphic* now = Raycast(screenPoint);
    GameObject* nowObject = now ? &now->gameObject() : nullptr;
    GameObject* clickNow = FindHandler<IPointerClickHandler>(nowObject);

    PointerEventData ev{screenPoint, press.pressPosition, pointerId, nowObject};
    Deliver<IPointerUpHandler>(engine_, FindHandler<IPointerUpHandler>(press.hit.get()), "OnPointerUp",
                               [&](IPointerUpHandler& h) { h.OnPointerUp(ev); });
    GameObject* clickTarget = press.clickTarget.get();
    if (clickTarget && clickTarget == clickNow)
        Deliver<IPointerClickHandler>(engine_, clickTarget, "OnPointerClick",
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(ev); });
    return press.hit.get() != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Scripted presses

GameObject* UISystem::FindControl(std::string_view nameOrPath) {
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* g = engine_.Find(nameOrPath);
        return g && g->GetComponent<RectTransform>() ? g : nullptr;
    }
    // The last match in drawing order is the topmost one.
    GameObject* found = nullptr;
    std::function<void(GameObject&)> walk = [&](GameObject& g) {
        if (!g.activeInHierarchy()) return;
        if (g.name() == nameOrPath && g.GetComponent<RectTransform>()) found = &g;
        for (int i = 0; i < g.transform().childCount(); ++i) walk(g.transform().GetChild(i)->gameObject());
    };
    for (Canvas* c : SortedCanvases())
        if (c->isScreenSpace()) walk(c->gameObject());
    return found;
}

Button* UISystem::FindButton(std::string_view nameOrPath) {
    GameObject* g = FindControl(nameOrPath);
    Button* b = g ? g->GetComponent<Button>() : nullptr;
    return b && b->isActiveAndEnabled() ? b : nullptr;
}

std::optional<Vector2> UISystem::ScreenCenter(const GameObject& control) {
    auto* rt = control.GetComponent<RectTransform>();
    if (!rt) return std::nullopt;
    RefreshLayout();
    return rt->GetWorldRect().center();
}

bool UISystem::OwnsHit(const GameObject& control, Graphic* hit) const {
    for (const GameObject* g = hit ? &hit->gameObject() : nullptr; g; g = ParentOf(*g))
        if (g == &control) return true;
    return false;
}

std::optional<Vector2> UISystem::PressPoint(const GameObject& control, const char* verb) {
    auto centre = ScreenCenter(control);
    if (!centre) engine_.log().Warning("UI: '" + control.name() + "' has no RectTransform to " + verb);
    return centre;
}

bool UISystem::Hold(GameObject& control, int pointerId) {
    auto centre = PressPoint(control, "press");
    if (!centre) return false;
    bool owns = OwnsHit(control, Raycast(*centre));
    PointerDown(*centre, pointerId);
    return owns;
}

bool UISystem::Release(GameObject& control, int pointerId) {
    auto centre = PressPoint(control, "release");
    return centre && PointerUp(*centre, pointerId);
}

bool UISystem::Press(GameObject& control, int pointerId) {
    auto centre = PressPoint(control, "press");
    if (!centre) return false;
    bool owns = OwnsHit(control, Raycast(*centre));
    PointerDown(*centre, pointerId);
    PointerUp(*centre, pointerId);  // at the same point, even if the press changed the layout
    return owns;
}

bool UISystem::Press(std::string_view nameOrPath, int pointerId) {
    GameObject* control = FindControl(nameOrPath);
    if (!control) {
        engine_.log().Warning("UI: no control named '" + std::string(nameOrPath) + "' is showing");
        return false;
    }
    auto centre = ScreenCenter(*control);
    Graphic* top = centre ? Raycast(*centre) : nullptr;
    bool owns = Press(*control, pointerId);
    if (!owns && centre)
        engine_.log().Warning("UI: '" + std::string(nameOrPath) + "' did not get the press: " +
                              (top ? "'" + top->name() + "' covers it" : "nothing there takes presses"));
    return owns;
}

bool UISystem::SetInputText(std::string_view nameOrPath, std::string_view text) {
    GameObject* control = FindControl(nameOrPath);
    InputField* field = control ? control->GetComponent<InputField>() : nullptr;
    if (!field || !field->isActiveAndEnabled() || !field->interactable) {
        engine_.log().Warning("UI: no input field named '" + std::string(nameOrPath) + "' takes typing");
        return false;
    }
    field->SetText(text);
    return true;
}

void UISystem::FrameEnd() {
    RefreshLayout();
}

}  // namespace nb
