// The settings window: music and sound switches, the language, the about text, the typed reset
// confirmation, the developer's tutorial entry and the device volume.
#include <gtest/gtest.h>

#include <cctype>

#include "flow/game_manager.h"
#include "hud/pause_window.h"
#include "menu_world.h"
#include "platform/volume.h"

namespace nb {
namespace {

using test::MenuWorld;

// The fixture holds a whole headless menu and drives the settings window through it by control
// name. A test may put stored settings in place first, then calls Open, which boots to the menu
// and finds the window. After that, taps and typed text change the stored ints, the static flags
// of GameManager, the mute state of the audio and the icons on show, and the tests compare these
// with each other. The stored ints run opposite to the flags: 1 stored means switched off, while
// the flag is then false.
class SettingsWindowTest : public ::testing::Test {
protected:
    // An ASSERT that fails in here ends Open alone, not the test that called it. Settings that the
    // boot should see must be stored before this call. The closing frame lets the labels that
    // follow the language take their text.
    void Open() {
        w.BootToMenu();
        ASSERT_TRUE(w.Tap("SettingsButton"));
        window = w.engine.FindObjectOfType<SettingsWindow>();
        ASSERT_NE(window, nullptr);
        w.Frame();
    }
    // The language is written as in the control names, so "De" looks for LangDe/Mark.
    bool Mark(const char* lang) {
        return w.IsShowing(std::string("MainMenu/Settings/Languages/Lang") + lang + "/Mark");
    }

