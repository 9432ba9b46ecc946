// The music and sound-effect switches: stored as "MusicVolume" and "SoundVolume" (0 is on) and applied to
// the music players and sound groups loaded; the pause and settings windows toggle them.
#pragma once

#include <array>

namespace nb {

class Engine;

struct SoundSwitches {
    // --- process-wide
    static inline bool MusicVolume = true;  // music is on
    static inline bool SoundVolume = true;  // sound effects are on

    // The sound groups the effects switch mutes, in order.
    static constexpr std::array<const char*, 9> kSoundGroups = {
        "SpawnZombie", "WalkUnderLight", "Attack", "FootstepsPlayer", "MaleBreath",
        "Menu",        "Ability",        "Fight",  "PowerUps"};

    // The music control of the pause and settings windows: muted music (the first music player's first
    // channel; with no player, the switch) is switched on, playing music off; stores "MusicVolume" and
    // applies the switch to every channel of every music player.
    static void ToggleMusic(Engine& engine);
    // The effects control of both windows: a stored "SoundVolume" other than 0 switches them on, else
    // off; stores the new value and mutes or unmutes the nine groups.
    static void ToggleSfx(Engine& engine);
};

}  // namespace nb
