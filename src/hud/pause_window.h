// The pause window's music and sound-effect toggles; they share the stored switches and the game
// manager's flags with the settings window.
#pragma once

#include <array>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class PlaylistController;

class PauseWindow : public Component {
public:
    Ref<PlaylistController> playlistController;  // found on first frame
    std::array<Ref<GameObject>, 2> MusicButtons;  // editor-set: [0] music is on, [1] it is off
    std::array<Ref<GameObject>, 2> SoundButtons;  // editor-set: [0] effects are on, [1] they are off

    // Shows each toggle's on or off state from the game manager's flags.
    void SetButton();
    // The music toggle: follows the music player's first channel (unmuted → muted, and back), stores
    // "MusicVolume" and switches every channel.
    void OnSound();
    // The effects toggle: follows the stored "SoundVolume", stores the other value and switches the nine
    // sound groups.
    void OnSfx();

    static void Fields(FieldTable<PauseWindow>& f);
    static void Methods(MethodTable<PauseWindow>& m);

protected:
    void Start() override;
    void OnEnable() override;
};

}  // namespace nb
