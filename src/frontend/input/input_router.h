// Turns SDL's events into the engine's input: the mouse's left button as pointer 0, each touch finger as a
// pointer of its own (several at once), keys and game controllers (plugged in and out while running) through
// the bindings' actions.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "frontend/input/bindings.h"
#include "platform/math.h"
#include "platform/replay.h"
#include "platform/scene.h"
#include "platform/ui.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace nb {
class Engine;
}

namespace nb::fe {

class InputRouter {
public:
    // `actions`: the game's table, in the order a press is offered to them.
    InputRouter(Engine& engine, std::vector<Action> actions);
    ~InputRouter();

    Bindings& bindings() { return bindings_; }
    // The window's size in SDL's event units and the engine's Screen size, for placing pointers.
    void SetViewport(int windowW, int windowH, float layoutW, float layoutH);
    // Handles one event; false when it is not an input event. While an input field has the focus, typed
    // text goes into it, Backspace deletes, Enter ends the typing, and the other printable keys are the
    // field's (not the game's); Escape ends the typing and goes on as Back.
    bool Handle(const SDL_Event& event);
    // Starts or stops SDL's text input as an input field gains or loses the focus, and reads the bindings
    // again when the game changed them (called each frame).
    void SyncTextInput();
    // Lets go of every held key, pointer and pad control (the window lost focus: nothing stays stuck down).
    void ReleaseAll();
    // Taps the first control of an action that is shown and not covered; false when none is (focus return
    // uses it to open the pause window).
    bool TapAction(std::string_view actionName);

    // Screen point (layout units, origin bottom-left) of a window position.
    Vector2 ToScreen(float windowX, float windowY) const;

    // Keyboard and gamepad focus: the control that Submit presses (or, without a focus, the only one on
    // screen), moved by the Navigate actions among the controls a player could tap (shown, not covered, with
    // something that takes a press). A pointer press, Back or the control's going away clears it.
    GameObject* focus() const { return focus_.get(); }
    // The focused control's rectangle (layout units), when there is a focus still on screen.
    std::optional<Rect> FocusRect();
    // The controls the focus can move among, in drawing order.
    std::vector<GameObject*> Focusables();
    int controllersOpen() const { return static_cast<int>(pads_.size()); }
    // Every input the router hands the engine also goes to `recorder` (nullptr: none), for a replay.
    void SetRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }

private:
    InputField* TypingField();  // the focused field that takes typing, or nullptr
    bool TypeKey(int key);      // a key press the field uses up
    void Press(const InputId& id);
    void Release(const InputId& id);
    bool TapControls(const Action& a);
    bool Uncovered(GameObject& control);
    bool Navigate(Vector2 direction);
    bool Submit();
    void SetHeld(std::size_t action, bool down);
    int PointerFor(long long finger, bool create);
    // The engine calls the router makes, each also recorded when a recorder is set.
    void QueuePointer(Vector2 p, int id, bool down);
    bool PressControl(GameObject& control);
    void Record(ReplayInput::Kind kind, std::string text = {});
    void UseDevice(InputDevice device);
    void ReloadBindingsIfChanged();
    uint64_t bindingsVersion_ = 0;

    Engine& engine_;
    Bindings bindings_;
    int windowW_ = 720, windowH_ = 1280;
    float layoutW_ = 720, layoutH_ = 1280;
    std::vector<int> holds_;  // per action: how many inputs hold it
    std::vector<std::pair<InputId, std::vector<std::size_t>>>
        down_;                                 // inputs held, with the actions they took
    std::map<long long, int> fingers_;         // SDL finger → pointer id
    std::map<int, SDL_GameController*> pads_;  // joystick instance id → controller
    std::map<std::pair<int, int>, int> axes_;  // (pad, axis) → -1, 0, +1
    bool mouseDown_ = false;
    Ref<GameObject> focus_;
    ReplayRecorder* recorder_ = nullptr;
};

}  // namespace nb::fe
