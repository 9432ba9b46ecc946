// Whether the developer tools (the cheat panels, the level jumps, the tutorial replay) can be reached: in a
// developer build, or when the game was started with --dev. A player's normal run never reaches them.
#pragma once

#include <string_view>

namespace nb {

class Component;

namespace devtools {

// True in a developer build (NB_DEVELOPER_BUILD) or after SetEnabled(true).
bool Enabled();
// Switches the developer tools on or off for the rest of the process (the command line's --dev, tests).
void SetEnabled(bool enabled);
// Enabled(); when not, logs a warning naming the owner and the refused operation. Cheat operations
// check it, so that a developer control left showing in a normal run still does nothing.
bool Allowed(const Component& owner, std::string_view operation);

}  // namespace devtools
}  // namespace nb
