// The end of a level: story progress, banking the run, the defeat and tutorial results, the next level.
#include <gtest/gtest.h>

#include <climits>

#include "platform/analytics.h"
#include "platform/audio.h"
#include "player/powerups.h"
#include "support/hud_world.h"

namespace nb {
namespace {

// Each test owns one HudWorld. The balance lives in two places, CurrencyManager and the stored
// Points setting, and the tests check both because banking has to keep them equal. Points earned
// in a level belong to the controller's run until a result banks them.
class ResultsTest : public ::testing::Test {
protected:
    // Boots with `points` in the bank and loads world `world` level `level` from `scene`.
    void Start(const char* scene, int worldId, int level, int points = 40, bool tutorialDone = true) {
        // The balance is stored before Boot, which loads it into CurrencyManager. Written later,
        // it would leave the two out of step.
        w.settings().SetInt("Points", points);
        w.Boot();
        CharacterManager::CombatTutorialCompleted = tutorialDone;
        w.LoadLevel(scene, worldId, level);
    }
    // Looks for an exact name among all events recorded since the world was made, so it tells that
    // an event was sent, not how often or when.
    bool Reported(std::string_view event) {
        for (const AnalyticsEvent& e : w.engine.analytics().events())
            if (e.name == event) return true;
        return false;
    }
    bool Fired(std::string_view name) { return w.engine.Service<AudioManager>().CountFired(name) > 0; }

    test::HudWorld w;
};

TEST_F(ResultsTest, InsideAWorldThePointsWaitForItsLastLevel) {
    Start("neighborhood", 0, 1);
    w.controller->AddPoints(25);
    w.ui->ShowResultCompleted();

    EXPECT_TRUE(w.ui->Completed);
    // Level 1 is not the last of the world's three, so the 25 points stay with the run and the
    // bank keeps its 40.
    EXPECT_EQ(CurrencyManager::Points(), 40);
    EXPECT_EQ(w.settings().GetInt("Points", -1), 40);  // stored, unchanged
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsLevel), "+25");
    // Progress counts finished levels, so it is the level's index plus one: level 1 stores 2.
    EXPECT_EQ(w.settings().GetInt("World_0"), 2);
    EXPECT_EQ(CharacterManager::WorldsProgress[0], 2);
    // The next level is selected and its point given to the level controller.
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[0]);
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 2);
    EXPECT_EQ(w.controller->CurrentPoint, 2);
    EXPECT_EQ(w.controller->LevelId, 2);

    // The world's last level banks everything the run earned across its levels.
    w.controller->AddPoints(35);  // 60 in all
    // Level 2 is selected by now, so the same HUD finishes the world's last level. The carried 25
    // and the new 35 are banked together: 40 + 60 = 100.
    w.ui->ShowResultCompleted();
    EXPECT_EQ(CurrencyManager::Points(), 100);
    EXPECT_EQ(w.settings().GetInt("Points"), 100);
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsLevel), "+60");
    EXPECT_EQ(w.settings().GetInt("World_0"), 3);
    EXPECT_EQ(CharacterManager::MaxWorldCompleted, 1);
    EXPECT_EQ(w.settings().GetInt("MaxWorldCompleted"), 1);
    // Winning world 0 already moves the stored menu selection to world 1, although the loader
    // still holds the level just finished.
    EXPECT_EQ(w.settings().GetString("CurentSelectedWorld"), "forest");
    EXPECT_EQ(w.settings().GetInt("CurentSelectedWorldId"), 1);
    EXPECT_TRUE(w.log().Has(LogLevel::Info, "World_0=3"));
    EXPECT_TRUE(w.Shown(&w.ui->PowerReward->gameObject()));
    EXPECT_FALSE(w.Shown(w.player->RadarObj));
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 2);  // no next level until the player asks for it
}

