// The game's action table with its default bindings.
#include "player/input_actions.h"

#include <utility>

namespace nb {

const std::vector<InputAction>& GameInputActions() {
    using K = InputActionKind;
    // The controls are the object names the level's content gives its buttons; a menu window that wants
    // Escape and the pad's B to close it names its button "BackButton" or "CloseButton".
    static const std::vector<InputAction> actions = {
        {"Submit", K::Submit, Key::Count, {}, "Return,Keypad Enter,Pad:a"},
        {"Continue", K::TapControl, Key::Count, {"TapToContinue"}, "Return,Keypad Enter,Pad:a"},
        {"Back", K::TapControl, Key::Count, {"ResumeButton", "BackButton", "CloseButton"}, "Escape,Pad:b", {},
         /*dropsFocus*/ true},
        {"Pause", K::TapControl, Key::Count, {"PauseButton", "ResumeButton"}, "Escape,Pad:start"},
        // Opens the pause window and never closes it (the window does this when focus comes back).
        {kFocusReturnAction, K::TapControl, Key::Count, {"PauseButton"}, ""},
        // A broken lamp's repair button takes the lamp's keys while it is shown.
        {"Repair", K::TapControl, Key::Count, {"RepairButton"}, "Space,Pad:a"},
        {"PowerUp1", K::TapControl, Key::Count, {"PowerKillAll"}, "1,Pad:x"},
        {"PowerUp2", K::TapControl, Key::Count, {"PowerBacklight"}, "2,Pad:y"},
        {"PowerUp3", K::TapControl, Key::Count, {"PowerParalyzer"}, "3"},
        {"PowerUp4", K::TapControl, Key::Count, {"PowerAccumulator"}, "4"},
        // Up and down always move the focus; left and right only while the game stands still (a window or a
        // prompt is open), since otherwise they turn the player.
        {"NavigateUp", K::Navigate, Key::Count, {}, "Up,Pad:dpup,Pad:lefty-", {0, 1}},
        {"NavigateDown", K::Navigate, Key::Count, {}, "Down,Tab,Pad:dpdown,Pad:lefty+", {0, -1}},
        {"NavigateLeft", K::Navigate, Key::Count, {}, "Left,A,Pad:dpleft,Pad:leftx-", {-1, 0}},
        {"NavigateRight", K::Navigate, Key::Count, {}, "Right,D,Pad:dpright,Pad:leftx+", {1, 0}},
        {"RotateLeft", K::HoldKey, Key::LeftArrow, {}, "Left,A,Pad:dpleft,Pad:leftshoulder,Pad:leftx-"},
        {"RotateRight", K::HoldKey, Key::RightArrow, {}, "Right,D,Pad:dpright,Pad:rightshoulder,Pad:leftx+"},
        {"Lamp", K::HoldKey, kLampKey, {}, "Space,Pad:a"},
        // The developers' shortcut that ends a kill wave; unbound unless a setting binds it.
        {"DevEndWave", K::HoldKey, Key::S, {}, ""},
    };
    return actions;
}

const char* ControlsGroup(std::string_view action) {
    static constexpr std::pair<std::string_view, const char*> kGroups[] = {
        {"RotateLeft", "play"},   {"RotateRight", "play"},  {"Lamp", "play"},          {"PowerUp1", "play"},
        {"PowerUp2", "play"},     {"PowerUp3", "play"},     {"PowerUp4", "play"},      {"Pause", "play"},
        {"Continue", "prompt"},   {"Repair", "repair"},     {"Submit", "menus"},       {"Back", "menus"},
        {"NavigateUp", "menus"},  {"NavigateDown", "menus"}, {"NavigateLeft", "menus"}, {"NavigateRight", "menus"},
    };
    for (const auto& [name, group] : kGroups)
        if (name == action) return group;
    return nullptr;
}

}  // namespace nb
