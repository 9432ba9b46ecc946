// The pause window's toggles.
#include "hud/pause_window.h"

#include "platform/audio.h"
#include "progress/sound_switches.h"

namespace nb {

// Keeps two pairs of buttons in step with the shared flags in SoundSwitches. Each toggle handler
// changes its switch first and then calls SetButton, which rereads both flags, so the window holds
// no on/off state of its own.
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
    // Element 0 is active when the flag is on and element 1 when it is off; a slot left empty in
    // the editor is skipped.
    auto show = [](const std::array<Ref<GameObject>, 2>& pair, bool on) {
        if (pair[0]) pair[0]->SetActive(on);
        if (pair[1]) pair[1]->SetActive(!on);
    };
    show(MusicButtons, SoundSwitches::MusicVolume);
    show(SoundButtons, SoundSwitches::SoundVolume);
}

void PauseWindow::OnSound() {
    SoundSwitches::ToggleMusic(engine());
    SetButton();
}

void PauseWindow::OnSfx() {
    SoundSwitches::ToggleSfx(engine());
    SetButton();
}

}  // namespace nb
