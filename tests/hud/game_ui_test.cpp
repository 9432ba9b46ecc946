// The HUD during play: the level display, kill and points texts, the countdown, the battery step, windows.
#include <gtest/gtest.h>

#include "menus/rate_me.h"
#include "platform/audio.h"
#include "player/abilities.h"
#include "support/hud_world.h"

namespace nb {
namespace {

using test::HudWorld;

// Minutes are whole sixties without padding and seconds are the remainder in two digits: 75 gives
// 75 / 60 = 1 and 75 % 60 = 15. There is no hours field, so 3600 reads 60:00 rather than rolling
// over.
TEST(GameUIClock, ToTimeWritesMinutesAndTwoDigitSeconds) {
    struct Case {
        int seconds;
        const char* text;
    };
    // A clock never runs below zero: a countdown that overshoots still reads 0:00.
    const Case cases[] = {{0, "0:00"},   {9, "0:09"},    {59, "0:59"},    {60, "1:00"},  {75, "1:15"},
                          {600, "10:00"}, {3599, "59:59"}, {3600, "60:00"}, {-1, "0:00"}, {-75, "0:00"}};
    for (const Case& c : cases) EXPECT_EQ(GameUI::ToTime(c.seconds), c.text) << c.seconds;
}

// Each test owns a fresh HudWorld and has to call Start before it touches w.ui, w.player or
// w.controller. Stored settings that the level should see are written before Start, because Boot
// comes first in it.
class GameUITest : public ::testing::Test {
protected:
    // The tutorial flag is static, so it outlives a single test. It is set on every Start, after
    // Boot and before the level loads, so that no test inherits the value of an earlier one.
    void Start(const char* scene, int worldId, int level, bool tutorialDone = true) {
        w.Boot();
        CharacterManager::CombatTutorialCompleted = tutorialDone;
        w.LoadLevel(scene, worldId, level);
    }
    std::string Time() { return HudWorld::Str(w.ui->TimeLeft); }

