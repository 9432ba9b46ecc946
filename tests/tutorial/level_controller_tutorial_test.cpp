// The tutorial's level controller against the story's: the kill-all power-up credits the same and feeds
// the combo, the music ignores the world, and each power-up is reported and logged.
#include <gtest/gtest.h>

#include "level/level_controller.h"
#include "player/player_level.h"
#include "player/powerups.h"
#include "support/rows.h"
#include "tutorial/level_controller_tutorial.h"
#include "tutorial_fixture.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Puts the tutorial's controller beside the story's in one level, sharing points, spawner and UI,
// so a difference in results comes from the controller called.
class TutorialControllerTest : public TutorialFixture {
public:
    LevelControllerTutorial* tutorial = nullptr;
    void BuildBoth(bool afterTutorial = false) {
        Build(afterTutorial);
        tutorial = world.Add<LevelControllerTutorial>("TutorialLevel");
        tutorial->Points = points;
        tutorial->FindLevelPoints();
        tutorial->spawner = spawner;
        tutorial->UI = ui;
        // The references are set before this frame, so the controller starts fully wired.
        world.Frame();
    }
};

struct KillAllRow {
    const char* label;
    bool tutorialController;
    int comboKills;
};

class KillAllTest : public TutorialControllerTest, public ::testing::WithParamInterface<KillAllRow> {};

TEST_P(KillAllTest, KillAllCreditsThreeEnemiesAndOnlyTheTutorialsFeedsTheCombo) {
    BuildBoth();
    std::vector<Ref<Enemie>> three;
    for (float x : {-2.0f, 0.0f, 2.0f}) three.emplace_back(MakeEnemy({x, 0, 4}));
    world.Frame();

    if (GetParam().tutorialController)
        tutorial->UseKillAll();
    else
        controller->UseKillAll();
    for (auto& e : three) EXPECT_TRUE(e && e->_death);
    EXPECT_EQ(controller->PointsInLevel(), 30);
    EXPECT_EQ(spawner->SpawnKill, 3);
    EXPECT_EQ(player->KilledEnemies, 3);
    EXPECT_EQ(player->ComboKill, GetParam().comboKills);
    EXPECT_TRUE(Reported("Power_use_0"));
    EXPECT_EQ(world.Logged(LogLevel::Info, "Power_use_0"), GetParam().tutorialController);
}

INSTANTIATE_TEST_SUITE_P(Controllers, KillAllTest,
                         ::testing::Values(KillAllRow{"Story", false, 0}, KillAllRow{"Tutorial", true, 3}),
                         test::RowName());

TEST_F(TutorialControllerTest, TheTutorialScenesPowerUpButtonsGoThroughItsController) {
    engine.settings().SetInt("KillAllCount", 2);
    BuildBoth();
    GameObject* g = world.Object("PowerKillAll");
    g->SetActive(false);
    auto* button = g->AddComponent<PowerUpButton>();
    button->Count = Label(g, "Count");
    button->levelController = controller;
    // The button holds both controllers, and effects decides whose kill-all runs: the combo of 1
    // below could not come from the story's, which leaves it at 0.
    button->effects = tutorial;
    g->SetActive(true);
    Ref<Enemie> walker = MakeEnemy({0, 0, 4});
    world.Frame();

    button->UsePowerUp();
    EXPECT_TRUE(walker->_death);
    EXPECT_EQ(player->ComboKill, 1) << "the tutorial's kill-all";
    // One use takes the stock from 2 to 1 in memory, in the settings and on the label alike.
    EXPECT_EQ(CharacterManager::KillAllCount, 1);
    EXPECT_EQ(engine.settings().GetInt("KillAllCount"), 1);
    EXPECT_EQ(button->Count->text, "1");
    EXPECT_EQ(Fired("KilAll"), 1);
}

TEST_F(TutorialControllerTest, TheTutorialsMusicIsTheSameWhateverWorldIsSelected) {
    BuildBoth();
    // The loop variable hides the fixture's world, so no frame can be run through it inside this
    // loop.
    for (int world = 0; world < 2; ++world) {
        loader->Select(world, 0);
        tutorial->Initialize();
        // The count is cumulative: 1 after the first pass and 2 after the second, which also means
        // that building the level fired no PlayMusic.
        EXPECT_EQ(Fired("PlayMusic"), world + 1);
    }
    EXPECT_EQ(Fired("PlayMusic0") + Fired("PlayMusic1"), 0);
}

TEST_F(TutorialControllerTest, EveryPowerUpIsReportedAndLogged) {
    BuildBoth();
    tutorial->UseBacklight();
    tutorial->UseParalyzer();
    // Drained first, so that reaching MaxCapacity can only come from the accumulator.
    lamp->Capacity = 1;
    tutorial->UseAccumulator();
    EXPECT_EQ(lamp->Capacity, lamp->MaxCapacity);
    EXPECT_TRUE(lamp->Backlight);
    // The backlight is timed and must have run out by 3.1 seconds.
    world.Seconds(3.1);
    EXPECT_FALSE(lamp->Backlight);
    // The three events are checked as a group after all the calls, so a swap of numbers between
    // two power-ups would go unnoticed here.
    for (const char* event : {"Power_use_1", "Power_use_2", "Power_use_3"}) {
        EXPECT_TRUE(Reported(event)) << event;
        EXPECT_TRUE(world.Logged(LogLevel::Info, event)) << event;
    }
}

// The two hubs share a base, but a story look-up must still never land on the tutorial's controller (the
// HUD, the enemies and the snapshot take the first LevelController they find; the player and its power-up
// buttons reach the story's through PlayerLevel, which both hubs are).
TEST_F(TutorialControllerTest, StoryLookUpsMissTheTutorialsController) {
    BuildBoth();
    EXPECT_EQ(StoryLevel(engine), controller);
    engine.DestroyImmediate(&controller->gameObject());
    EXPECT_EQ(engine.FindObjectOfType<LevelController>(), nullptr);
    EXPECT_EQ(StoryLevel(engine), nullptr);
    EXPECT_EQ(engine.FindObjectOfType<LevelHub>(), tutorial);
    ASSERT_NE(tutorial->type(), nullptr);
    EXPECT_EQ(tutorial->type()->name, "LevelControllerTutorial");
}

}  // namespace
}  // namespace nb::test
