// The game manager: the music and sound-effect switches, the flag that the downloadable content is in,
// the notification channel, and the notifications that invite an absent player back.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/scene.h"
#include "progress/sound_switches.h"

namespace nb {

class PlaylistController;

class GameManager : public Component {
public:
    // editor-set: localization ids of the absence notifications' titles and texts
    std::string AbsenceNotificationId24Header, AbsenceNotificationId24;
    std::string AbsenceNotificationId36Header, AbsenceNotificationId36;
    std::string AbsenceNotificationId48Header, AbsenceNotificationId48;
    Ref<PlaylistController> playlistController;  // looked up on first frame

    // --- process-wide. The sound switches live in SoundSwitches, below the pause window that toggles them
    // too; these names of them stay for the settings window.
    static inline bool& MusicVolume = SoundSwitches::MusicVolume;  // music is on
    static inline bool& SoundVolume = SoundSwitches::SoundVolume;  // sound effects are on
    static inline bool LoadSaveFile = false;

    // The sound groups the effects switch mutes, in order.
    static constexpr const auto& kSoundGroups = SoundSwitches::kSoundGroups;
    static constexpr int kNotificationIds[3] = {101, 102, 103};

    // Registers "channel_id" with the notification service.
    void CreateNotificationChannel();
    // Unmutes the nine sound groups when SoundVolume, else mutes them.
    void OnSfx();
    // Unmutes the music when MusicVolume, else mutes it: every channel of every music player loaded.
    void OnSound();
    // The music and effects controls of the pause and settings windows (SoundSwitches).
    static void ToggleMusic(Engine& engine) { SoundSwitches::ToggleMusic(engine); }
    static void ToggleSfx(Engine& engine) { SoundSwitches::ToggleSfx(engine); }
    // Both switches applied to whatever is loaded now; the scene loader calls it after every scene load,
    // so a music player that comes with a scene follows the stored switch too.
    static void ApplySoundSwitches(Engine& engine);
    // Schedules the notification `id` with the localized title and text, `hours` from now (replacing a
    // pending one with that id).
    void SendAbsenceNotification(const std::string& HeaderStringID, const std::string& stringID, int hours,
                                 int id);
    // A developer notification: "Test", "Test, Seconds = " + seconds, `seconds` from now.
    void SendTestNotification(int seconds);
    // Sets the process-wide flags back to their first state.
    static void ResetStatics();

    static void Fields(FieldTable<GameManager>& f);
    static void Methods(MethodTable<GameManager>& m);

protected:
    void Start() override;
    void OnApplicationPause(bool paused) override;

private:
    void CancelAbsenceNotifications();
};

}  // namespace nb
