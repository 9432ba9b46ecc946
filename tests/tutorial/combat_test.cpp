// The combat lesson's step machine: resuming saved progress, the steps' actions, the conditions it watches
// every frame (the scripted fight, the tenth kill, the arrows, the battery lesson, the next level, the
// result panel and the first upgrade), and the warning panel after a rescue.
#include <gtest/gtest.h>

#include "support/rows.h"
#include "tutorial_fixture.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// These tests build the combat lesson at a chosen saved progress and check which panel shows,
// whether the game is paused and whether the spawner may spawn. Most tests move the lesson to a
// step, then force the condition it waits for by writing kill counts, lamp charge or the result
// panel's state, and run a known stretch of simulated time. Stored settings and the static
// managers carry results too, so a value that resuming reads is set before the build. Timed waits
// are checked just before and just after their limit.
class CombatTest : public TutorialFixture {};

// --- resuming saved progress

struct ResumeRow {
    const char* label;
    int progress;
    bool levelWon;  // the last tutorial level was already won
    // This index can differ from the progress: a won last level resumes at progress 7 but shows
    // panel 8.
    int panel;
    bool paused;
    int points;
    int batteryTutor;
    // True when both scripted enemies exist after resuming; a false row already passes when one of
    // the two is gone.
    bool scriptedEnemiesStay;
};

class ResumeTest : public TutorialFixture, public ::testing::WithParamInterface<ResumeRow> {};

TEST_P(ResumeTest, ReopensTheSavedStepsPanelAfterASecond) {
    const ResumeRow& row = GetParam();
    // Stored before the build so that the lesson finds it when it resumes.
    if (row.levelWon) engine.settings().SetInt("TutorLevelCompleted", 1);
    BuildTutorial(row.progress, /*scripted*/ true);
    world.Seconds(1.1);
    EXPECT_TRUE(Shown(row.panel));
    EXPECT_EQ(Paused(), row.paused);
    EXPECT_EQ(controller->PointsInLevel(), row.points);
    EXPECT_EQ(lesson->BatteryTutor, row.batteryTutor);
    EXPECT_EQ(lesson->Step, row.progress);
    EXPECT_EQ(static_cast<bool>(lesson->Enemy1) && static_cast<bool>(lesson->Enemy2), row.scriptedEnemiesStay);
    EXPECT_FALSE(spawner->EnableSpawner) << "the lesson switches spawning on itself";
}

// ThirdLevel and LastLevelWon share progress 7 and differ only in the won flag, which changes the
// panel from 7 to 8, the points from 40 to 120 and leaves the game running after 1.1 s.
INSTANTIATE_TEST_SUITE_P(
    SavedSteps, ResumeTest,
    ::testing::Values(ResumeRow{"FirstStart", 0, false, 0, true, 0, 0, true},
                      ResumeRow{"SecondLevel", 4, false, 4, false, 20, 0, false},
                      ResumeRow{"ThirdLevel", 7, false, 7, true, 40, 3, false},
                      ResumeRow{"LastLevelWon", 7, true, 8, false, 120, 0, false}),
    test::RowName());

TEST_F(CombatTest, AWonTutorialResumesOnItsResultPanel) {
    engine.settings().SetInt("TutorLevelCompleted", 1);
    BuildTutorial(7);
    world.Seconds(1.1);
    EXPECT_TRUE(resultPanel->activeSelf());
    EXPECT_EQ(ui->PointsLevel->text, "+120");
    EXPECT_FALSE(spawner->gameObject().activeSelf());
    // The second wait matters for the pause: the LastLevelWon row still finds the game running
    // after the first 1.1 s, and here it has stopped by 2.2 s.
    world.Seconds(1.1);
    EXPECT_FALSE(Shown(7)) << "the won level's own panel is not shown again";
    EXPECT_TRUE(Paused());
}

// --- the steps' actions

struct StepRow {
    const char* label;
    int step;
    bool resumes;
    // The spawner starts switched off, so false means the step left it off, not that the step
    // stopped it.
    bool spawning;
    bool arrowsHidden;
    bool completes;
};

class StepActionTest : public TutorialFixture, public ::testing::WithParamInterface<StepRow> {};

TEST_P(StepActionTest, EachStepDoesItsOwnPart) {
    const StepRow& row = GetParam();
    BuildTutorial(0);
    // Panel 3, the arrows, the stopped clock and the idle spawner are set by hand so that each
    // effect of a step shows up as a change from a known state.
    panels[3]->SetActive(true);
    arrows->SetActive(true);
    engine.time().SetTimeScale(0);
    spawner->EnableSpawner = false;

    // No frame runs between this call and the checks, so they see the step's own action without
    // the conditions watched every frame.
    lesson->SetTutorialStep(row.step, false, false);
    EXPECT_EQ(engine.time().timeScale(), row.resumes ? 1 : 0);
    EXPECT_EQ(spawner->EnableSpawner, row.spawning);
    EXPECT_EQ(!arrows->activeSelf(), row.arrowsHidden);
    EXPECT_EQ(CharacterManager::CombatTutorialCompleted, row.completes);
    EXPECT_EQ(engine.settings().GetInt("CombatTutorial"), row.completes ? 1 : 0);
    EXPECT_EQ(ShownPanels(), row.step == 1 ? std::vector<int>{1} : std::vector<int>{}) << "the others are hidden";
    EXPECT_EQ(lesson->Step, row.step);
}