TEST_F(ResultsTest, TheLastWorldOffersItselfAgainAndNextLevelWrapsToTheFirst) {
    Start("forest", 1, 2);
    w.ui->ShowResultCompleted();
    // World 1 is the last one, so there is no world 2 to select and the stored choice stays where
    // it is. The default of -1 below tells a stored id from a missing key.
    EXPECT_EQ(w.settings().GetString("CurentSelectedWorld"), "forest");
    EXPECT_EQ(w.settings().GetInt("CurentSelectedWorldId", -1), 1);

    // The selection changes within the call, going from world 1 level 2 to world 0 level 0. The
    // scenes follow only over the next frames, which is why they are checked after the wait.
    w.ui->NextLevel();
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[0]);
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 0);
    // Another scene: the loader swaps the world scenes.
    w.Frames(10);
    EXPECT_EQ(w.loader->SceneName, "neighborhood");
    EXPECT_NE(w.engine.GetSceneByName("neighborhood"), nullptr);
    EXPECT_EQ(w.engine.GetSceneByName("forest"), nullptr);
}

TEST_F(ResultsTest, SelectedLevelIsACopyOfTheContent) {
    Start("neighborhood", 0, 0);
    w.ui->NextLevel();
    ASSERT_EQ(w.loader->SelectedLevel->LevelId, 1);
    // Writing to the selected level must not reach the loaded content. If it did, every later load
    // of that level would get the changed goal instead of 6.
    w.loader->SelectedLevel->GoalValue = 999;
    EXPECT_EQ(w.loader->Levels()->Worlds[0].Levels[1].GoalValue, 6);
}

// The value goes up by one when the world's index is at least the stored value; it is not set to
// the index plus one. World 1 from 0 therefore gives 1, not 2, while world 0 from 1 stays at 1.
TEST(ResultsProgress, MaxWorldCompletedRisesOnlyForAWorldAtOrBeyondIt) {
    struct Case {
        int world;
        int before;
        int after;
    };
    const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {1, 1, 2}, {1, 0, 1}, {1, 3, 3}};
    for (const Case& c : cases) {
        // Each case needs its own world, because the starting value is read from the store at
        // boot.
        test::HudWorld w;
        w.settings().SetInt("MaxWorldCompleted", c.before);
        w.Boot();
        CharacterManager::CombatTutorialCompleted = true;
        // Level 2 is the last level in both worlds, and only a world's last level can raise this
        // value.
        w.LoadLevel(c.world == 0 ? "neighborhood" : "forest", c.world, 2);
        w.ui->ShowResultCompleted();
        EXPECT_EQ(CharacterManager::MaxWorldCompleted, c.after)
            << "world " << c.world << " from " << c.before;
        EXPECT_EQ(w.settings().GetInt("MaxWorldCompleted"), c.after)
            << "world " << c.world << " from " << c.before;
    }
}

TEST_F(ResultsTest, ReplayingAnEarlierLevelKeepsTheBestProgress) {
    // Finishing level 2 would store 3. The higher of the two values is kept, so the 5 stands both
    // in the store and in WorldsProgress.
    w.settings().SetInt("World_0", 5);
    Start("neighborhood", 0, 2);
    w.ui->ShowResultCompleted();
    EXPECT_EQ(w.settings().GetInt("World_0"), 5);
    EXPECT_EQ(CharacterManager::WorldsProgress[0], 5);
}

TEST_F(ResultsTest, ProgressBeforeTheCombatTutorialIsNotRecorded) {
    Start("neighborhood", 0, 2, 40, /*tutorialDone=*/false);
    w.controller->AddPoints(10);
    w.ui->ShowResultCompleted();
    // HasKey is used rather than a value of 0, to show that nothing was written at all. The points
    // are banked regardless of the tutorial: 40 + 10 = 50.
    EXPECT_FALSE(w.settings().HasKey("World_0"));
    EXPECT_EQ(CharacterManager::WorldsProgress[0], 0);
    EXPECT_FALSE(w.settings().HasKey("MaxWorldCompleted"));
    EXPECT_EQ(CharacterManager::MaxWorldCompleted, 0);
    EXPECT_EQ(CurrencyManager::Points(), 50);
}

