// Registration of the HUD and progress component types, so scenes and templates can name them.
#pragma once

namespace nb {

// Registers GameUI, PauseWindow, CharacterManager, CurrencyManager, UpgradesManager and SaveSceneManager
// (LevelSnapshot). Idempotent.
void RegisterHudComponents();

}  // namespace nb
