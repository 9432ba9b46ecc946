// The settings window: switches, language, about text, the guarded progress reset; the volume label.
#include "menus/settings_window.h"

#include "flow/dev_mode.h"
#include "flow/game_manager.h"
#include "flow/scene_loader.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/volume.h"
#include "progress/stored_record.h"
#include "progress/stored_record.h"
#include "progress/character.h"

namespace nb {

void SettingsWindow::Fields(FieldTable<SettingsWindow>& f) {
    f.Add("MusicButtons", &SettingsWindow::MusicButtons)
        .Add("SoundButtons", &SettingsWindow::SoundButtons)
        .Add("LangButtons", &SettingsWindow::LangButtons)
        .Add("ResetQuestionText", &SettingsWindow::ResetQuestionText)
        .Add("ResetString", &SettingsWindow::ResetString)
        .Add("AboutText", &SettingsWindow::AboutText)
        .Add("ResetProgressWindow", &SettingsWindow::ResetProgressWindow)
        .Add("ResetGameYes", &SettingsWindow::ResetGameYes)
        .Add("DebugObjects", &SettingsWindow::DebugObjects);
}

void SettingsWindow::Methods(MethodTable<SettingsWindow>& m) {
    m.Add("OnSound", &SettingsWindow::OnSound)
        .Add("OnSfx", &SettingsWindow::OnSfx)
        .Add("OnLanguage", &SettingsWindow::OnLanguage)
        .Add("OpenResetProgressWindow", &SettingsWindow::OpenResetProgressWindow)
        .Add("ResetStringEdit", &SettingsWindow::ResetStringEdit)
        .Add("PlayDebugTutorial", &SettingsWindow::PlayDebugTutorial)
        .Add("SetButton", &SettingsWindow::SetButton)
        .Add("ResetAbout", &SettingsWindow::ResetAbout);
}

void SettingsWindow::Start() {
    playlistController = PlaylistController::Find(engine());
    ResetKey = MenuText("ID_RESET_PROGRESS_WORD");
    SetButton();
    // A language chosen elsewhere (or restored at start) changes the reset word too.
    language_.Watch(*this, &SettingsWindow::OnLanguageChanged);
}

void SettingsWindow::OnEnable() {
    // Hidden again at each opening, whatever state the scene or other code left them in.
    for (const Ref<GameObject>& o : DebugObjects) Show(o, false);
    // The first frame comes only after the window opened: a word typed before it would be compared with
    // an empty one.
    ResetKey = MenuText("ID_RESET_PROGRESS_WORD");
    ResetAbout();
    // The marks show the language in force, also the one restored at start, not the scene's default.
    if (LocalizationManager* m = LocalizationManager::Instance()) MarkLanguage(m->GetCurrentLangugeId());
}

void SettingsWindow::OnDestroy() {
    language_.Stop();
}

void SettingsWindow::SetButton() {
    // In both lists entry 0 is shown while the switch is on and entry 1 while it is off, so one of
    // each pair is visible. Both lists must have at least two entries.
    Show(MusicButtons[0], GameManager::MusicVolume);
    Show(MusicButtons[1], !GameManager::MusicVolume);
    Show(SoundButtons[0], GameManager::SoundVolume);
    Show(SoundButtons[1], !GameManager::SoundVolume);
}

void SettingsWindow::OnSound() {
    // One switch with the pause window's: every channel of every music player, "MusicVolume" stored.
    GameManager::ToggleMusic(engine());
    // The marks are drawn from GameManager's flags after the toggle, not flipped by themselves, so
    // they cannot drift from the real state.
    SetButton();
}

void SettingsWindow::OnSfx() {
    GameManager::ToggleSfx(engine());
    SetButton();
}

void SettingsWindow::MarkLanguage(const std::string& lang) {
    // Entry i of LangButtons stands for kLanguages[i], so the two must keep the same order and
    // LangButtons must not be the longer one. A language found in neither leaves all marks off.
    for (std::size_t i = 0; i < LangButtons.size(); ++i) Show(LangButtons[i], lang == kLanguages[i]);
}

void SettingsWindow::OnLanguage(const std::string& lang) {
    for (const Ref<GameObject>& mark : LangButtons) Show(mark, false);
    LocalizationManager* manager = LocalizationManager::Instance();
    try {
        if (manager) manager->SetLanguage(lang);
    } catch (const LocalizationArgumentError& e) {
        // A language the worksheet lacks changes nothing: the marks go back to the language in force.
        engine().log().Error("SettingsWindow.OnLanguage: " + std::string(e.what()));
        // The manager is not null here, because only the call made through it can throw inside the
        // try block.
        MarkLanguage(manager->GetCurrentLangugeId());
        return;
    }
    MarkLanguage(lang);
    ResetKey = MenuText("ID_RESET_PROGRESS_WORD");
    // Reached only when SetLanguage did not throw, so a language the worksheet lacks is not stored
    // for the next start.
    record::StoreLanguage(engine().settings(), lang);
    ResetAbout();
}

void SettingsWindow::OnLanguageChanged() {
    // The word is renewed first, because the question and the check below both read it.
    ResetKey = MenuText("ID_RESET_PROGRESS_WORD");
    // A closed reset window needs no update, since OpenResetProgressWindow writes the question and
    // runs the check itself. In an open one the text already typed is compared with the new word,
    // so a match in the old language may no longer count.
    if (ResetProgressWindow && ResetProgressWindow->activeInHierarchy()) {
        WriteResetQuestion();
        ResetStringEdit();
    }
    ResetAbout();
}

void SettingsWindow::ResetAbout() {
    // The text is composed from a localized pattern and the app's version, so it does not follow
    // the language by itself and is written again after each change.
    SetLabel(AboutText,
             FormatOrPattern(MenuText("ID_ABOUT_TEXT"), {engine().app().Version()}, &engine().log()));
}

void SettingsWindow::WriteResetQuestion() {
    // The question names the word to type, so ResetKey must already be in the current language
    // when this is called.
    SetLabel(ResetQuestionText,
             FormatOrPattern(MenuText("ID_RESET_PROGRESS_QUESTION"), {ResetKey}, &engine().log()));
}

void SettingsWindow::OpenResetProgressWindow() {
    Show(ResetProgressWindow, true);
    // A word left from an earlier opening would otherwise show the yes control at once.
    if (InputField* field = ResetString.get()) field->SetText("");
    WriteResetQuestion();
    // Emptying a field that was empty already is no edit, so the check runs here as well.
    ResetStringEdit();
}

void SettingsWindow::ResetStringEdit() {
    const InputField* field = ResetString.get();
    // The typed text must equal the word exactly, including case and spaces. The last test covers
    // a word not yet loaded: an empty field would equal it and show the yes control.
    Show(ResetGameYes, field && field->text() == ResetKey && !ResetKey.empty());
}

void SettingsWindow::PlayDebugTutorial() {
    if (!devtools::Allowed(*this, "PlayDebugTutorial")) return;
    // The tutorial progress is set back before the load starts, so the scene finds a player who
    // has done none of it.
    CharacterManager::CombatTutorialCompleted = false;
    CharacterManager::TutorLevelCompleted = false;
    CharacterManager::CombatTutorial = 0;
    CharacterManager::MenuTutorial = 0;
    SceneLoader* loader = engine().FindObjectOfType<SceneLoader>();
    if (!loader) {
        engine().log().Error("SettingsWindow.PlayDebugTutorial: no SceneLoader");
        return;
    }
    loader->StartRoutine(loader->LoadTutorialSceneDebug());
}

// ---------------------------------------------------------------------------------------------------------

void VolumeUI::Fields(FieldTable<VolumeUI>& f) {
    f.Add("displayText", &VolumeUI::displayText);
}

void VolumeUI::Start() {
    MediaVolume& volume = engine().Service<MediaVolume>();
    // The listener holds a Ref instead of the bare pointer, so a call that comes after the label
    // is gone finds null and does nothing.
    Ref<VolumeUI> self(this);
    listener_ = volume.AddListener([self](int v) {
        if (VolumeUI* ui = self.get()) ui->OnDisplay(v);
    });
    // The present volume is written once here, so the label does not have to wait for the first
    // change.
    if (volume.available()) OnDisplay(volume.volume());
}

void VolumeUI::OnDestroy() {
    // FindService may give null, as when the service is already gone at shutdown, and then there
    // is nothing to remove.
    if (MediaVolume* volume = engine().FindService<MediaVolume>(); volume && listener_)
        volume->RemoveListener(listener_);
}

void VolumeUI::OnDisplay(int volume) {
    const MediaVolume* device = engine().FindService<MediaVolume>();
    // Without an available device there is no maximum to show, and the label keeps its text. A
    // volume of 7 with a maximum of 15 reads "Hard Volume : 7 / 15".
    if (!displayText || !device || !device->available()) return;
    displayText->text =
        "Hard Volume : " + std::to_string(volume) + " / " + std::to_string(device->maxVolume());
}

}  // namespace nb
