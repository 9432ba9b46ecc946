// What the level's parts (the spawner, the enemies, the level controller) ask the HUD to show and do; the
// HUD (built above the level) implements it, so they never name its type or touch its objects.
#pragma once

#include "player/player_hud.h"

namespace nb {

class LevelController;

class LevelHud : public PlayerHud {
public:
    // Raised by the spawner while a wave is over and the next not yet begun: the hold-out clock halts.
    bool IsLevelPause = false;

    // The level controller the HUD reports on (editor-set on the HUD); none when it has none.
    virtual LevelController* ShownLevel() = 0;
    // A kill wave's goal: the clock hidden, the kills shown as "kills" (survival) or "kills/goal".
    virtual void ShowKillGoal(int goal, int kills, bool survival) = 0;
    // A hold-out wave: the kills hidden, the clock shown and counting down from `seconds`.
    virtual void ShowHoldOut(int seconds) = 0;
    // The goal of a level that starts at the next point, shown once its first wave sets up the display.
    virtual void SetKillGoal(int goal) = 0;
    virtual void SetHoldOutSeconds(int seconds) = 0;
    // The wave banner's number and its title ("ID_LEVEL" / "ID_WAVE", localized by the caller).
    virtual void ShowWaveBanner(int number, const std::string& title) = 0;
    // Plays the wave banner in; false when the banner has no animation controller.
    virtual bool PlayWaveBanner() = 0;
    // A kill was made: the kill count and the run's points refreshed.
    virtual void SetKilledText() = 0;
    // The player's second chance was spent: its notice plays.
    virtual void ShowSecondChance() = 0;
    // Results: defeat, a completed story level, a completed tutorial level.
    virtual void ShowResult() = 0;
    virtual void ShowResultCompleted() = 0;
    virtual void ShowResultTutorial() = 0;
    // Pauses and opens the ability window with the spawner's drawn offer.
    virtual void OpenAbilityWindow() = 0;
    // The sound events at the end of a wave and of the level's last wave.
    virtual void PlayWaveComplete() = 0;
    virtual void PlayLevelComplete() = 0;
};

}  // namespace nb
