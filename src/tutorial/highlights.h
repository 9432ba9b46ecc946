// The highlights inside tutorial panels: a frame over a HUD control that passes taps on to it, frames that
// wait for a game condition (two enemies lit, the lamp repaired), and a full-screen tap area. Each moves
// its controller on with SetTutorialStep(NextStep, NoOff, SaveStep).
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "platform/ui.h"

namespace nb {

class TutorialBase;
class Enemie;
class Lamp;

// What every highlight kind shares.
class TutorialHighlight : public Component {
public:
    Ref<TutorialBase> Controler;  // editor-set: the tutorial to move on
    int NextStep = 0;
    bool NoOff = false;
    bool SaveStep = false;
    bool ReportEvent = true;  // report "Tutor<EventNumber>" when the highlight is first shown
    int EventNumber = 0;
    // The framed control by name, for a highlight whose control lies outside its own file (a lesson made
    // from a template): used while the control's own reference is not set.
    std::string TargetName;

    // Moves the controller on to NextStep (TutorialEmpty: only once its tap is accepted).
    virtual void PressThis();

protected:
    template <class C>
    static void AddFields(FieldTable<C>& f) {
        f.Add("Controler", &TutorialHighlight::Controler)
            .Add("NextStep", &TutorialHighlight::NextStep)
            .Add("NoOff", &TutorialHighlight::NoOff)
            .Add("SaveStep", &TutorialHighlight::SaveStep)
            .Add("ReportEvent", &TutorialHighlight::ReportEvent)
            .Add("EventNumber", &TutorialHighlight::EventNumber)
            .Add("TargetName", &TutorialHighlight::TargetName);
    }
    void OnEnable() override;
    void Start() override;
    // Keeps the frame over its control: the HUD lays its controls out against the screen, which may
    // change size (a window, a turned phone).
    void LateUpdate() override;
    // The frame and the control it covers; none for a highlight without a frame.
    virtual RectTransform* FrameRect() const { return nullptr; }
    virtual RectTransform* TargetRect() { return nullptr; }
    // Puts the frame over its control.
    void Place();
    // `target`, or else the showing control named TargetName (looked up while `target` is none).
    Button* Target(Ref<Button>& target);
    // SetTutorialStep(NextStep, noOff, SaveStep) on the controller.
    void Advance(bool noOff);

    SetupErrors errors_;
};

// Places `frame` exactly over `target` on the screen, whatever the two elements' parents and anchors, so a
// frame follows its control at any screen size. False when either has no canvas to be placed on.
bool FitOver(RectTransform& frame, const RectTransform& target);

// A frame over a HUD control. Taps on the frame reach the control (it is pressed, held and released as if
// touched itself), and a click of the control while the frame is showing moves the tutorial on.
class TutorialButton : public TutorialHighlight,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler {
public:
    Ref<Button> TargetButton;  // the HUD control
    Ref<Button> ThisButton;    // the frame, on this highlight's object or inside it

    void PressThis() override;
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;
    void OnPointerClick(const PointerEventData& eventData) override;

    static void Fields(FieldTable<TutorialButton>& f);
    static void Methods(MethodTable<TutorialButton>& m);

protected:
    void OnEnable() override;
    void Start() override;
    RectTransform* FrameRect() const override;
    RectTransform* TargetRect() override;

private:
    // True when the event landed on the frame, so it belongs to the control beneath.
    bool OnFrame(const PointerEventData& eventData) const;
    GameObject* Frame() const;
    // Adds the listener to the control, once.
    void Listen();
    bool listening_ = false;
    std::vector<int> heldPointers_;  // presses passed on to the control, whose release must follow
    bool relaying_ = false;
};

// A frame that moves the tutorial on once both scripted enemies have been lit.
class TutorialRect : public TutorialHighlight {
public:
    Ref<RectTransform> rect;   // the frame
    Ref<Button> TargetButton;  // the control it frames
    Ref<Enemie> Enemy1, Enemy2;

    static void Fields(FieldTable<TutorialRect>& f);
    static void Methods(MethodTable<TutorialRect>& m);

protected:
    RectTransform* FrameRect() const override { return rect.get(); }
    RectTransform* TargetRect() override;
    void Start() override;
    void Update() override;

private:
    // Lit at some frame since the highlight was first shown, or dead (a dying or removed enemy can never
    // be lit again, and with spawning off at this step the lesson would wait for ever).
    bool Discovered(const Ref<Enemie>& enemy, bool& latched);
    bool lit1_ = false, lit2_ = false;
};

// A frame over the repair control that moves the broken-lamp lesson on once the lamp works again.
class TutorialRectBroken : public TutorialHighlight {
public:
    Ref<RectTransform> rect;
    Ref<Button> TargetButton;
    Ref<Lamp> lamp;  // looked up when missing

    static void Fields(FieldTable<TutorialRectBroken>& f);
    static void Methods(MethodTable<TutorialRectBroken>& m);

protected:
    RectTransform* FrameRect() const override { return rect.get(); }
    RectTransform* TargetRect() override;
    void Update() override;
};

// A full-screen tap area that accepts a tap only after WaitTime frames, so a panel is read before it is
// closed. With BeCareful it closes the warning panel instead, at the first tap.
class TutorialEmpty : public TutorialHighlight {
public:
    bool PressReady = false;
    bool BeCareful = false;
    int WaitTime = 120;  // frames

    void PressThis() override;

    static void Fields(FieldTable<TutorialEmpty>& f);
    static void Methods(MethodTable<TutorialEmpty>& m);

protected:
    void Update() override;
};

}  // namespace nb
