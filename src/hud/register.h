// Registration of the HUD, progress and game-flow component types, so scenes and templates can name them.
#pragma once

namespace nb {

// Registers GameUI, CharacterManager, CurrencyManager, UpgradesManager, SaveSceneManager and SceneLoader.
// Idempotent.
void RegisterHudComponents();

}  // namespace nb