TEST_F(ResultsTest, DefeatInAStoryLevelBanksAndReports) {
    Start("neighborhood", 0, 2);
    // The flag is set so that the defeat has something to clear. Reading it back with a default of
    // -1 separates a stored 0 from a missing key.
    w.settings().SetInt("SaveGame", 1);
    w.controller->AddPoints(25);
    w.spawner->CurentWave = 1;
    w.ui->ShowResult();

    EXPECT_TRUE(w.ui->GameOver);
    EXPECT_TRUE(w.Shown(w.ui->DefeatPanel));
    // The three numbers are level, world and wave, each one-based and two digits wide: level 2
    // gives 03, world 0 gives 01 and wave 1 gives 02.
    EXPECT_TRUE(Reported("Loc_dead_03_01_02"));
    EXPECT_TRUE(w.log().Has(LogLevel::Info, "Loc_dead_03_01_02"));
    EXPECT_TRUE(
        w.log().Has(LogLevel::Info, "_gameLevels.Worlds.Count = 2 | sceneLoader.SelectedWorld.WorldId =1"));
    EXPECT_EQ(CurrencyManager::Points(), 65);
    EXPECT_EQ(w.settings().GetInt("Points"), 65);
    EXPECT_EQ(w.settings().GetInt("SaveGame", -1), 0);
    // This text has a space after the plus sign, unlike PointsLevel, which reads +25 without one.
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsSurvival), "+ 25");
    EXPECT_FALSE(w.Shown(w.ui->UpgradesSurvival));
    EXPECT_FALSE(w.Shown(w.ui->RestartSurvival));
    EXPECT_TRUE(w.Shown(w.ui->RetryLevel));
    EXPECT_TRUE(Fired("LevelFail"));
}

// Retry plays the lost level again from its start: the world's scene afresh, at that level, a new run
// beside the banked one.
TEST_F(ResultsTest, RetryAfterAStoryDefeatStartsTheSameLevelAfresh) {
    Start("neighborhood", 0, 2);
    w.controller->AddPoints(25);
    // The old HUD is held separately because a new one takes its place once the level is started
    // again.
    GameUI* lost = w.ui;
    lost->ShowResult();
    ASSERT_TRUE(w.Shown(lost->RetryLevel));
    // Time is stopped by hand so that the later check proves Retry sets it running again.
    w.engine.time().SetTimeScale(0);

    lost->Retry();
    const Ref<GameUI> lostRef = lost;  // reads as none once the lost level's scene is gone
    GameUI* fresh = nullptr;
    // The restart takes a number of frames that is not fixed, so the loop polls and gives up after
    // 600.
    for (int i = 0; i < 600 && !fresh; ++i) {
        w.Frame();
        GameUI* ui = w.engine.FindObjectOfType<GameUI>();
        // The new HUD counts only once the old one is gone, as the search could otherwise return
        // the lost level's. Its visible Content means that Initialize has run too.
        if (!lostRef && ui && w.Shown(ui->Content)) fresh = ui;
    }
    // On failure the whole log is printed, since a restart that never finishes leaves no other
    // trace of where it stopped.
    ASSERT_NE(fresh, nullptr) << "the level was not started again\n"
                              << [&] {
                                     std::string all;
                                     for (const auto& e : w.engine.log().entries()) all += e.text + "\n";
                                     return all;
                                 }();
    EXPECT_EQ(w.engine.time().timeScale(), 1);
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->Worlds[0]);
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 2);
    EXPECT_FALSE(fresh->GameOver);
    EXPECT_FALSE(w.Shown(fresh->DefeatPanel));
    EXPECT_EQ(test::HudWorld::Str(fresh->LevelNumber), "3/3");
    // The new run starts at zero although the old one was banked. The balance of 40 + 25 shows
    // that the restart did not bank those points a second time.
    EXPECT_EQ(fresh->levelController->PointsInLevel(), 0);
    EXPECT_EQ(CurrencyManager::Points(), 65);  // the lost run stays banked, once
}

