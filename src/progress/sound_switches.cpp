// The music and sound-effect toggles of the pause and settings windows.
#include "progress/sound_switches.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/settings.h"

namespace nb {

void SoundSwitches::ToggleMusic(Engine& engine) {
    // The player's own state decides, so music muted behind the switch's back is unmuted by the tap.
    const PlaylistController* first = PlaylistController::Find(engine);
    const bool on = first && !first->channels.empty() ? first->IsMuted(0) : !MusicVolume;
    engine.settings().SetInt("MusicVolume", on ? 0 : 1);
    MusicVolume = on;
    for (PlaylistController* player : engine.FindObjectsOfType<PlaylistController>())
        for (std::size_t i = 0; i < player->channels.size(); ++i) player->SetMute(i, !on);
}

void SoundSwitches::ToggleSfx(Engine& engine) {
    Settings& s = engine.settings();
    const bool on = s.GetInt("SoundVolume") != 0;
    s.SetInt("SoundVolume", on ? 0 : 1);
    SoundVolume = on;
    AudioManager& audio = engine.Service<AudioManager>();
    for (const char* group : kSoundGroups) {
        if (on)
            audio.UnmuteGroup(group);
        else
            audio.MuteGroup(group);
    }
}

}  // namespace nb
