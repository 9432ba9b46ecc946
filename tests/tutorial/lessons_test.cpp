// The backlight lesson (when it opens, its steps, done for good), the broken-lamp lesson (pausing while the
// lamp is broken, once) and the main menu's tutorial.
#include <gtest/gtest.h>

#include "support/rows.h"
#include "tutorial_fixture.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Drives three tutorial lessons frame by frame and checks which panels show, whether time is
// stopped and what gets stored. The Lesson helper builds a lesson with its own hidden panels, and
// Lurker supplies the enemies that the backlight lesson reacts to. Tests put the stored progress
// in place first, build a level where they need one, then add the lesson and run a frame so that
// it starts. CharacterManager's progress fields are static and outlive a lesson object, so the
// menu tests set MenuTutorial again on each pass.
class LessonTest : public TutorialFixture {
public:
    // A lesson of type T on a fresh object with `count` hidden panels, started on the next frame.
    template <class T>
    T* Lesson(int count, std::vector<GameObject*>& shown) {
        GameObject* root = world.Object(std::string("Lesson") + std::to_string(count));
        // The object stays inactive while the steps are filled in, so the lesson cannot start with
        // a partial list.
        root->SetActive(false);
        T* lesson = root->AddComponent<T>();
        for (int i = 0; i < count; ++i) {
            GameObject* p = world.Object("LessonPanel" + std::to_string(i), &root->transform());
            p->SetActive(false);
            lesson->steps.emplace_back(p);
            // Appends without clearing, so an index matches its step number only if the caller
            // passes an empty vector.
            shown.push_back(p);
        }
        root->SetActive(true);
        return lesson;
    }
    // An enemy within the lamp's reach, outside the beam (or in it).
    Enemie* Lurker(float x, bool inBeam = false) {
        Enemie* e = MakeEnemy({x, 0, 4});
        e->_hitTheBeam = inBeam;
        return e;
    }
};

// --- backlight

struct PowerRow {
    const char* label;
    int backlights;
    bool done;
    int lurkers;
    bool inBeam;
    double opensAfter;  // seconds; 0: never
};

class PowerLessonTest : public LessonTest, public ::testing::WithParamInterface<PowerRow> {};

TEST_P(PowerLessonTest, OpensWhenEnemiesLurkOutsideTheBeamOftenEnough) {
    const PowerRow& row = GetParam();
    engine.settings().SetInt("BacklightCount", row.backlights);
    engine.settings().SetInt("PowerTutorialCompleted", row.done ? 1 : 0);
    Build(true);
    for (int i = 0; i < row.lurkers; ++i) Lurker(static_cast<float>(i) - 2, row.inBeam);
    std::vector<GameObject*> panels;
    auto* lesson = Lesson<TutorialPower>(3, panels);
    world.Frame();
    // With no backlight, or once done, the lesson switches its own object off. Enemies in the beam
    // are different: that lesson stays active and only its panel stays shut.
    EXPECT_EQ(lesson->gameObject().activeSelf(), row.backlights > 0 && !row.done);

    if (row.opensAfter == 0) {
        world.Seconds(8);
        EXPECT_FALSE(panels[0]->activeSelf());
        EXPECT_EQ(engine.time().timeScale(), 1);
        return;
    }
    // Brackets the opening: for a row of 5 the panel is still shut after 4.9 seconds and open
    // after 5.1.
    world.Seconds(row.opensAfter - 0.1);
    EXPECT_FALSE(panels[0]->activeSelf());
    world.Seconds(0.2);
    EXPECT_TRUE(panels[0]->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 0);
}

// The first two rows both come to five sightings, one enemy over five seconds or five enemies over
// one, so they pin the total and not just the time. The other three each break one condition for
// opening.
INSTANTIATE_TEST_SUITE_P(Players, PowerLessonTest,
                         ::testing::Values(PowerRow{"FiveChecksOfOne", 1, false, 1, false, 5},
                                           PowerRow{"OneCheckOfFive", 2, false, 5, false, 1},
                                           PowerRow{"EnemiesInTheBeam", 1, false, 5, true, 0},
                                           PowerRow{"NoBacklight", 0, false, 5, false, 0},
                                           PowerRow{"AlreadyDone", 3, true, 5, false, 0}),
                         test::RowName());