TEST_F(ResultsTest, DefeatDuringTheTutorialBanksNothing) {
    Start("neighborhood", 0, 0, 40, /*tutorialDone=*/false);
    w.settings().SetInt("SaveGame", 1);
    w.controller->AddPoints(25);
    w.ui->ShowResult();
    EXPECT_TRUE(w.ui->GameOver);
    // A search with rfind from position 0 matches only at the start, so this rejects every event
    // whose name begins with Loc_dead, whatever numbers follow.
    for (const AnalyticsEvent& e : w.engine.analytics().events()) EXPECT_NE(e.name.rfind("Loc_dead", 0), 0u);
    EXPECT_EQ(CurrencyManager::Points(), 40);
    // The SaveGame flag survives a tutorial defeat, in contrast to a story defeat, which sets it
    // to 0. The points text and the sound are the same in both.
    EXPECT_EQ(w.settings().GetInt("SaveGame"), 1);
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsSurvival), "+ 25");
    EXPECT_TRUE(Fired("LevelFail"));
}

TEST_F(ResultsTest, DefeatInSurvivalBanksKeepsTheRecordAndOffersARestart) {
    Start("Old Gas Station", 0, -1);
    w.controller->AddPoints(30);
    w.spawner->CurentWave = 4;
    w.ui->ShowResult();
    EXPECT_TRUE(w.Shown(w.ui->UpgradesSurvival));
    EXPECT_TRUE(w.Shown(w.ui->RestartSurvival));
    EXPECT_FALSE(w.Shown(w.ui->RetryLevel));  // survival restarts itself
    EXPECT_TRUE(w.ui->PointsSurvival->gameObject().activeSelf());
    EXPECT_EQ(CurrencyManager::Points(), 70);
    EXPECT_EQ(w.settings().GetInt("Points"), 70);
    // Survival reports under its own name with the one-based wave alone, so wave 4 gives 05. No
    // story event may be logged beside it.
    EXPECT_TRUE(Reported("Survival_dead_05"));
    EXPECT_FALSE(w.log().Count(LogLevel::Info, "Loc_dead_") > 0);
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsSurvival), "+ 30");
}

TEST_F(ResultsTest, TutorialLevelsBankOnlyAtTheirEnd) {
    w.settings().SetInt("Points", 5);
    w.Boot();
    w.LoadTutorial(0);
    w.controller->AddPoints(20);
    w.ui->ShowResultTutorial();
    EXPECT_TRUE(w.ui->Completed);
    // The first of the two tutorial levels banks nothing. Its 20 points stay with the run while
    // the selection moves on to level 1 of the tutorial world.
    EXPECT_EQ(CurrencyManager::Points(), 5);
    EXPECT_EQ(w.settings().GetInt("Points"), 5);
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsLevel), "+20");
    EXPECT_EQ(w.loader->SelectedLevel->LevelId, 1);
    EXPECT_EQ(w.loader->SelectedWorld, &w.loader->Levels()->TutorialWorld);
    EXPECT_FALSE(CharacterManager::TutorLevelCompleted);

    w.controller->AddPoints(15);  // 35 in all
    // The second level ends the tutorial, so the whole run is banked on top of the stored 5: 5 +
    // 35 = 40. Only now is TutorLevelCompleted set, in memory and in the store.
    w.ui->ShowResultTutorial();
    EXPECT_EQ(CurrencyManager::Points(), 40);
    EXPECT_EQ(w.settings().GetInt("Points"), 40);
    EXPECT_TRUE(CharacterManager::TutorLevelCompleted);
    EXPECT_EQ(w.settings().GetInt("TutorLevelCompleted"), 1);
    EXPECT_TRUE(w.Shown(w.ui->CompletedWorldPanel));
    EXPECT_FALSE(w.Shown(w.player->RadarObj));
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsLevel), "+35");
}

