// The settings window: music and sound-effect switches, the language, the about text, the typed
// confirmation of a progress reset and the developer's tutorial replay; and the device volume label.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "menus/menu_text.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class Text;
class InputField;
class PlaylistController;

class SettingsWindow : public Component {
public:
    // The languages of the four language controls, in the order of LangButtons.
    static constexpr const char* kLanguages[] = {"en", "de", "fr", "ru"};

    Ref<PlaylistController> playlistController;   // found on first frame
    std::array<Ref<GameObject>, 2> MusicButtons;  // [0] while music is on, [1] while off
    std::array<Ref<GameObject>, 2> SoundButtons;  // the same for sound effects
    std::array<Ref<GameObject>, 4> LangButtons;   // marks of "en", "de", "fr", "ru"
    Ref<Text> ResetQuestionText;
    Ref<InputField> ResetString;  // where the player types the reset word
    Ref<Text> AboutText;
    std::string ResetKey;  // the reset word in the current language
    Ref<GameObject> ResetProgressWindow;
    Ref<GameObject> ResetGameYes;  // the confirming control, shown only while the typed word matches
    std::vector<Ref<GameObject>> DebugObjects;  // developer-only, hidden whenever the window is enabled

    // Toggles the music (GameManager::ToggleMusic, shared with the pause window) and shows it.
    void OnSound();
    // Toggles the sound effects (GameManager::ToggleSfx) and shows it.
    void OnSfx();
    // Switches to `lang`, marks it, refreshes the reset word and the about text, and stores "Lang".
    void OnLanguage(const std::string& lang);
    // Opens the reset confirmation with an empty typed word (so the confirm control is hidden).
    void OpenResetProgressWindow();
    // After every edit of the typed word: the confirm control shows exactly while it equals ResetKey.
    void ResetStringEdit();
    // Developer: plays the tutorial again.
    void PlayDebugTutorial();
    // Shows the music and sound marks for the current switches.
    void SetButton();
    // The about text with the game's version.
    void ResetAbout();

    static void Fields(FieldTable<SettingsWindow>& f);
    static void Methods(MethodTable<SettingsWindow>& m);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    // Shows only the mark of `lang` (none for another id).
    void MarkLanguage(const std::string& lang);
    void WriteResetQuestion();
    void OnLanguageChanged();
    LanguageWatch language_;
};

// Shows the device's media volume: "Hard Volume : 7 / 15". Nothing where the platform has none.
class VolumeUI : public Component {
public:
    Ref<Text> displayText;

    // Shows `volume` of the device's maximum.
    void OnDisplay(int volume);

    static void Fields(FieldTable<VolumeUI>& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    int listener_ = 0;
};

}  // namespace nb