// Steps 4 and 8 have no row here; the saving and arrows tests enter step 4, and TopUpTest enters
// step 8.
INSTANTIATE_TEST_SUITE_P(Steps, StepActionTest,
                         ::testing::Values(StepRow{"ShowsPanel1", 1, true, false, false, false},
                                           StepRow{"WaitsForTheFight", 2, false, false, false, false},
                                           StepRow{"Resumes", 3, true, false, false, false},
                                           StepRow{"StartsTheArrowsLevel", 5, true, true, true, false},
                                           StepRow{"SpawnsAfterTheBattery", 6, true, true, false, false},
                                           StepRow{"SpawnsTheLastLevel", 7, true, true, false, false},
                                           StepRow{"WaitsForTheUpgrade", 9, false, false, false, false},
                                           StepRow{"CompletesTheTutorial", 10, false, false, false, true},
                                           StepRow{"Closes", 11, true, false, false, false}),
                         test::RowName());

TEST_F(CombatTest, KeepingPanelsAndSavingProgressFollowTheHighlightsFlags) {
    BuildTutorial(0);
    panels[2]->SetActive(true);
    // With noOff set, the open panel 2 survives the step, whereas the rows above call with false
    // and find panel 3 closed.
    lesson->SetTutorialStep(4, /*noOff*/ true, /*save*/ true);
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(CharacterManager::CombatTutorial, 4);
    EXPECT_EQ(engine.settings().GetInt("CombatTutorialProgress"), 4);

    lesson->SetTutorialStep(3, false, false);
    EXPECT_EQ(lesson->Step, 4) << "the highest step reached never goes down";
    EXPECT_EQ(engine.settings().GetInt("CombatTutorialProgress"), 4) << "a step without save stores nothing";
}

// --- the first fight

TEST_F(CombatTest, TheWaveStartsOnlyWhenBothScriptedEnemiesAreGone) {
    BuildTutorial(0, /*scripted*/ true);
    Enter(2);
    // Removing one enemy must change nothing, which tells a check for both from a check for
    // either.
    engine.Destroy(&lesson->Enemy1->gameObject());
    world.Frames(2);
    EXPECT_FALSE(spawner->EnableSpawner);
    EXPECT_FALSE(Shown(2));

    engine.Destroy(&lesson->Enemy2->gameObject());
    world.Frames(2);
    EXPECT_TRUE(spawner->EnableSpawner);
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(Paused());
}

struct BatteryRow {
    const char* label;
    int step;
    bool keptFull;
};

class KeptFullTest : public TutorialFixture, public ::testing::WithParamInterface<BatteryRow> {};

// Step 3 is kept full too: the lamp switch is locked until the battery lesson, so a lamp that ran dry in
// the first wave could not be lit again.
TEST_P(KeptFullTest, TheBatteryRunsDownOnlyFromTheBatteryLessonOn) {
    BuildTutorial(0);
    // The step is written directly, so no step action runs and the single frame below is what
    // decides the charge. From 50 of 100 it either jumps to 100 or stays short of it.
    lesson->Step = GetParam().step;
    lamp->MaxCapacity = 100;
    lamp->Capacity = 50;
    world.Frame();
    EXPECT_EQ(lamp->Capacity == 100, GetParam().keptFull);
}

// Steps 4 and 5 sit on either side of the change, so moving the limit by one step fails a row.
INSTANTIATE_TEST_SUITE_P(Steps, KeptFullTest,
                         ::testing::Values(BatteryRow{"Step0", 0, true}, BatteryRow{"Step2", 2, true},
                                           BatteryRow{"FirstWave", 3, true}, BatteryRow{"Step4", 4, true},
                                           BatteryRow{"Step5", 5, false}, BatteryRow{"Step7", 7, false}),
                         test::RowName());

// --- the tenth kill