    HudWorld w;
};

TEST_F(GameUITest, DebugObjectsAreHiddenWhenTheHudIsEnabled) {
    Start("neighborhood", 0, 0);
    // The size is asserted first so that the index below is valid. Initialize is not called here:
    // loading the level has to be enough to hide the objects.
    ASSERT_EQ(w.ui->DebugObjects.size(), 1u);
    EXPECT_FALSE(w.Shown(w.ui->DebugObjects[0]));
}

TEST(GameUIInitialize, ShowsTheLevelNumberOfTheWorldInPlay) {
    struct Case {
        const char* name;
        const char* scene;
        int world, level;  // level -1: survival, -2: tutorial level 1
        bool tutorialDone;
        const char* number;
        bool survivalTitle;
    };
    // The level number is one-based over the world's level count: level 1 of a three-level world
    // reads 2/3, and tutorial level 1 of two reads 2/2.
    const Case cases[] = {
        {"story", "neighborhood", 0, 1, true, "2/3", false},
        // Survival has no level number: its headline is the wave's goal (set below: 1 of 4 killed).
        {"survival", "Old Gas Station", 0, -1, true, "1/4", true},
        {"tutorial", "tutorial", 0, -2, false, "2/2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudWorld w;
        w.Boot();
        CharacterManager::CombatTutorialCompleted = c.tutorialDone;
        if (c.level == -2)
            w.LoadTutorial(1);
        else
            w.LoadLevel(c.scene, c.world, c.level);
        // Content starts hidden, which makes the check after Initialize prove that Initialize
        // itself shows it.
        ASSERT_FALSE(w.Shown(w.ui->Content));
        // The wave goal must be in place before Initialize, which builds the headline from it. The
        // kills come from the spawner's SpawnKill, not from the player's total, giving 1/4.
        if (c.level == -1) {
            w.controller->levelType = LevelType::kill_enemies;
            w.ui->NeedToKill = 4;
            w.spawner->SpawnKill = 1;
        }
        w.ui->Initialize();
        EXPECT_TRUE(w.Shown(w.ui->Content));
        EXPECT_EQ(HudWorld::Str(w.ui->LevelNumber), c.number);
        EXPECT_EQ(w.Shown(w.ui->SurvivalName), c.survivalTitle);
        EXPECT_EQ(w.Shown(w.ui->LevelName), !c.survivalTitle);
    }
}

TEST_F(GameUITest, PowerButtonsFollowTheCountsAtInitialize) {
    // Both counts go into the store before Start boots the game. The two powers without a stored
    // count are expected to have hidden buttons, at positions 1 and 3.
    w.settings().SetInt("KillAllCount", 2);
    w.settings().SetInt("ParalyzerCount", 1);
    Start("neighborhood", 0, 0);
    w.ui->Initialize();
    const bool shown[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.Shown(w.ui->PowerButtons[i]), shown[i]) << i;

    // Using up the last one during the level leaves its button where it is.
    CharacterManager::KillAllCount = 0;
    // A few frames pass so that a per-frame refresh would be caught. The buttons are only
    // reevaluated by the next Initialize.
    w.Frames(3);
    EXPECT_TRUE(w.Shown(w.ui->PowerButtons[0]));
    w.ui->Initialize();
    EXPECT_FALSE(w.Shown(w.ui->PowerButtons[0]));
}

TEST_F(GameUITest, KillTextFollowsTheGoalKind) {
    Start("neighborhood", 0, 0);
    w.ui->NeedToKill = 5;
    w.player->KilledEnemies = 2;
    w.controller->levelType = LevelType::kill_enemies;
    w.ui->SetKilledText();
    EXPECT_EQ(HudWorld::Str(w.ui->KilledEnemies), "2/5");

    // Kills landing after the goal is met leave the counter at its goal.
    for (int kills : {5, 6, 11}) {
        w.player->KilledEnemies = kills;
        w.ui->SetKilledText();
        EXPECT_EQ(HudWorld::Str(w.ui->KilledEnemies), "5/5") << kills << " kills";
    }
    // The goal comes first and the kills second. The clamp holds for a direct call as well, so 11
    // kills against 10 read 10/10.
    w.ui->ShowKillGoal(10, 11, /*survival=*/false);
    EXPECT_EQ(HudWorld::Str(w.ui->KilledEnemies), "10/10");

    // A hold-out goal leaves the kill text alone.
    w.ui->NeedToKill = 5;
    w.player->KilledEnemies = 2;
    w.ui->SetKilledText();
    // The text was just brought to 2/5. With a third kill counted, a write under the hold-out goal
    // would show as 3/5.
    w.controller->levelType = LevelType::hold_out;
    w.player->KilledEnemies = 3;
    w.ui->SetKilledText();
    EXPECT_EQ(HudWorld::Str(w.ui->KilledEnemies), "2/5");
}

// Neither the goal nor its clamp applies here: 7 kills against a NeedToKill of 5 read 7, where a
// story level would stop at 5/5.
TEST_F(GameUITest, SurvivalKillTextIsTheCountAlone) {
    Start("Old Gas Station", 0, -1);
    w.ui->NeedToKill = 5;
    w.player->KilledEnemies = 7;
    w.ui->SetKilledText();
    EXPECT_EQ(HudWorld::Str(w.ui->KilledEnemies), "7");
}

TEST_F(GameUITest, AComboBonusShowsOnlyAtTheNextKill) {
    Start("neighborhood", 0, 0);
    w.controller->levelType = LevelType::kill_enemies;
    w.controller->AddPoints(20);
    w.ui->SetKilledText();
    ASSERT_EQ(HudWorld::Str(w.ui->Points), "20");

    w.controller->AddPoints(12);  // the combo chain pays its bonus
    // The total is already 32, but frames alone do not refresh the text. SetKilledText writes the
    // points as well, so the bonus appears together with the next kill: 20 + 12 + 10 = 42.
    w.Frames(5);
    EXPECT_EQ(HudWorld::Str(w.ui->Points), "20");

    w.controller->AddPoints(10);  // the next kill
    w.ui->SetKilledText();
    EXPECT_EQ(HudWorld::Str(w.ui->Points), "42");
}

TEST_F(GameUITest, CountdownRunsDownToZeroAndStopsAtTheWavesPause) {
    Start("neighborhood", 0, 2);
    w.ui->time = 3;
    // The first step runs at once: it writes 0:03 and takes one off time. The field therefore runs
    // one second ahead of the text until both reach zero.
    w.ui->StartTimeLeft();
    EXPECT_EQ(Time(), "0:03");
    w.Seconds(1.5);
    EXPECT_EQ(Time(), "0:02");
    w.Seconds(1.0);
    EXPECT_EQ(Time(), "0:01");
    w.ui->IsLevelPause = true;  // the spawner ends the timed wave half a second before its length
    w.Seconds(1.0);
    EXPECT_EQ(Time(), "0:00");
    // Once at zero, neither the text nor the field may move again, however long the pause lasts.
    w.Seconds(5);
    EXPECT_EQ(Time(), "0:00");
    EXPECT_EQ(w.ui->time, 0);

    w.ui->IsLevelPause = false;  // the next wave: the countdown has ended
    w.Seconds(3);
    EXPECT_EQ(w.ui->time, 0);
    EXPECT_EQ(Time(), "0:00");
}

// In the frame where a timed wave ends, the countdown may resume before the spawner raises the pause; it
// must not take off another second then.
TEST_F(GameUITest, CountdownStopsAtZeroEvenWhenThePauseComesLate) {
    Start("neighborhood", 0, 2);
    w.ui->time = 2;
    w.ui->StartTimeLeft();
    // The text reaches 0:00 after two seconds, so the remaining 2.2 leave room for further steps
    // that would drive time negative if only the pause stopped them.
    w.Seconds(4.2);  // no pause raised at all
    EXPECT_EQ(w.ui->time, 0);
    EXPECT_EQ(Time(), "0:00");
    w.ui->IsLevelPause = true;
    w.Seconds(1);
    w.ui->IsLevelPause = false;
    w.Seconds(2);
    EXPECT_EQ(w.ui->time, 0);
    EXPECT_EQ(Time(), "0:00");
}

TEST_F(GameUITest, CountdownStandsStillWhileTheGameIsPaused) {
    Start("neighborhood", 0, 2);
    w.ui->time = 10;
    // The pause comes before the countdown starts. Its first step needs no waiting, so it still
    // writes 0:10 and leaves time at 9, while the wait for the second step stands still at time
    // scale 0.
    w.ui->OpenPause();
    w.ui->StartTimeLeft();
    w.Seconds(5);
    EXPECT_EQ(Time(), "0:10");
    EXPECT_EQ(w.ui->time, 9);
    w.ui->ClosePause();
    // Steps fall one and two seconds after the pause ends, writing 0:09 and 0:08 and leaving 7 in
    // the field.
    w.Seconds(2.5);
    EXPECT_EQ(Time(), "0:08");
    EXPECT_EQ(w.ui->time, 7);
}

TEST_F(GameUITest, ANewCountdownReplacesTheRunningOne) {
    Start("neighborhood", 0, 2);
    w.ui->time = 10;
    w.ui->StartTimeLeft();
    w.Seconds(2.5);
    w.ui->time = 10;  // the next timed wave sets its own length
    // The first countdown is still waiting for its next step here. Unless StartTimeLeft stops it,
    // both would take seconds off the same field. With one running, time goes to 9 at once and to
    // 8 a second later.
    w.ui->StartTimeLeft();
    w.Seconds(1.5);
    EXPECT_EQ(w.ui->time, 8);  // one second a second, not two
    EXPECT_EQ(Time(), "0:09");
}

TEST_F(GameUITest, ResetRoutinesRestartsTheGoalDisplay) {
    Start("neighborhood", 0, 2);
    w.ui->time = 30;
    w.ui->StartTimeLeft();
    w.Seconds(2.5);
    // Steps at 0, 1 and 2 seconds have taken 30 down to 27, which is the value the stopped
    // countdown must keep below.
    ASSERT_EQ(w.ui->time, 27);

    w.controller->levelType = LevelType::kill_enemies;
    w.ui->NeedToKill = 6;
    w.player->KilledEnemies = 0;
    w.ui->ResetRoutines();
    EXPECT_EQ(HudWorld::Str(w.ui->KilledEnemies), "0/6");
    w.Seconds(3);
    EXPECT_EQ(w.ui->time, 27);  // the old countdown has stopped

    w.controller->levelType = LevelType::hold_out;
    w.ui->time = 20;
    // ResetRoutines picks the display by levelType, so the kind and its value are both set before
    // the call. For hold_out it starts a new countdown from time.
    w.ui->ResetRoutines();
    EXPECT_EQ(Time(), "0:20");
    w.Seconds(1.5);
    EXPECT_EQ(Time(), "0:19");
}

TEST_F(GameUITest, BatteryStepRunsOnlyWhileTheLevelIsPlayed) {
    Start("neighborhood", 0, 0);
    Lamp& lamp = *w.lamp;
    lamp.MaxCapacity = 100;
    lamp.ItsOff = false;
    lamp.IsBroken = false;
    lamp.DischargingeSpeed = 10;
    struct Case {
        bool gameOver, completed, drains;
    };
    // The three cases are normal play, then each stopping flag alone, so either one has to be
    // enough to halt the drain.
    for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        lamp.Capacity = 50;
        w.ui->GameOver = c.gameOver;
        w.ui->Completed = c.completed;
        w.Seconds(1);
        // At a speed of 10, one second takes 50 to about 40. The tolerance allows for the drain
        // being spread over frames.
        if (c.drains)
            EXPECT_NEAR(lamp.Capacity, 40, 0.5f);
        else
            EXPECT_FLOAT_EQ(lamp.Capacity, 50);
        Image* bar = w.ui->Charge.get();
        ASSERT_NE(bar, nullptr);
        // The bar must be refreshed even when the drain is stopped: the first case leaves it near
        // 0.4, and the second sets the capacity back to 50 and expects 0.5.
        EXPECT_NEAR(bar->fillAmount(), lamp.Capacity / 100, 1e-6f);
    }
}

TEST_F(GameUITest, PauseAndUpgradeOfferStopTheGame) {
    Start("neighborhood", 0, 0);
    w.ui->OpenPause();
    EXPECT_EQ(w.engine.time().timeScale(), 0);
    EXPECT_TRUE(w.Shown(w.ui->PauseWindow));
    w.ui->ClosePause();
    EXPECT_EQ(w.engine.time().timeScale(), 1);
    EXPECT_FALSE(w.Shown(w.ui->PauseWindow));

    // One point below the price must leave both the window and the time scale alone, and exactly
    // the price must be enough.
    CurrencyManager::SetPoints(49);  // the cheapest upgrade costs 50
    w.ui->OpenUpgradeIfPoints();
    EXPECT_EQ(w.engine.time().timeScale(), 1);
    EXPECT_FALSE(w.Shown(w.ui->UpgradesSrtartLevel));
    CurrencyManager::SetPoints(50);
    w.ui->OpenUpgradeIfPoints();
    EXPECT_EQ(w.engine.time().timeScale(), 0);
    EXPECT_TRUE(w.Shown(w.ui->UpgradesSrtartLevel));
    w.ui->CloseUpgradesSrtartLevel();
    EXPECT_EQ(w.engine.time().timeScale(), 1);
    EXPECT_FALSE(w.Shown(w.ui->UpgradesSrtartLevel));
}

TEST_F(GameUITest, AbilityWindowGetsTheDrawnOfferUnderTheHud) {
    Start("neighborhood", 0, 0);
    // The offer is set before the window opens, since opening hands it over. The -1 entry has to
    // arrive unchanged, not be dropped.
    w.spawner->abilityItemsGenerated = {2, 5, -1};
    w.ui->OpenAbilityWindow();
    EXPECT_EQ(w.engine.time().timeScale(), 0);
    SelectAbilityWindow* window = w.ui->gameObject().GetComponentInChildren<SelectAbilityWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->transform().parent(), &w.ui->transform());
    // Scale and position are relative to the HUD the window is parented to, so they must be
    // exactly one and zero for it to sit correctly at any canvas scale.
    EXPECT_EQ(window->transform().localScale(), Vector3::One());
    EXPECT_EQ(window->transform().localPosition(), Vector3{});
    EXPECT_EQ(window->abilityGenerated, (std::vector<int>{2, 5, -1}));
    EXPECT_EQ(window->ParentRect.get(), w.ui->GetComponent<RectTransform>());
}

TEST_F(GameUITest, RateMeIsReachedByNameWhenTheSceneHasOne) {
    Start("neighborhood", 0, 0);
    w.ui->StartRateMe();  // none in the scene: nothing happens
    // The object's name is what StartRateMe looks for, so it must be exactly RateMe.
    auto* rate = w.Object("RateMe")->AddComponent<RateMeWindow>();
    w.ui->StartRateMe();
    EXPECT_TRUE(w.engine.IsRoutineRunning(rate->RateProces));
    // The handle is copied before stopping, so the last check does not depend on what StopRateMe
    // leaves in the field. The second stop must do nothing.
    const RoutineHandle flow = rate->RateProces;
    w.ui->StopRateMe();
    w.ui->StopRateMe();
    EXPECT_FALSE(w.engine.IsRoutineRunning(flow));
}

TEST_F(GameUITest, BrokenButtonAndSoundEvents) {
    Start("neighborhood", 0, 0);
    w.ui->OpenBrokenButton();
    EXPECT_TRUE(w.Shown(w.ui->BrokenButton));
    w.ui->CloseBrokenButton();
    EXPECT_FALSE(w.Shown(w.ui->BrokenButton));
    w.ui->PlayWaveComplete();
    w.ui->PlayLevelComplete();
    // The event names are matched as text, so the spelling here has to equal the one that is
    // fired. A count of one also rules out a double sound.
    EXPECT_EQ(w.engine.Service<AudioManager>().CountFired("WaweComplete"), 1);
    EXPECT_EQ(w.engine.Service<AudioManager>().CountFired("LevelComplete"), 1);
}

}  // namespace
}  // namespace nb
