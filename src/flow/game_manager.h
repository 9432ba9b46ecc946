// The game-wide music and sound-effect switches (true = on), read at start from stored settings and
// switched by the settings and pause windows.
#pragma once

namespace nb {

// Minimal stand-in: only the two switches the menus read and write.
struct GameManager {
    static inline bool MusicVolume = true;
    static inline bool SoundVolume = true;
};

}  // namespace nb
