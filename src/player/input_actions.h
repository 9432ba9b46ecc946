// The game's controls as the window binds them: which key or game-controller control means which of the
// game's actions, and the engine key the lamp answers to.
#pragma once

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

}  // namespace nb