TEST_F(CombatTest, TheTenthKillOpensPanel3OnceAfterOneAndAHalfSeconds) {
    BuildTutorial(0);
    Enter(3);
    Kills(9);
    world.Frame();
    EXPECT_FALSE(lesson->Step4Tutor);
    Kills(1);
    world.Frame();
    EXPECT_TRUE(lesson->Step4Tutor) << "the routine starts on the frame of the tenth kill";
    // 1.4 s and then 1.6 s in total bracket the 1.5 s delay.
    world.Seconds(1.4);
    EXPECT_FALSE(Shown(3));
    world.Seconds(0.2);
    EXPECT_TRUE(Shown(3));
    EXPECT_TRUE(Paused());

    // Later kills start nothing again: closing the panel leaves it closed.
    Enter(4);
    EXPECT_FALSE(Shown(3));
    engine.time().SetTimeScale(1);
    // SetTutorialStep does not lower the step, so it is put back by hand. The eleventh kill then
    // arrives at the same step as the tenth, and the 2 s wait outlasts the 1.5 s delay.
    lesson->Step = 3;
    Kills(1);
    world.Seconds(2);
    EXPECT_FALSE(Shown(3));
}

TEST_F(CombatTest, TwoKillsOnOneFramePastTheTenthStillOpenPanel3) {
    BuildTutorial(0);
    Enter(3);
    Kills(9);
    world.Frame();
    // The count goes from 9 to 11 between two frames, so a condition that tests for exactly ten
    // would miss it.
    Kills(2);  // two enemies burnt out in the same beam
    world.Seconds(1.6);
    EXPECT_TRUE(Shown(3));
}

// --- the arrows level

TEST_F(CombatTest, Step4ShowsPanel4AndTheArrowsOnceTheNewLevelHasNoKills) {
    BuildTutorial(0);
    // The ten kills stand for the finished level; while the count is above zero, step 4 holds its
    // panel back.
    Kills(10);
    Enter(4);
    EXPECT_FALSE(Shown(4)) << "still the first level's kills";
    spawner->SpawnKill = 0;  // the next level starts
    world.Frame();
    EXPECT_TRUE(Shown(4));
    EXPECT_TRUE(arrows->activeSelf());
    EXPECT_FALSE(Paused());
    Enter(5);
    EXPECT_FALSE(arrows->activeSelf());
    EXPECT_FALSE(Shown(4));
}

// --- the battery lesson

TEST_F(CombatTest, AnEmptyLampAtStep5ParalyzesStopsSpawningFillsTheBarThenUnlocksTheSwitch) {
    BuildTutorial(4);
    Enter(5);
    Enemie* walker = MakeEnemy({0, 0, 5});
    world.Frame();
    EXPECT_TRUE(lampButton->Lock);
    EXPECT_TRUE(spawner->EnableSpawner);

    lamp->MaxCapacity = 100;
    // A charge of 3 out of 100 with the lamp off is enough to count as empty; the lesson does not
    // wait for zero.
    lamp->Capacity = 3;
    lamp->ItsOff = true;
    world.Frame();
    EXPECT_TRUE(Shown(5));
    EXPECT_EQ(lesson->BatteryTutor, 1);
    EXPECT_FALSE(spawner->EnableSpawner);
    ASSERT_TRUE(walker->_model);
    EXPECT_EQ(walker->_model->GetComponent<StateRecorder>()->entered.back(), "Idle_b") << "paralyzed";

    world.Seconds(4.9);
    EXPECT_TRUE(lampButton->Lock);
    EXPECT_FALSE(Paused());
    // The bar fills over 5 s: after 4.9 s it stands at 245/250 = 0.98, and the next 0.2 s carries
    // it past the end.
    EXPECT_NEAR(timeFill->fillAmount(), 245.0 / 250.0, 0.02);
    world.Seconds(0.2);
    EXPECT_FALSE(lampButton->Lock);
    EXPECT_FLOAT_EQ(timeFill->fillAmount(), 1.0f);
    EXPECT_FALSE(Shown(5));
    EXPECT_TRUE(Shown(6));
    EXPECT_TRUE(Paused());
    EXPECT_EQ(lesson->BatteryTutor, 3);
}

// The lamp is not drained here, so the spawn count alone stops the spawner: 18 lets it run, 19
// switches it off.
TEST_F(CombatTest, NineteenSpawnsWaitForTheBatteryLesson) {
    BuildTutorial(4);
    Enter(5);
    spawner->Spawn = 18;
    world.Frame();
    EXPECT_TRUE(spawner->EnableSpawner);
    spawner->Spawn = 19;
    world.Frame();
    EXPECT_FALSE(spawner->EnableSpawner);
}

// --- the next level after the battery lesson

