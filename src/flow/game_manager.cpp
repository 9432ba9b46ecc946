// The game manager: sound switches from the stored settings, and the absence notifications.
#include "flow/game_manager.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/notifications.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "player/localized.h"

namespace nb {

namespace {
// Applies the stored music and effects switches to the audio, and keeps three reminder
// notifications scheduled for a player who stays away. Start reads both settings into process-wide
// flags, then OnSfx and OnSound push those flags to the sound groups and the music players.
// ApplySoundSwitches repeats that push without reading the settings again. Each pause or resume
// cancels the pending reminders and schedules them afresh, while Start only cancels them.
[[maybe_unused]] const bool kStatics = statics::OnReset(&GameManager::ResetStatics);
constexpr const char* kChannel = "channel_id";
}  // namespace

void GameManager::Fields(FieldTable<GameManager>& f) {
    f.Add("AbsenceNotificationId24Header", &GameManager::AbsenceNotificationId24Header)
        .Add("AbsenceNotificationId24", &GameManager::AbsenceNotificationId24)
        .Add("AbsenceNotificationId36Header", &GameManager::AbsenceNotificationId36Header)
        .Add("AbsenceNotificationId36", &GameManager::AbsenceNotificationId36)
        .Add("AbsenceNotificationId48Header", &GameManager::AbsenceNotificationId48Header)
        .Add("AbsenceNotificationId48", &GameManager::AbsenceNotificationId48);
}

void GameManager::Methods(MethodTable<GameManager>& m) {
    m.Add("OnSfx", &GameManager::OnSfx)
        .Add("OnSound", &GameManager::OnSound)
        .Add("CreateNotificationChannel", &GameManager::CreateNotificationChannel);
}

void GameManager::ResetStatics() {
    // MusicVolume and SoundVolume are references, so these assignments reset the switches held in
    // SoundSwitches itself.
    MusicVolume = true;
    SoundVolume = true;
    LoadSaveFile = false;
}

void GameManager::Start() {
    Engine& e = engine();
    e.app().SetKeepAwake(true);
    CancelAbsenceNotifications();
    CreateNotificationChannel();
    playlistController = PlaylistController::Find(e);
    // The stored number is inverted: 0 means on and anything else means off. Both flags must be
    // set before OnSfx and OnSound run below, because those act on the flags and not on the
    // settings.
    MusicVolume = e.settings().GetInt("MusicVolume") == 0;
    SoundVolume = e.settings().GetInt("SoundVolume") == 0;
    OnSfx();
    OnSound();
}

void GameManager::CreateNotificationChannel() {
    engine().Service<Notifications>().CreateChannel({kChannel, "Default Channel", "Generic notifications", 4});
}

void GameManager::OnSfx() {
    AudioManager& audio = engine().Service<AudioManager>();
    for (const char* group : kSoundGroups) {
        if (SoundVolume)
            audio.UnmuteGroup(group);
        else
            audio.MuteGroup(group);
    }
}

void GameManager::OnSound() {
    // Every channel, like the pause and settings windows: "music off" silences the ambience as well, and
    // a player that comes with another scene obeys the same switch.
    for (PlaylistController* player : engine().FindObjectsOfType<PlaylistController>())
        for (std::size_t i = 0; i < player->channels.size(); ++i) player->SetMute(i, !MusicVolume);
}

void GameManager::ApplySoundSwitches(Engine& engine) {
    // With no GameManager found nothing is applied here; a manager that starts later applies the
    // switches in its own Start.
    if (GameManager* gm = engine.FindObjectOfType<GameManager>()) {
        gm->OnSfx();
        gm->OnSound();
    }
}

void GameManager::CancelAbsenceNotifications() {
    Notifications& n = engine().Service<Notifications>();
    for (int id : kNotificationIds) n.Cancel(id);
}

void GameManager::SendAbsenceNotification(const std::string& HeaderStringID, const std::string& stringID,
                                          int hours, int id) {
    Notifications& n = engine().Service<Notifications>();
    Notification note;
    note.channel = kChannel;
    note.title = LocalizedText(HeaderStringID);
    note.text = LocalizedText(stringID);
    // Fire times count in seconds, and widening hours first makes the product 64-bit: 24 hours add
    // 86400, 48 hours add 172800.
    note.fireTime = n.Now() + int64_t{hours} * 3600;
    n.Send(id, note);
}

void GameManager::SendTestNotification(int seconds) {
    Notifications& n = engine().Service<Notifications>();
    Notification note;
    note.channel = kChannel;
    note.title = "Test";
    note.text = "Test, Seconds = " + std::to_string(seconds);
    note.fireTime = n.Now() + seconds;
    // An id of its own, so a test never replaces one of the absence notifications.
    n.Send(9999, note);
}

void GameManager::OnApplicationPause(bool) {
    // Leaving and coming back both move the three invitations to 24, 36 and 48 hours from now.
    CancelAbsenceNotifications();
    // The ids passed here must stay the ones in kNotificationIds, since the cancel loop walks that
    // list; an id missing from it would stay pending after the player returns.
    SendAbsenceNotification(AbsenceNotificationId24Header, AbsenceNotificationId24, 24, 101);
    SendAbsenceNotification(AbsenceNotificationId36Header, AbsenceNotificationId36, 36, 102);
    SendAbsenceNotification(AbsenceNotificationId48Header, AbsenceNotificationId48, 48, 103);
}

}  // namespace nb
