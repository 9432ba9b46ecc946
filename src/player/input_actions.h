// The game's controls as the window binds them: which key or game-controller control means which of the
// game's actions, and the engine key the lamp answers to.
#pragma once

#include <string_view>
#include <vector>

#include "platform/input.h"

namespace nb {

// The engine key that switches the lamp (LampButton reads it; the "Lamp" action holds it).
inline constexpr Key kLampKey = Key::Space;

// The action the window taps when it gets the focus back: the pause window opens over a level.
inline constexpr const char* kFocusReturnAction = "OpenPause";

// The actions in the order a press is offered to them: taps before keys, so a press that reaches a control
// (continue at a prompt) is used up there and does not also switch the lamp.
const std::vector<InputAction>& GameInputActions();

// Which actions a player binds on the controls page, and among which others each may share no input: an input
// of two actions of one group is a conflict. Actions that answer in different moments (a prompt's Continue
// and the lamp on A, Back and Pause on Escape, the repair on the lamp's Space) share inputs on purpose.
// nullptr: not on the page (the focus's return, the developers' shortcut).
const char* ControlsGroup(std::string_view action);

}  // namespace nb