    MenuWorld w;
    // Null until Open has run. The engine holds the object, so the fixture must not delete it.
    SettingsWindow* window = nullptr;
};

TEST_F(SettingsWindowTest, TheMusicSwitchMutesEveryChannelAndIsStored) {
    Open();
    auto* playlist = PlaylistController::Find(w.engine);
    ASSERT_NE(playlist, nullptr);
    // Both channels are checked by index below, so the count has to be certain first.
    ASSERT_EQ(playlist->channels.size(), 2u);
    EXPECT_TRUE(w.IsShowing("MainMenu/Settings/MusicRow/MusicButton/MusicOn"));
    ASSERT_TRUE(w.Tap("MusicButton"));
    EXPECT_TRUE(playlist->IsMuted(0) && playlist->IsMuted(1));
    // Stored 1 is off and stored 0 is on, the reverse of GameManager::MusicVolume on the next
    // line.
    EXPECT_EQ(w.settings().GetInt("MusicVolume"), 1);
    EXPECT_FALSE(GameManager::MusicVolume);
    EXPECT_TRUE(w.IsShowing("MainMenu/Settings/MusicRow/MusicButton/MusicOff"));
    EXPECT_FALSE(w.IsShowing("MainMenu/Settings/MusicRow/MusicButton/MusicOn"));
    ASSERT_TRUE(w.Tap("MusicButton"));
    EXPECT_FALSE(playlist->IsMuted(0) || playlist->IsMuted(1));
    EXPECT_EQ(w.settings().GetInt("MusicVolume"), 0);
    EXPECT_TRUE(GameManager::MusicVolume);
    EXPECT_TRUE(w.IsShowing("MainMenu/Settings/MusicRow/MusicButton/MusicOn"));
}

// Each switch says its state in words beside its icon, in the language in force.
TEST_F(SettingsWindowTest, TheSwitchesSayOnOrOffInEachLanguage) {
    struct Case {
        const char* lang;
        const char* on;
        const char* off;
    };
    const Case cases[] = {{"en", "On", "Off"}, {"de", "An", "Aus"}, {"fr", "Oui", "Non"}, {"ru", "Вкл.", "Выкл."}};
    Open();
    const std::string music = "MainMenu/Settings/MusicRow/MusicButton/";
    const std::string sound = "MainMenu/Settings/SoundRow/SoundButton/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // Builds the control name from the code: "de" gives 'D' and 'e', so LangDe. toupper
        // returns an int, hence the cast back to a char before it is appended.
        ASSERT_TRUE(w.Tap(std::string("Lang") + static_cast<char>(std::toupper(c.lang[0])) + c.lang[1]));
        w.Frame();
        EXPECT_EQ(w.Label(music + "MusicOn/State"), c.on);
        EXPECT_EQ(w.Label(sound + "SoundOn/State"), c.on);
        ASSERT_TRUE(w.Tap("MusicButton"));
        w.Frame();
        EXPECT_EQ(w.Label(music + "MusicOff/State"), c.off);
        EXPECT_EQ(w.Label(music + "MusicOn/State"), "<hidden>");
        EXPECT_EQ(w.Label(sound + "SoundOn/State"), c.on);  // the other switch keeps its own state
        ASSERT_TRUE(w.Tap("SoundButton"));
        w.Frame();
        EXPECT_EQ(w.Label(sound + "SoundOff/State"), c.off);
        // Both switches go back on, because the next language starts by expecting the On texts.
        ASSERT_TRUE(w.Tap("MusicButton"));
        ASSERT_TRUE(w.Tap("SoundButton"));
    }
}

TEST_F(SettingsWindowTest, TheSoundSwitchMutesTheNineGroups) {
    Open();
    // With no key stored before the tap, the 1 read afterwards can only come from the switch.
    ASSERT_FALSE(w.settings().HasKey("SoundVolume"));
    ASSERT_TRUE(w.Tap("SoundButton"));
    EXPECT_EQ(w.settings().GetInt("SoundVolume"), 1);
    for (const char* g : GameManager::kSoundGroups) EXPECT_TRUE(w.audio().IsGroupMuted(g)) << g;
    EXPECT_FALSE(GameManager::SoundVolume);
    EXPECT_TRUE(w.IsShowing("MainMenu/Settings/SoundRow/SoundButton/SoundOff"));
    ASSERT_TRUE(w.Tap("SoundButton"));
    EXPECT_EQ(w.settings().GetInt("SoundVolume"), 0);
    for (const char* g : GameManager::kSoundGroups) EXPECT_FALSE(w.audio().IsGroupMuted(g)) << g;
    EXPECT_TRUE(GameManager::SoundVolume);
}

TEST_F(SettingsWindowTest, ThePauseWindowOfTheNextLevelShowsAndFlipsTheSameSwitches) {
    Open();
    ASSERT_TRUE(w.Tap("MusicButton"));
    ASSERT_TRUE(w.Tap("SoundButton"));
    ASSERT_TRUE(w.Tap("MainMenu/Settings/BackButton"));
    ASSERT_TRUE(w.Tap("PlayButton"));
    // The tap only starts the change of scene. The pause controls are looked for once the menu has
    // gone and the level has had 30 frames to run.
    ASSERT_TRUE(w.FramesUntil([&] { return !w.Loaded("MainMenu"); }, 600));
    w.Frames(30);
    ASSERT_TRUE(w.Tap("PauseButton"));
    w.Frame();
    auto* pause = w.engine.FindObjectOfType<PauseWindow>();
    ASSERT_NE(pause, nullptr);
    // Index 1 is the icon for off and index 0 the one for on, so both pairs must show the state
    // chosen in the menu.
    EXPECT_TRUE(pause->MusicButtons[1]->activeSelf() && !pause->MusicButtons[0]->activeSelf());
    EXPECT_TRUE(pause->SoundButtons[1]->activeSelf() && !pause->SoundButtons[0]->activeSelf());
    auto* playlist = PlaylistController::Find(w.engine);
    EXPECT_TRUE(playlist->IsMuted(0) && playlist->IsMuted(1));

    // Flipping back from the pause window must undo the mute, the stored int and the flag
    // together, as the settings window does.
    ASSERT_TRUE(w.Tap("MusicToggle"));
    ASSERT_TRUE(w.Tap("SoundToggle"));
    EXPECT_FALSE(playlist->IsMuted(0) || playlist->IsMuted(1));
    for (const char* g : GameManager::kSoundGroups) EXPECT_FALSE(w.audio().IsGroupMuted(g)) << g;
    EXPECT_EQ(w.settings().GetInt("MusicVolume"), 0);
    EXPECT_EQ(w.settings().GetInt("SoundVolume"), 0);
    EXPECT_TRUE(GameManager::MusicVolume && GameManager::SoundVolume);
}

TEST_F(SettingsWindowTest, WithoutAMusicPlayerTheMusicSwitchStillGoesBothWays) {
    Open();
    // The object is gone only after a frame has passed, which the ASSERT confirms before the
    // switch is tried without a player.
    w.engine.Destroy(&PlaylistController::Find(w.engine)->gameObject());
    w.Frame();
    ASSERT_EQ(PlaylistController::Find(w.engine), nullptr);
    ASSERT_TRUE(w.Tap("MusicButton"));
    EXPECT_FALSE(GameManager::MusicVolume);
    EXPECT_EQ(w.settings().GetInt("MusicVolume"), 1);
    ASSERT_TRUE(w.Tap("MusicButton"));
    EXPECT_TRUE(GameManager::MusicVolume);
    EXPECT_EQ(w.settings().GetInt("MusicVolume"), 0);
    EXPECT_TRUE(w.IsShowing("MainMenu/Settings/MusicRow/MusicButton/MusicOn"));
}

TEST_F(SettingsWindowTest, ChoosingALanguageSwitchesMarksAndStoresIt) {
    Open();
    EXPECT_TRUE(Mark("En"));
    ASSERT_TRUE(w.Tap("LangDe"));
    EXPECT_EQ(w.Language(), "de");
    EXPECT_FALSE(Mark("En"));
    EXPECT_TRUE(Mark("De"));
    EXPECT_FALSE(Mark("Fr") || Mark("Ru"));
    // The word to type for a reset is translated too, and it has changed by the time the tap
    // returns.
    EXPECT_EQ(window->ResetKey, "LÖSCHEN");
    EXPECT_EQ(w.settings().GetString("Lang"), "de");
    EXPECT_EQ(w.Label("MainMenu/Settings/AboutText"),
              "Nightbeam\nVersion " + w.engine.app().Version() +
                  "\nÜberlebe die Nacht – nur mit einer Taschenlampe.");
    // The title is a label that follows the language by itself, so it is read a frame later than
    // the about text.
    w.Frame();
    EXPECT_EQ(w.Label("MainMenu/Settings/Title"), "Einstellungen");

    // A language the worksheet lacks changes nothing and keeps the mark where it was.
    window->OnLanguage("es");
    EXPECT_EQ(w.Language(), "de");
    EXPECT_TRUE(Mark("De"));
    EXPECT_EQ(w.settings().GetString("Lang"), "de");
    EXPECT_TRUE(w.Logged(LogLevel::Error, "SettingsWindow.OnLanguage"));
}

TEST_F(SettingsWindowTest, TheMarksShowTheLanguageInForceWhenTheWindowOpens) {
    // Stored before Open, so that the boot starts in Russian and no language control is tapped.
    w.settings().SetString("Lang", "ru");
    Open();
    EXPECT_TRUE(Mark("Ru"));
    EXPECT_FALSE(Mark("En"));
    EXPECT_EQ(window->ResetKey, "СБРОС");
}

TEST_F(SettingsWindowTest, TheConfirmationShowsOnlyForTheExactWord) {
    Open();
    ASSERT_TRUE(w.Tap("ResetButton"));
    EXPECT_EQ(w.Label("MainMenu/Settings/ResetProgressWindow/Box/ResetQuestion"),
              "All your progress, points and upgrades will be lost. Type RESET to confirm.");
    const char* confirm = "MainMenu/Settings/ResetProgressWindow/Box/ResetConfirm";
    struct Case {
        const char* typed;
        bool shown;
    };
    // The rows run in order in one open window. They cover a missing letter, the wrong case, a
    // trailing space and an extra letter. RESETS comes after RESET to show that the control hides
    // again when the match is lost.
    const Case cases[] = {{"", false},       {"RESE", false}, {"reset", false},
                          {"RESET ", false}, {"RESET", true}, {"RESETS", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(w.Type("ResetInput", c.typed));
        EXPECT_EQ(w.IsShowing(confirm), c.shown);
    }
    // Reopened after typing the word: the field is empty and the confirm control gone.
    ASSERT_TRUE(w.Type("ResetInput", "RESET"));
    ASSERT_TRUE(w.Tap("ResetCancel"));
    ASSERT_TRUE(w.Tap("ResetButton"));
    EXPECT_EQ(window->ResetString->text(), "");
    EXPECT_FALSE(w.IsShowing(confirm));
    EXPECT_EQ(w.Label("MainMenu/Settings/ResetProgressWindow/Box/ResetInput/Typed"), "");
}

TEST_F(SettingsWindowTest, TheWrongWordResetsNothingAndTheRightWordResetsEverything) {
    w.settings().SetInt("Points", 900);
    w.settings().SetInt("Power", 3);
    w.settings().SetInt("World_0", 4);
    w.settings().SetInt("TermsOfUse", 1);
    Open();
    ASSERT_TRUE(w.Tap("ResetButton"));
    ASSERT_TRUE(w.Type("ResetInput", "RESTE"));
    // The tap has to fail, since the confirm control is not showing for a wrong word.
    EXPECT_FALSE(w.Tap("ResetConfirm"));
    EXPECT_EQ(w.settings().GetInt("Points"), 900);
    EXPECT_TRUE(w.Loaded("MainMenu"));

    ASSERT_TRUE(w.Type("ResetInput", "RESET"));
    ASSERT_TRUE(w.Tap("ResetConfirm"));
    EXPECT_EQ(w.settings().GetInt("Points"), 0);
    EXPECT_EQ(w.settings().GetInt("Power"), 0);
    EXPECT_EQ(w.settings().GetInt("World_0"), 0);
    // The reset also leaves the menu, and the change of scene takes some frames, so the test waits
    // for both halves of it.
    ASSERT_TRUE(w.FramesUntil([&] { return w.Loaded("Tutorial") && !w.Loaded("MainMenu"); }));
}

TEST_F(SettingsWindowTest, TheTutorialEntryIsForDevelopersOnly) {
    // Each pass boots a world of its own instead of using Open, because the developer switch is
    // set before the boot.
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer tools on" : "a player's run");
        MenuWorld run;
        devtools::SetEnabled(dev);
        run.settings().SetInt("CombatTutorial", 1);
        run.settings().SetInt("TermsOfUse", 1);
        run.BootToMenu();
        ASSERT_TRUE(run.Tap("SettingsButton"));
        EXPECT_FALSE(run.IsShowing("MainMenu/Settings/DebugTutorial"));
        // Comparing with dev covers both passes: each tap must succeed for a developer and fail
        // for a player.
        EXPECT_EQ(run.Tap("DevSettingsButton"), dev);
        EXPECT_EQ(run.Tap("DebugTutorial"), dev);
        EXPECT_EQ(CharacterManager::CombatTutorialCompleted, !dev);
        // In the player's pass the wait has to run out its 60 frames, which shows that the
        // tutorial was not started.
        EXPECT_EQ(run.FramesUntil([&] { return run.Loaded("Tutorial"); }, 60), dev);
        EXPECT_EQ(run.settings().GetInt("CombatTutorial"), 1);  // in memory only
    }
}

TEST(VolumeUITest, ShowsTheDeviceVolumeWhereThereIsOne) {
    MenuWorld w;
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("SettingsButton"));
    w.Frame();
    EXPECT_EQ(w.Label("MainMenu/Settings/Volume"), "");  // a desktop has none
    // The label is read with no frame in between, so the report itself must bring the text up to
    // date. The second report replaces the first.
    w.engine.Service<MediaVolume>().Report(7, 15);
    EXPECT_EQ(w.Label("MainMenu/Settings/Volume"), "Hard Volume : 7 / 15");
    w.engine.Service<MediaVolume>().Report(3, 15);
    EXPECT_EQ(w.Label("MainMenu/Settings/Volume"), "Hard Volume : 3 / 15");
}

}  // namespace
}  // namespace nb
