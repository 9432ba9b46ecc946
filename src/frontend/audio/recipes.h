// The recipes behind the sound bank (private to src/frontend/audio): one function per clip, each
// returning the finished clip at the requested sample rate.
#pragma once

#include "frontend/audio/synth.h"

namespace nb::fe::recipes {

using synth::Buffer;

// Creatures and the player's body (sfx_creatures.cpp).
Buffer ZombieGroan(int rate);
Buffer ZombieHiss(int rate);
Buffer ZombieAttack(int rate);
Buffer ZombieBurnOut(int rate);
Buffer FootstepGravel(int rate);
Buffer BreathRun(int rate);

// The flashlight, its battery, abilities and power-ups (sfx_gear.cpp).
Buffer FlashlightClickOn(int rate);
Buffer FlashlightClickOff(int rate);
Buffer BatterySwap(int rate);
Buffer FlashlightDie(int rate);
Buffer BatteryLow(int rate);
Buffer RadarPing(int rate);
Buffer HeadshotCrack(int rate);
Buffer SecondChanceBurst(int rate);
Buffer PowerupKillAll(int rate);
Buffer PowerupBacklight(int rate);
Buffer PowerupParalyzer(int rate);
Buffer PowerupAccumulator(int rate);

// Menus, purchases and the jingles of a level's end (sfx_interface.cpp).
Buffer UiClick(int rate);
Buffer PointsPop(int rate);
Buffer UiBuyUpgrade(int rate);
Buffer UiBuyPowerup(int rate);
Buffer UiDenied(int rate);
Buffer JingleWaveComplete(int rate);
Buffer JingleLevelComplete(int rate);
Buffer JingleLevelFail(int rate);

// Loops: each world's music, the menu's, and the night's ambience (music.cpp, ambience.cpp).
Buffer MusicMenu(int rate);
Buffer MusicNeighborhood(int rate);
Buffer MusicCemetery(int rate);
Buffer MusicTraining(int rate);
Buffer AmbienceNight(int rate);

}  // namespace nb::fe::recipes
