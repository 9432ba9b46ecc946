// What each key and gamepad control does: the action table the game hands over (platform/input.h), and the
// bindings kept in stored settings ("Binding.<Action>" = a comma-separated list of inputs, the action's
// defaults until one is stored), so a settings window can change them.
//
// Input names: SDL's key names ("Left", "A", "Space", "Escape", "Return", "Keypad Enter"), and for game
// controllers "Pad:" with SDL's button names ("Pad:a", "Pad:dpleft", "Pad:leftshoulder", "Pad:start") or an
// axis direction ("Pad:leftx-", "Pad:leftx+").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input.h"

namespace nb {
class Settings;
class Log;
}  // namespace nb

namespace nb::fe {

using ActionKind = InputActionKind;
using Action = InputAction;

// One physical input.
struct InputId {
    enum class Kind { None, Key, PadButton, PadAxis } kind = Kind::None;
    int code = 0;       // SDL keycode, SDL_GameControllerButton or SDL_GameControllerAxis
    int direction = 0;  // axes: -1 or +1
    bool operator==(const InputId&) const = default;
};

// Parses one input name; Kind::None when SDL knows no such key, button or axis.
InputId ParseInput(std::string_view name);
// The name ParseInput reads back ("Space", "Pad:a", "Pad:leftx-"); empty for Kind::None.
std::string InputName(const InputId& id);
// Splits a binding list at commas (spaces around names are ignored).
std::vector<std::string> SplitBinding(std::string_view binding);

// The actions, in the order a press is offered to them, and the inputs bound to each, index for index.
class Bindings {
public:
    explicit Bindings(std::vector<Action> actions = {}) : actions_(std::move(actions)) {}

    const std::vector<Action>& actions() const { return actions_; }
    // Reads "Binding.<Action>" for every action, writing the default for those the store does not hold yet.
    // An input name SDL does not know is skipped with a warning naming the setting.
    void Load(Settings& settings, Log& log);
    // The defaults, without a store (tests).
    void LoadDefaults();
    const std::vector<InputId>& InputsOf(std::size_t action) const { return inputs_[action]; }
    // The actions this input is bound to, in actions() order.
    std::vector<std::size_t> ActionsOf(const InputId& input) const;

    static std::string SettingKey(const Action& a) { return "Binding." + a.name; }

private:
    std::vector<Action> actions_;
    std::vector<std::vector<InputId>> inputs_;
};

}  // namespace nb::fe
