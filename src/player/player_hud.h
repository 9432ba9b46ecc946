// What the player and the lamp ask the level's HUD to show; the HUD (built above the player) implements it.
#pragma once

#include <string>

#include "platform/scene.h"

namespace nb {

// Found through the engine's look-ups like any component (FindObjectOfType<PlayerHud>, editor-set
// references), so the player never names the HUD's own type or touches its objects.
class PlayerHud : public Component {
public:
    // --- level flags, read by every part of play
    bool GameOver = false;
    bool Completed = false;

    // Shows / hides the lamp repair control.
    virtual void OpenBrokenButton() = 0;
    virtual void CloseBrokenButton() = 0;
    // The player has arrived at the next level point: "levelNumber/levels of the world", the kill and
    // clock texts cleared, the goal display of the level type in force restarted.
    virtual void ShowNextLevelStart(int levelNumber) = 0;
    // The combo's title, then its count line, each played in by its animation.
    virtual void ShowComboName(const std::string& title) = 0;
    virtual void ShowComboCount(const std::string& text) = 0;
};

}  // namespace nb
