// The pause window's toggles.
#include "hud/pause_window.h"

#include "flow/game_manager.h"
#include "platform/audio.h"
#include "platform/settings.h"

namespace nb {

void PauseWindow::Fields(FieldTable<PauseWindow>& f) {
    f.Add("MusicButtons", &PauseWindow::MusicButtons).Add("SoundButtons", &PauseWindow::SoundButtons);
}

void PauseWindow::Methods(MethodTable<PauseWindow>& m) {
    m.Add("SetButton", &PauseWindow::SetButton).Add("OnSound", &PauseWindow::OnSound).Add("OnSfx", &PauseWindow::OnSfx);
}

void PauseWindow::Start() {
    playlistController = PlaylistController::Find(engine());
    SetButton();
}

void PauseWindow::OnEnable() {
    // The settings window may have switched either one since the window was last open.
    SetButton();
}

void PauseWindow::SetButton() {
    auto show = [](const std::array<Ref<GameObject>, 2>& pair, bool on) {
        if (pair[0]) pair[0]->SetActive(on);
        if (pair[1]) pair[1]->SetActive(!on);
    };
    show(MusicButtons, GameManager::MusicVolume);
    show(SoundButtons, GameManager::SoundVolume);
}

void PauseWindow::OnSound() {
    if (!playlistController) playlistController = PlaylistController::Find(engine());
    PlaylistController* music = playlistController.get();
    // The music player's own state decides: music muted by another window is unmuted by this tap.
    const bool muted = music && music->IsMuted(0);
    Settings& s = engine().settings();
    if (muted) {
        s.SetInt("MusicVolume", 0);
        GameManager::MusicVolume = true;
    } else {
        s.SetInt("MusicVolume", 1);
        GameManager::MusicVolume = false;
    }
    for (PlaylistController* player : engine().FindObjectsOfType<PlaylistController>())
        for (std::size_t i = 0; i < player->channels.size(); ++i) player->SetMute(i, !GameManager::MusicVolume);
    SetButton();
}

void PauseWindow::OnSfx() {
    Settings& s = engine().settings();
    AudioManager& audio = engine().Service<AudioManager>();
    if (s.GetInt("SoundVolume") != 0) {
        s.SetInt("SoundVolume", 0);
        for (const char* g : GameManager::kSoundGroups) audio.UnmuteGroup(g);
        GameManager::SoundVolume = true;
    } else {
        s.SetInt("SoundVolume", 1);
        for (const char* g : GameManager::kSoundGroups) audio.MuteGroup(g);
        GameManager::SoundVolume = false;
    }
    SetButton();
}

}  // namespace nb
