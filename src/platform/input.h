// Keyboard keys and pointer presses, fed from outside (tests, the headless runner, the front end) and read
// by the game.
//
// Timing: SetKey, PointerDown and PointerUp only queue the change. At the start of the next frame (before
// any component's Update) the queued key changes are applied in order, so GetKeyDown / GetKeyUp are true
// for exactly that one frame, and the queued pointer events become that frame's, which the frame loop then
// hands to the UI in order (TakePointerEvents). A key pressed and released before a frame starts is still
// seen: down and up are both true in that frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace nb {

// clang-format off
enum class Key {
    Space, Return, Escape, Backspace, Tab,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count  // not a key: the number of keys
};
// clang-format on
NB_ENUM_NAMES(Key, "Space", "Return", "Escape", "Backspace", "Tab", "LeftArrow", "RightArrow", "UpArrow",
              "DownArrow", "LeftShift", "RightShift", "LeftControl", "RightControl", "A", "B", "C", "D", "E",
              "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
              "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7",
              "Alpha8", "Alpha9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12");

// The key with this name ("Space", "LeftArrow", "S"); nullopt when no key has it.
std::optional<Key> KeyFromName(std::string_view name);

// The kind of device the player used last: prompts name its controls ("Tap", "Click or press Enter",
// "Press A").
enum class InputDevice { Touch, MouseKeys, Controller };
NB_ENUM_NAMES(InputDevice, "touch", "keys", "pad");

// What a key or game-controller control means to the game: the game hands a table of these to the window,
// which binds physical inputs to them ("Binding.<name>" in the stored settings, else `defaults`).
enum class InputActionKind {
    HoldKey,     // the engine key is held while any bound input is
    TapControl,  // taps the first of `controls` that is shown and not covered; nothing happens without one
    Navigate,    // moves the keyboard and gamepad focus among the controls on screen
    Submit,      // presses the focused control; nothing happens without a focus
};

struct InputAction {
    std::string name;
    InputActionKind kind;
    Key key = Key::Count;               // HoldKey
    std::vector<std::string> controls;  // TapControl: object names or paths, tried in order
    std::string defaults;               // the default binding, in the window's input names
    Vector2 direction;                  // Navigate: the way the focus moves (screen axes, y up)
    bool dropsFocus = false;            // TapControl: a tap it makes also clears the keyboard focus (Back)
};

// engine.Service<Input>().
class Input : public EngineService {
public:
    explicit Input(Engine& engine);

    // Held during this frame.
    bool GetKey(Key key) const { return Valid(key) && held_[Index(key)]; }
    // Went down at the start of this frame.
    bool GetKeyDown(Key key) const { return Valid(key) && down_[Index(key)]; }
    // Went up at the start of this frame.
    bool GetKeyUp(Key key) const { return Valid(key) && up_[Index(key)]; }

    // Queues a key change for the next frame start. Key::Count and unknown values are refused with an
    // error in the log.
    void SetKey(Key key, bool pressed);
    // Queues a pointer press or release (screen pixels, origin bottom-left) for the next frame start.
    void PointerDown(Vector2 screenPoint, int pointerId = 0);
    void PointerUp(Vector2 screenPoint, int pointerId = 0);

    // The device the player used last (touch until a front end says otherwise: a phone's, a headless run's).
    InputDevice device() const { return device_; }
    // Set by the front end as each input arrives; the change shows at once.
    void SetDevice(InputDevice device) { device_ = device; }

    // Binding a control: the game asks for the next key or controller control pressed, which then does
    // nothing else; the front end hands its name ("Space", "Pad:a", "Pad:leftx-") back here.
    void BeginCapture() { capturing_ = true; }
    void CancelCapture() { capturing_ = false; }
    bool capturing() const { return capturing_; }
    void Captured(std::string name) {
        capturing_ = false;
        captured_ = std::move(name);
    }
    // The captured name, once; nullopt while none came.
    std::optional<std::string> TakeCaptured() { return std::exchange(captured_, std::nullopt); }
    // The actions the window binds, so the game's words can name the input an action is bound to.
    void SetActions(std::vector<InputAction> actions) { actions_ = std::move(actions); }
    // The first key (pad false) or controller input (pad true) bound to `action`, in the window's names
    // ("Space", "Pad:a"): its stored binding ("Binding.<action>"), else its default; empty when none is bound
    // or the action is unknown.
    std::string FirstBound(std::string_view action, bool pad) const;
    // Told after the stored bindings ("Binding.<Action>") changed: the front end reads them again.
    void BindingsChanged() { ++bindingsVersion_; }
    uint64_t bindingsVersion() const { return bindingsVersion_; }

    struct PointerEvent {
        Vector2 position;
        int pointerId;
        bool down;
    };
    // The pointer events queued before this frame's start, in order; taking them leaves none. Events
    // queued while they are handled wait for the next frame.
    std::vector<PointerEvent> TakePointerEvents() { return std::exchange(framePointers_, {}); }

    void FrameStart() override;

private:
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    static bool Valid(Key key) { return static_cast<std::size_t>(key) < kKeys; }
    static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

    struct QueuedKey {
        Key key;
        bool pressed;
    };
    Engine& engine_;
    std::array<bool, kKeys> held_{}, down_{}, up_{};
    std::vector<QueuedKey> keys_;
    std::vector<PointerEvent> pointers_, framePointers_;
    InputDevice device_ = InputDevice::Touch;
    bool capturing_ = false;
    std::optional<std::string> captured_;
    uint64_t bindingsVersion_ = 0;
    std::vector<InputAction> actions_;
};

}  // namespace nb