TEST_F(LessonTest, TheBacklightLessonWalksItsPanelsAndIsDoneForGood) {
    engine.settings().SetInt("BacklightCount", 1);
    Build(true);
    std::vector<GameObject*> panels;
    auto* lesson = Lesson<TutorialPower>(3, panels);
    world.Frame();
    panels[0]->SetActive(true);

    lesson->SetTutorialStep(1, false, false);
    EXPECT_FALSE(panels[0]->activeSelf());
    EXPECT_TRUE(panels[1]->activeSelf());
    lesson->SetTutorialStep(2, false, false);
    EXPECT_TRUE(panels[2]->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 0);
    EXPECT_FALSE(CharacterManager::PowerTutorialCompleted);

    // Step 3 is one past the last panel (0 to 2), so nothing is left to show; with the saving
    // argument set, it ends the lesson.
    lesson->SetTutorialStep(3, false, true);
    world.Frame();
    EXPECT_FALSE(lesson->gameObject().activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 1);
    EXPECT_TRUE(CharacterManager::PowerTutorialCompleted);
    EXPECT_EQ(engine.settings().GetInt("PowerTutorialCompleted"), 1);
}

// --- broken lamp

TEST_F(LessonTest, ABrokenLampPausesOnThePanelUntilRepairedThenNeverAgain) {
    Build(true);
    std::vector<GameObject*> none;
    auto* lesson = Lesson<TutorialLamp>(0, none);
    GameObject* popUp = world.Object("PoUp", &lesson->transform());
    popUp->SetActive(false);
    lesson->PoUp = popUp;
    world.Frame();
    // The test never assigns the lamp, so the lesson has to find it when it starts.
    EXPECT_EQ(lesson->lamp.get(), lamp);

    lamp->IsBroken = true;
    for (int i = 0; i < 3; ++i) {
        engine.time().SetTimeScale(1);  // something else resumed: the lesson pauses again
        world.Frame();
        EXPECT_TRUE(popUp->activeSelf());
        EXPECT_EQ(engine.time().timeScale(), 0);
    }

    lamp->IsBroken = false;
    lesson->SetTutorialStep(1, false, true);
    world.Frame();
    EXPECT_FALSE(popUp->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 1);
    EXPECT_EQ(engine.settings().GetInt("LampBrokenTutorial"), 1);

    lamp->IsBroken = true;
    world.Frames(3);
    EXPECT_FALSE(popUp->activeSelf());
    EXPECT_EQ(engine.time().timeScale(), 1);
}

// --- main menu

TEST_F(LessonTest, TheMenuTutorialShowsItsFirstPanelOnlyOnTheFirstVisit) {
    for (int stored : {0, 1}) {
        CharacterManager::MenuTutorial = stored;
        std::vector<GameObject*> panels;
        Lesson<TutorialMainMenu>(2, panels);
        world.Frame();
        EXPECT_EQ(panels[0]->activeSelf(), stored == 0) << "MenuTutorial " << stored;
    }
}

TEST_F(LessonTest, AnyMenuStepMarksTheMenuTutorialDone) {
    struct Row {
        int step;
        int shown;  // -1: none
    } rows[] = {{1, 1}, {0, 0}, {2, -1}, {7, -1}};
    for (const Row& r : rows) {
        // The previous row left both at 1; without this reset the checks below would pass even if
        // the step stored nothing.
        CharacterManager::MenuTutorial = 0;
        engine.settings().SetInt("MenuTutorial", 0);
        std::vector<GameObject*> panels;
        auto* menu = Lesson<TutorialMainMenu>(2, panels);
        world.Frame();
        // The frame before has opened panel 0, so a step must also hide it: after step 1 only
        // panel 1 shows. The saving argument is false, yet the menu's progress is stored.
        menu->SetTutorialStep(r.step, true, false);
        EXPECT_EQ(menu->CurentStep, r.step);
        EXPECT_EQ(CharacterManager::MenuTutorial, 1);
        EXPECT_EQ(engine.settings().GetInt("MenuTutorial"), 1);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(panels[i]->activeSelf(), i == r.shown) << "step " << r.step;
    }
}

}  // namespace
}  // namespace nb::test
