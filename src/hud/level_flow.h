// What the HUD asks of the game's flow at a level's end: the selection it moves on, the world scene loaded,
// and the ways on (the next world's scene, a survival restart, the menu). The scene loader (built above
// the HUD) implements it.
#pragma once

#include <string>

#include "progress/level_selection.h"

namespace nb {

// Found through the engine's look-ups like any component (FindObjectOfType<LevelFlow>, editor-set
// references), so the HUD never names the loader's own type.
class LevelFlow : public LevelSelection {
public:
    // The name of the world scene loaded now.
    virtual const std::string& LoadedScene() const = 0;
    // Swaps the world scene for the selected world's; the level is not started.
    virtual void LoadNextLevel() = 0;
    // Reloads the survival scene and starts the survival level again.
    virtual void RestartSurvival() = 0;
    // The selected world again from its selected level, its scene loaded afresh (a story defeat's Retry).
    virtual void RetryLevel() = 0;
    // Goes to the main menu.
    virtual void LoadMainMenu() = 0;
};

}  // namespace nb
