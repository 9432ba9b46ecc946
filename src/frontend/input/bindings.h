// What each key and gamepad control does: the game's actions, their default bindings, and the bindings kept
// in stored settings ("Binding.<Action>" = a comma-separated list of inputs), so a settings window can change
// them.
//
// Input names: SDL's key names ("Left", "A", "Space", "Escape", "Return", "Keypad Enter"), and for game
// controllers "Pad:" with SDL's button names ("Pad:a", "Pad:dpleft", "Pad:leftshoulder", "Pad:start") or an
// axis direction ("Pad:leftx-", "Pad:leftx+").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace nb {
class Settings;
class Log;
}  // namespace nb

namespace nb::fe {

enum class ActionKind {
    HoldKey,     // the engine key is held while any bound input is
    TapControl,  // taps the first of `controls` that is shown and not covered; nothing happens without one
    Navigate,    // moves the keyboard and gamepad focus among the controls on screen (see InputRouter)
    Submit,      // presses the focused control; nothing happens without a focus
};

struct Action {
    std::string name;
    ActionKind kind;
    Key key = Key::Count;               // HoldKey
    std::vector<std::string> controls;  // TapControl: object names or paths, tried in order
    std::string defaults;               // the default binding
    Vector2 direction;                  // Navigate: the way the focus moves (screen axes, y up)
};

// The actions in the order a press is offered to them: taps before keys, so a press that reaches a control
// (continue at a prompt) is used up there and does not also switch the lamp.
const std::vector<Action>& Actions();

// One physical input.
struct InputId {
    enum class Kind { None, Key, PadButton, PadAxis } kind = Kind::None;
    int code = 0;       // SDL keycode, SDL_GameControllerButton or SDL_GameControllerAxis
    int direction = 0;  // axes: -1 or +1
    bool operator==(const InputId&) const = default;
};

// Parses one input name; Kind::None when SDL knows no such key, button or axis.
InputId ParseInput(std::string_view name);
// Splits a binding list at commas (spaces around names are ignored).
std::vector<std::string> SplitBinding(std::string_view binding);

// The inputs bound to each action, index for index with Actions().
class Bindings {
public:
    // Reads "Binding.<Action>" for every action, writing the default for those the store does not hold yet.
    // An input name SDL does not know is skipped with a warning naming the setting.
    void Load(Settings& settings, Log& log);
    // The defaults, without a store (tests).
    void LoadDefaults();
    const std::vector<InputId>& InputsOf(std::size_t action) const { return inputs_[action]; }
    // The actions this input is bound to, in Actions() order.
    std::vector<std::size_t> ActionsOf(const InputId& input) const;

    static std::string SettingKey(const Action& a) { return "Binding." + a.name; }

private:
    std::vector<std::vector<InputId>> inputs_;
};

}  // namespace nb::fe
