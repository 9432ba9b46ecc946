// Registration of the player and lamp component types, so scenes and templates can name them.
#pragma once

namespace nb {

// Registers Lamp, Player, the ability window and icons, the power-up controls, the camera rig and the
// level controls. Calling it again is harmless.
void RegisterPlayerComponents();

}  // namespace nb