TEST_F(ResultsTest, MainMenuGivesUpTheRunAndTheSnapshot) {
    Start("neighborhood", 0, 1, 10);
    const char* reason = nullptr;
    // The hook records that the menu was asked for. It captures a local by reference, so it is
    // valid only while this test runs.
    w.loader->onMainMenuRequested = [&](const char* r) { reason = r; };
    w.settings().SetInt("SaveGame", 1);
    w.controller->AddPoints(30);
    // Pausing first stops time, so the test also shows that MainMenu releases it. The 30 points of
    // the run are lost and the balance stays at 10.
    w.ui->OpenPause();
    ASSERT_EQ(w.engine.time().timeScale(), 0);

    w.ui->MainMenu();
    EXPECT_EQ(w.engine.time().timeScale(), 1);
    EXPECT_EQ(w.settings().GetInt("SaveGame", -1), 0);
    EXPECT_EQ(CurrencyManager::Points(), 10);
    EXPECT_EQ(w.settings().GetInt("Points"), 10);
    EXPECT_NE(reason, nullptr);
}

// A balance near the int limit (a long-kept store, a hand edit) must stay at the limit when a run is
// banked, on every path that banks, instead of wrapping to a negative balance.
TEST(ResultsBanking, ABalanceNearTheLimitSaturatesInsteadOfWrapping) {
    enum class Level { StoryLast, Survival, TutorialLast };
    struct Case {
        const char* name;
        Level level;
        int bank, run, expected;
        // The result method is part of the case, so one loop can drive all three methods that bank
        // a run.
        void (GameUI::*result)();
    };
    // Each sum falls outside the int range: INT_MAX - 10 plus 100 would overshoot by 90, and
    // 2147483000 has room for only 647 more. The last case checks the lower end, where INT_MIN + 5
    // minus 10 must stop at INT_MIN.
    const Case cases[] = {
        {"story defeat", Level::StoryLast, INT_MAX - 10, 100, INT_MAX, &GameUI::ShowResult},
        {"world won", Level::StoryLast, INT_MAX - 1, INT_MAX, INT_MAX, &GameUI::ShowResultCompleted},
        {"survival defeat", Level::Survival, INT_MAX, 1, INT_MAX, &GameUI::ShowResult},
        {"tutorial done", Level::TutorialLast, 2147483000, 1000, INT_MAX, &GameUI::ShowResultTutorial},
        {"negative run", Level::StoryLast, INT_MIN + 5, -10, INT_MIN, &GameUI::ShowResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HudWorld w;
        w.settings().SetInt("Points", c.bank);
        w.Boot();
        CharacterManager::CombatTutorialCompleted = true;
        // Story and tutorial cases load the last level of their world, because an earlier one
        // would leave the bank untouched on completion.
        if (c.level == Level::Survival)
            w.LoadLevel("Old Gas Station", 0, -1);
        else if (c.level == Level::TutorialLast)
            w.LoadTutorial(1);
        else
            w.LoadLevel("neighborhood", 0, 2);
        w.controller->AddPoints(c.run);
        (w.ui->*c.result)();
        EXPECT_EQ(CurrencyManager::Points(), c.expected);
        EXPECT_EQ(w.settings().GetInt("Points"), c.expected);
    }
}

TEST_F(ResultsTest, RateRewardAddsTheRunsPoints) {
    Start("neighborhood", 0, 2);
    w.controller->AddPoints(25);
    // The reward is added to the run's 25 points for display: 25 + 50 reads +75. No result has
    // been shown before this call.
    w.ui->SetRateRewardPoints(50);
    EXPECT_EQ(test::HudWorld::Str(w.ui->PointsLevel), "+75");
}

}  // namespace
}  // namespace nb
