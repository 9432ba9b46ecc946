// Pointer routing: drawing order, hit tests, handler look-up with bubbling, and scripted presses.
#include <algorithm>
#include <exception>

#include "platform/audio.h"
#include "platform/input.h"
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
        for (const auto& c : o->components())
            if (detail::IsA<Button>(*c)) {
                const auto* b = static_cast<const Button*>(c.get());
                if (!b->interactable || !b->enabled()) return true;
            }
    return false;
}

bool HitTestable(Graphic& g) {
    return g.raycastTarget && g.isActiveAndEnabled() && g.GetComponent<RectTransform>() &&
           !BlockedByButton(g.gameObject());
}

template <class I>
bool HasHandler(const GameObject& g) {
    for (const auto& c : g.components())
        if (detail::IsA<I>(*c) && c->isActiveAndEnabled()) return true;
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
        if (detail::IsA<I>(*c) && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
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
    for (const auto& c : g.components())
        if (detail::IsA<Graphic>(*c) && c->isActiveAndEnabled())
            out.push_back(static_cast<Graphic*>(c.get()));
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
    return Canvases();
}

const std::vector<Canvas*>& UISystem::Canvases() {
    if (canvasesAt_ != engine_.hierarchyVersion()) {
        rootCanvases_.clear();
        engine_.ForEachObjectOfType<Canvas>([&](Canvas* c) {
            if (c->isActiveAndEnabled() && c->isRootCanvas() && !c->gameObject().isTemplate())
                rootCanvases_.push_back(c);
            return true;
        });
        // Whatever is not a root canvas now may be gone: its tree is forgotten.
        std::erase_if(trees_, [&](const auto& entry) {
            return std::find(rootCanvases_.begin(), rootCanvases_.end(), entry.first) == rootCanvases_.end();
        });
        canvasesAt_ = engine_.hierarchyVersion();
    }
    // A stable insertion sort: the lists are short, and it needs no buffer.
    sorted_.assign(rootCanvases_.begin(), rootCanvases_.end());
    for (std::size_t i = 1; i < sorted_.size(); ++i)
        for (std::size_t j = i; j > 0 && sorted_[j]->sortingOrder < sorted_[j - 1]->sortingOrder; --j)
            std::swap(sorted_[j], sorted_[j - 1]);
    return sorted_;
}

UISystem::CanvasTree& UISystem::TreeOf(Canvas& canvas) {
    CanvasTree& tree = trees_[&canvas];
    const uint64_t version = canvas.gameObject().treeVersion();
    if (tree.builtAt == version) return tree;
    tree.graphics.clear();
    CollectGraphics(canvas.gameObject(), true, tree.graphics);
    tree.controls.clear();
    // The walk FindControl made on every call: active objects, depth first, a later match replacing an
    // earlier one.
    std::vector<GameObject*> stack{&canvas.gameObject()};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy()) continue;
        if (g->GetComponent<RectTransform>()) tree.controls[g->name()] = g;
        for (int i = g->transform().childCount(); i-- > 0;)
            stack.push_back(&g->transform().GetChild(i)->gameObject());
    }
    tree.builtAt = version;
    return tree;
}

std::vector<Graphic*> UISystem::GraphicsOf(Canvas& canvas) {
    std::vector<Graphic*> out;
    CollectGraphics(canvas.gameObject(), true, out);
    return out;
}

namespace {

// How visible an object's drawing is: its canvas groups' alphas multiplied, as the renderer fades it.
float FadedAlpha(const GameObject& object, float own) {
    float a = mathf::Clamp01(own);
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>()) a *= mathf::Clamp01(g->alpha);
    return a;
}

std::string ObjectPath(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* p = ParentOf(object); p; p = ParentOf(*p)) path = p->name() + "/" + path;
    return path;
}

// Below this the renderer does not draw a graphic at all.
constexpr float kDrawnAlpha = 0.001f;

}  // namespace

std::vector<UISystem::ShownLabel> UISystem::ShownLabels() {
    std::vector<ShownLabel> out;
    for (Canvas* canvas : Canvases())
        for (Graphic* g : GraphicsOf(*canvas)) {
            if (!detail::IsA<Text>(*g)) continue;
            const auto* t = static_cast<const Text*>(g);
            if (!t->text.empty() && FadedAlpha(t->gameObject(), t->color.a) > kDrawnAlpha)
                out.push_back({ObjectPath(t->gameObject()), t->text});
        }
    engine_.ForEachObjectOfType<TextMesh>([&](TextMesh* t) {
        if (t->isActiveAndEnabled() && !t->gameObject().isTemplate() && !t->text.empty() &&
            FadedAlpha(t->gameObject(), t->color.a) > kDrawnAlpha)
            out.push_back({ObjectPath(t->gameObject()), t->text});
        return true;
    });
    return out;
}

void UISystem::RefreshLayout() {
    if (gridsAt_ != engine_.hierarchyVersion()) {
        grids_.clear();
        engine_.ForEachObjectOfType<GridLayoutGroup>([&](GridLayoutGroup* g) {
            if (g->isActiveAndEnabled()) grids_.push_back(g);
            return true;
        });
        // Outer grids first, so an inner grid lays out inside its final rectangle (stable: equal depths
        // keep the look-up order).
        for (std::size_t i = 1; i < grids_.size(); ++i)
            for (std::size_t j = i;
                 j > 0 && Depth(grids_[j]->gameObject()) < Depth(grids_[j - 1]->gameObject()); --j)
                std::swap(grids_[j], grids_[j - 1]);
        gridsAt_ = engine_.hierarchyVersion();
    }
    for (GridLayoutGroup* g : grids_) g->RefreshIfChanged();
}

Graphic* UISystem::Raycast(Vector2 screenPoint) {
    const std::vector<Canvas*>& canvases = Canvases();
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        if (!(*c)->isScreenSpace()) continue;
        const std::vector<Graphic*>& graphics = TreeOf(**c).graphics;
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
    for (Canvas* c : Canvases()) {
        if (!c->isScreenSpace()) continue;
        const CanvasTree& tree = TreeOf(*c);
        if (auto it = tree.controls.find(nameOrPath); it != tree.controls.end()) found = it->second;
    }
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

void UISystem::AfterFrameStart() {
    Input* input = engine_.FindService<Input>();
    if (!input) return;
    for (const Input::PointerEvent& p : input->TakePointerEvents()) {
        if (p.down)
            PointerDown(p.position, p.pointerId);
        else
            PointerUp(p.position, p.pointerId);
    }
}

void UISystem::FrameEnd() {
    RefreshLayout();
}

}  // namespace nb
