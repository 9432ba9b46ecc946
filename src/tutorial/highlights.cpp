// Tutorial highlights: placing frames over controls, passing taps through a frame to its control, the
// condition watchers and the timed tap area.
#include "tutorial/highlights.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/enemy.h"
#include "platform/analytics.h"
#include "player/lamp.h"
#include "progress/character.h"
#include "tutorial/tutorial_base.h"

namespace nb {

namespace {

// Calls `call` on every enabled handler of interface I of the first object, from `from` up through its
// ancestors, that has one, the way a touch on `from` itself would be delivered.
template <class I, class F>
void DeliverTo(GameObject& from, F&& call) {
    for (GameObject* g = &from; g;) {
        std::vector<Ref<Component>> receivers;
        for (const auto& c : g->components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
        if (!receivers.empty()) {
            for (auto& r : receivers)
                if (Component* c = r.get(); c && c->isActiveAndEnabled()) call(*dynamic_cast<I*>(c));
            return;
        }
        Transform* parent = g->transform().parent();
        g = parent ? &parent->gameObject() : nullptr;
    }
}

// The size a rectangle's coordinates are measured in: its canvas' layout size (screen pixels for a canvas
// that follows the screen).
Vector2 CanvasSize(const RectTransform& rt) {
    const Canvas* c = rt.canvas();
    return c && c->isScreenSpace() ? c->screenSize() : Vector2{1, 1};
}

}  // namespace

bool FitOver(RectTransform& frame, const RectTransform& target) {
    Transform* parentTransform = frame.transform().parent();
    RectTransform* parent = parentTransform ? parentTransform->gameObject().GetComponent<RectTransform>() : nullptr;
    if (!parent || !frame.canvas() || !target.canvas()) return false;
    Rect goal = target.GetWorldRect();
    // Two canvases may lay out against different sizes; the goal is carried over as a share of the screen.
    Vector2 from = CanvasSize(target), to = CanvasSize(frame);
    if (frame.canvas() != target.canvas() && from.x > 0 && from.y > 0) {
        const float sx = to.x / from.x, sy = to.y / from.y;
        goal = Rect{goal.x * sx, goal.y * sy, goal.width * sx, goal.height * sy};
    }
    const Rect area = parent->GetWorldRect();
    const Vector2 layout = parent->size();
    const Vector2 scale{layout.x > 0 ? area.width / layout.x : 1, layout.y > 0 ? area.height / layout.y : 1};
    const Vector3 own = frame.transform().localScale();
    if (scale.x == 0 || scale.y == 0 || own.x == 0 || own.y == 0) return false;
    frame.anchorMin = frame.anchorMax = Vector2{0, 0};
    frame.pivot = Vector2{0.5f, 0.5f};
    frame.sizeDelta = Vector2{goal.width / (scale.x * own.x), goal.height / (scale.y * own.y)};
    frame.anchoredPosition =
        Vector2{(goal.center().x - area.x) / scale.x, (goal.center().y - area.y) / scale.y};
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Shared

void TutorialHighlight::OnEnable() {
    Place();  // before the panel is first drawn
}

void TutorialHighlight::Start() {
    Place();
    if (ReportEvent) {
        const std::string event = "Tutor" + std::to_string(EventNumber);
        engine().analytics().ReportEvent(event);
        engine().log().Info(event);
    }
}

void TutorialHighlight::Place() {
    RectTransform* frame = FrameRect();
    RectTransform* target = TargetRect();
    if (frame && target) FitOver(*frame, *target);
}

void TutorialHighlight::LateUpdate() {
    RectTransform* frame = FrameRect();
    RectTransform* target = TargetRect();
    if (!frame || !target) return;
    const Rect a = frame->GetWorldRect(), b = target->GetWorldRect();
    constexpr float kSlack = 0.01f;  // pixels
    if (std::abs(a.x - b.x) > kSlack || std::abs(a.y - b.y) > kSlack || std::abs(a.width - b.width) > kSlack ||
        std::abs(a.height - b.height) > kSlack)
        FitOver(*frame, *target);
}

Button* TutorialHighlight::Target(Ref<Button>& target) {
    if (!target && !TargetName.empty()) target = engine().Service<UISystem>().FindButton(TargetName);
    return target.get();
}

void TutorialHighlight::PressThis() {
    Advance(NoOff);
}

void TutorialHighlight::Advance(bool noOff) {
    if (TutorialBase* c = errors_.Need(*this, Controler, "Controler")) c->SetTutorialStep(NextStep, noOff, SaveStep);
}

// ---------------------------------------------------------------------------------------------------------
// TutorialButton

void TutorialButton::Fields(FieldTable<TutorialButton>& f) {
    AddFields(f);
    f.Add("TargetButton", &TutorialButton::TargetButton).Add("ThisButton", &TutorialButton::ThisButton);
}

void TutorialButton::Methods(MethodTable<TutorialButton>& m) {
    m.Add("PressThis", &TutorialButton::PressThis);
}

void TutorialButton::OnEnable() {
    TutorialHighlight::OnEnable();
    Listen();  // a tap on the frame's first shown frame comes before its first-frame step
}

void TutorialButton::Start() {
    TutorialHighlight::Start();
    errors_.Check(Target(TargetButton) && Frame()->GetComponent<RectTransform>(), *this,
                  "no TargetButton, or no frame rectangle to place over it");
    Listen();
}

void TutorialButton::Listen() {
    Button* target = Target(TargetButton);
    if (!target || listening_) return;
    listening_ = true;
    // The control outlives the panel's use of it (and may outlive the panel): the listener holds a checked
    // handle, and a click while the panel is hidden is the control's business alone. Without that check a
    // later tap of the lamp or a rotation button would send the tutorial back into its old step.
    Ref<TutorialButton> self(this);
    target->onClick.AddListener([self] {
        // A click passed on from the frame has moved the tutorial on already.
        if (TutorialButton* b = self.get(); b && b->isActiveAndEnabled() && !b->relaying_) b->PressThis();
    });
}

void TutorialButton::PressThis() {
    engine().log().Info("Click");
    Advance(NoOff);
}

GameObject* TutorialButton::Frame() const {
    return ThisButton ? &ThisButton->gameObject() : &gameObject();
}

RectTransform* TutorialButton::FrameRect() const {
    return Frame()->GetComponent<RectTransform>();
}

RectTransform* TutorialButton::TargetRect() {
    Button* target = Target(TargetButton);
    return target ? target->GetComponent<RectTransform>() : nullptr;
}

bool TutorialButton::OnFrame(const PointerEventData& eventData) const {
    const GameObject* frame = Frame();
    for (const GameObject* g = eventData.target.get(); g;) {
        if (g == frame) return true;
        Transform* parent = g->transform().parent();
        g = parent ? &parent->gameObject() : nullptr;
    }
    return false;
}

void TutorialButton::OnPointerDown(const PointerEventData& eventData) {
    if (relaying_ || !Target(TargetButton) || !OnFrame(eventData)) return;
    heldPointers_.push_back(eventData.pointerId);
    relaying_ = true;
    DeliverTo<IPointerDownHandler>(TargetButton->gameObject(),
                                   [&](IPointerDownHandler& h) { h.OnPointerDown(eventData); });
    relaying_ = false;
}

void TutorialButton::OnPointerUp(const PointerEventData& eventData) {
    // A press passed on is released there too, wherever the finger now is: a rotation button would
    // otherwise go on turning.
    auto held = std::find(heldPointers_.begin(), heldPointers_.end(), eventData.pointerId);
    if (relaying_ || held == heldPointers_.end()) return;
    heldPointers_.erase(held);
    if (!TargetButton) return;
    relaying_ = true;
    DeliverTo<IPointerUpHandler>(TargetButton->gameObject(),
                                 [&](IPointerUpHandler& h) { h.OnPointerUp(eventData); });
    relaying_ = false;
}

void TutorialButton::OnPointerClick(const PointerEventData& eventData) {
    if (relaying_ || !Target(TargetButton) || !OnFrame(eventData)) return;
    // The tutorial moves on before the control acts: the control may end the scene (the result panel's
    // menu button), and the menu must find the step it leads to already taken, or it sends the player
    // back into the tutorial.
    Ref<TutorialButton> self(this);
    relaying_ = true;
    PressThis();
    if (Button* target = TargetButton.get())
        DeliverTo<IPointerClickHandler>(target->gameObject(),
                                        [&](IPointerClickHandler& h) { h.OnPointerClick(eventData); });
    if (self) relaying_ = false;
}

// ---------------------------------------------------------------------------------------------------------
// TutorialRect

void TutorialRect::Fields(FieldTable<TutorialRect>& f) {
    AddFields(f);
    f.Add("rect", &TutorialRect::rect)
        .Add("TargetButton", &TutorialRect::TargetButton)
        .Add("Enemy1", &TutorialRect::Enemy1)
        .Add("Enemy2", &TutorialRect::Enemy2);
}

void TutorialRect::Methods(MethodTable<TutorialRect>& m) {
    m.Add("PressThis", &TutorialRect::PressThis);
}

void TutorialRect::Start() {
    // An enemy missing from the start is a set-up fault; it counts as lit so the lesson can go on.
    errors_.Check(Enemy1 && Enemy2, *this, "no Enemy1 or Enemy2; a missing one counts as lit");
    TutorialHighlight::Start();
}

RectTransform* TutorialRect::TargetRect() {
    Button* target = Target(TargetButton);
    return target ? target->GetComponent<RectTransform>() : nullptr;
}

bool TutorialRect::Discovered(const Ref<Enemie>& enemy, bool& latched) {
    if (!latched) latched = !enemy || enemy->_isDiscovered || enemy->_death || enemy->Health <= 0;
    return latched;
}

void TutorialRect::Update() {
    // Both are tested every frame, so each is remembered as soon as it is lit.
    const bool first = Discovered(Enemy1, lit1_);
    const bool second = Discovered(Enemy2, lit2_);
    if (first && second) PressThis();
}

// ---------------------------------------------------------------------------------------------------------
// TutorialRectBroken

void TutorialRectBroken::Fields(FieldTable<TutorialRectBroken>& f) {
    AddFields(f);
    f.Add("rect", &TutorialRectBroken::rect)
        .Add("TargetButton", &TutorialRectBroken::TargetButton)
        .Add("lamp", &TutorialRectBroken::lamp);
}

void TutorialRectBroken::Methods(MethodTable<TutorialRectBroken>& m) {
    m.Add("PressThis", &TutorialRectBroken::PressThis);
}

RectTransform* TutorialRectBroken::TargetRect() {
    Button* target = Target(TargetButton);
    return target ? target->GetComponent<RectTransform>() : nullptr;
}

void TutorialRectBroken::Update() {
    if (!lamp) lamp = engine().FindObjectOfType<Lamp>();
    if (!CharacterManager::LampBrokenTutorial && lamp && !lamp->IsBroken) PressThis();
}

// ---------------------------------------------------------------------------------------------------------
// TutorialEmpty

void TutorialEmpty::Fields(FieldTable<TutorialEmpty>& f) {
    AddFields(f);
    f.Add("PressReady", &TutorialEmpty::PressReady)
        .Add("BeCareful", &TutorialEmpty::BeCareful)
        .Add("WaitTime", &TutorialEmpty::WaitTime);
}

void TutorialEmpty::Methods(MethodTable<TutorialEmpty>& m) {
    m.Add("PressThis", &TutorialEmpty::PressThis);
}

void TutorialEmpty::Update() {
    if (WaitTime <= 0)
        PressReady = true;
    else
        WaitTime -= 1;
}

void TutorialEmpty::PressThis() {
    if (BeCareful) {
        gameObject().SetActive(false);
        engine().time().SetTimeScale(1);
        return;
    }
    if (!NoOff && PressReady) Advance(false);
}

}  // namespace nb