TEST_F(CombatTest, Panel7WaitsForTheNextLevelEvenWithNoKillYet) {
    BuildTutorial(4);
    // Set to the value the battery lesson ends with, so step 6 can be tested without playing that
    // lesson.
    lesson->BatteryTutor = 3;
    Enter(6);
    world.Frames(3);
    EXPECT_FALSE(Shown(7)) << "no kill yet in this level is not the next level";

    Kills(1);
    // This frame lets the lesson see a kill before the count returns to zero. Without it the count
    // would read zero on every frame, as in the first half of the test.
    world.Frame();
    spawner->SpawnKill = 0;  // the last level starts
    world.Frame();
    EXPECT_TRUE(Shown(7));
    EXPECT_TRUE(Paused());

    Enter(7, true);
    EXPECT_EQ(engine.settings().GetInt("CombatTutorialProgress"), 7);
    world.Frames(3);
    EXPECT_FALSE(Shown(7)) << "shown once";
}

// --- the result panel and the first upgrade

TEST_F(CombatTest, TheResultPanelOpensPanel8After50Frames) {
    BuildTutorial(7);
    // Resuming at progress 7 opens its own panel after a second, so that is allowed to finish
    // before Enter(7) closes it.
    world.Seconds(1.1);
    Enter(7);
    resultPanel->SetActive(true);
    world.Frames(49);
    EXPECT_FALSE(Shown(8));
    world.Frames(2);
    EXPECT_TRUE(Shown(8));
    EXPECT_TRUE(Paused());
}

struct TopUpRow {
    const char* label;
    int capacityLevel;
    int points;
    int expected;
};

class TopUpTest : public TutorialFixture, public ::testing::WithParamInterface<TopUpRow> {};

// The points are raised to the next level's price but never lowered: 120 becomes 250, while 400
// stays 400. At capacity level 2 nothing is left to buy, so 30 stays 30.
TEST_P(TopUpTest, Step8PaysTheNextCapacityLevelWithoutStoringThePoints) {
    const TopUpRow& row = GetParam();
    BuildTutorial(7);
    UpgradesManager::CapacityLevel = row.capacityLevel;
    CurrencyManager::SetPoints(row.points);
    resultPanel->SetActive(true);
    Enter(8);
    EXPECT_EQ(CurrencyManager::Points(), row.expected);
    // The raised amount lives in memory only; a missing key shows the top-up was not written to
    // the settings.
    EXPECT_FALSE(engine.settings().HasKey("Points"));
    EXPECT_TRUE(Shown(9));
    EXPECT_TRUE(Paused());
}

INSTANTIATE_TEST_SUITE_P(Prices, TopUpTest,
                         ::testing::Values(TopUpRow{"FewerPoints", 0, 120, 250},
                                           TopUpRow{"MorePoints", 0, 400, 400},
                                           TopUpRow{"SecondLevel", 1, 300, 600},
                                           TopUpRow{"NoLevelLeft", 2, 30, 30}),
                         test::RowName());

TEST_F(CombatTest, AfterTheUpgradePanel10StaysUntilTheTutorialIsClosed) {
    BuildTutorial(7);
    resultPanel->SetActive(true);
    // 60 frames exceed the 50 that panel 8 waits for, so the result panel's rule is already active
    // when step 9 begins.
    world.Frames(60);
    Enter(9);
    EXPECT_TRUE(Shown(10));
    Enter(10);
    EXPECT_TRUE(Shown(10));
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(CharacterManager::CombatTutorialCompleted);
    EXPECT_EQ(engine.settings().GetInt("CombatTutorial"), 1);
    Enter(11);
    // The result panel is still open, so these frames also prove that no watched condition brings
    // a panel back after step 11.
    world.Frames(2);
    EXPECT_TRUE(ShownPanels().empty());
    EXPECT_FALSE(Paused());
}

// --- the rescue

TEST_F(CombatTest, AnEnemyReachingThePlayerOpensTheWarningAndItsTapCloses) {
    BuildTutorial(4);
    world.Seconds(1.1);
    auto* close = beCareful->AddComponent<TutorialEmpty>();
    // This flag makes a tap close the warning without the wait of an ordinary tap area, and
    // closing it sets time running again.
    close->BeCareful = true;
    close->ReportEvent = false;

    Ref<Enemie> biter = MakeEnemy({0, 0, 1});
    world.Frame();
    GameObject* volume = world.Object("PlayerVolume");
    volume->SetTag("Player");
    // The trigger is sent by hand, so the attack starts at a known moment instead of when the
    // enemy walks into the player.
    engine.SendTriggerEnter(biter->gameObject(), *volume->AddComponent<SphereCollider>());
    // The three delays add up to 3 s, so the checks at 2.9 s and 3.1 s fall on either side.
    world.Seconds(2.9);
    EXPECT_FALSE(beCareful->activeSelf());
    world.Seconds(0.2);
    EXPECT_TRUE(beCareful->activeSelf()) << "1 s of attack, 0.5 s of bite, 1.5 s of rescue";
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(ui->GameOver);

    world.Frames(2);
    close->PressThis();
    world.Frame();
    EXPECT_FALSE(beCareful->activeSelf());
    EXPECT_FALSE(Paused());
}

}  // namespace
}  // namespace nb::test
