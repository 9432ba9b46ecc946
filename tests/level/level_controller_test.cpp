// The level controller: level points, handing waves to the spawner, the power-ups, the menu zoom.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "support/level_fixture.h"

namespace nb::test {
namespace {

// Adds nothing to LevelFixture and only groups these tests. After Build(), a test sets up the
// shared lamp, spawner, ui and player, calls one controller method and reads the outcome from
// those objects, the fired events or the analytics. The first test loads a scene instead, so that
// LevelPoints is filled from scene data.
class LevelControllerTest : public LevelFixture {};

// The children are named out of alphabetical order on purpose: sorting by name would give ABCDE,
// while file order gives CAEBD. There is no Build() here, so the component types are registered by
// hand before the scene source names one.
TEST_F(LevelControllerTest, LevelPointsAreThePointsChildrenInChildOrderFromTheSceneFile) {
    RegisterGameComponents();
    engine.RegisterSceneSource("Points", R"({ "objects": [ { "name": "Level",
        "components": [ { "type": "LevelController", "Points": "Level/Points" } ],
        "children": [ { "name": "Points", "children": [
            { "name": "C" }, { "name": "A" }, { "name": "E" }, { "name": "B" }, { "name": "D" } ] } ] } ] })");
    ASSERT_TRUE(engine.LoadScene("Points"));
    auto* lc = engine.FindObjectOfType<LevelController>();
    ASSERT_NE(lc, nullptr);
    std::string names;
    for (const auto& p : lc->LevelPoints) names += p->name();
    EXPECT_EQ(names, "CAEBD");
}

TEST_F(LevelControllerTest, LevelPointOfTheSelectedLevelPlacesThePlayerAtThatChild) {
    Build();
    Select(0, 2);  // LevelPoint 3
    player->SetNextPoint();
    EXPECT_EQ(player->NextPoint, controller->LevelPoints[3]->transform().position());
    // A literal position, not one read back from LevelPoints, so a wrong choice of child cannot
    // satisfy both checks.
    EXPECT_EQ(spawner->SpawnPoint, (Vector3{30, 0, 0}));
}

TEST_F(LevelControllerTest, InitializeAppendsTheSelectedLevelsWavesAndStartsTheWorldsMusic) {
    Build();
    Select(0, 1);
    auto a = KillWave(1), b = KillWave(2);
    // Two waves are already waiting, so appending the selected level's one wave gives three;
    // replacing them would leave one.
    spawner->waves = {a, b};
    controller->Initialize();
    ASSERT_EQ(spawner->waves.size(), 3u);
    EXPECT_EQ(spawner->waves[0], a);
    EXPECT_EQ(spawner->waves[1], b);
    EXPECT_EQ(spawner->waves[2], loader->SelectedLevel->Waves[0]);  // the same wave object
    EXPECT_EQ(controller->LevelId, 1);
    EXPECT_EQ(Fired("PlayMusic0"), 1);
}

// Both rows share one ui, so time and NeedToKill are zeroed before each call. The kill_enemies row
// must then leave NeedToKill at 25 and time at 0, and the hold_out row time at 45 and NeedToKill
// at 0.
TEST_F(LevelControllerTest, SetNextLevelReplacesTheWavesSetsTheGoalAndSendsThePlayerOn) {
    struct Row {
        LevelType type;
        int goal;
    } rows[] = {{LevelType::kill_enemies, 25}, {LevelType::hold_out, 45}};
    Build();
    for (const Row& r : rows) {
        SCOPED_TRACE(EnumName(r.type));
        Select(0, 1);
        // The type and goal are overwritten after Select, since they are written through the
        // SelectedLevel it has just set.
        loader->SelectedLevel->type = r.type;
        loader->SelectedLevel->GoalValue = r.goal;
        ui->time = ui->NeedToKill = 0;
        spawner->waves = {KillWave(1), KillWave(2)};
        controller->CurrentPoint = 3;
        controller->SetNextLevel();
        EXPECT_EQ(spawner->waves, loader->SelectedLevel->Waves);
        EXPECT_EQ(controller->levelType, r.type);
        EXPECT_EQ(controller->LevelId, 1);
        EXPECT_EQ(r.type == LevelType::hold_out ? ui->time : ui->NeedToKill, r.goal);
        EXPECT_EQ(r.type == LevelType::hold_out ? ui->NeedToKill : ui->time, 0);
        world.Frame();
        EXPECT_EQ(player->NextPoint, (Vector3{30, 1, 0}));  // on its way to the fourth point
    }
}

// The uses come at 0 s and 1 s. The light is still on at 2.95 s and off at 3.05 s, so the first
// use's three seconds decide; a timer restarted by the second use would keep it on until 4 s. The
// last check, at about 4.05 s, shows that the second use's own end does not switch it back on.
TEST_F(LevelControllerTest, SecondBacklightWithinThreeSecondsIsSwitchedOffByTheFirst) {
    Build();
    lamp->BacklightObj = world.Object("Backlight");
    lamp->LampBeamObj = world.Object("Beam");
    lamp->BacklightObj->SetActive(false);
    controller->UseBacklight();
    EXPECT_TRUE(lamp->Backlight);
    EXPECT_TRUE(lamp->BacklightObj->activeSelf());
    EXPECT_FALSE(lamp->LampBeamObj->activeSelf());
    world.Seconds(1);
    controller->UseBacklight();
    world.Seconds(1.95);
    EXPECT_TRUE(lamp->Backlight);
    world.Seconds(0.1);
    EXPECT_FALSE(lamp->Backlight);
    EXPECT_FALSE(lamp->BacklightObj->activeSelf());
    EXPECT_TRUE(lamp->LampBeamObj->activeSelf());
    world.Seconds(1);
    EXPECT_FALSE(lamp->Backlight);
    int reports = 0;
    for (const auto& e : engine.analytics().events()) reports += e.name == "Power_use_1";
    // Both uses are reported, although the second one began while the light was already on.
    EXPECT_EQ(reports, 2);
}

TEST_F(LevelControllerTest, KillAllCreditsEveryEnemyButStartsNoCombo) {
    Build();
    for (Vector3 at : {Vector3{0, 0, 4}, Vector3{4, 0, 0}, Vector3{0, 0, -4}}) MakeEnemy(at);
    world.Frame();
    controller->UseKillAll();
    EXPECT_EQ(controller->PointsInLevel(), 30);
    EXPECT_EQ(spawner->SpawnKill, 3);
    EXPECT_EQ(player->KilledEnemies, 3);
    EXPECT_EQ(player->ComboKill, 0);
    EXPECT_TRUE(Reported("Power_use_0"));
    // Enemies stay in the scene for their death animation, about a second and a half, so the list
    // is empty only after that.
    world.Seconds(1.6);
    EXPECT_TRUE(Enemies().empty());
}

// The checks at 4.9 s and 5.1 s bracket the five-second hold. The walk has to be entered a second
// time afterwards, which shows that the scenario resumes instead of staying idle.
TEST_F(LevelControllerTest, ParalyzerHoldsEveryEnemyIdleForFiveSeconds) {
    AddEnemyTemplate("Strider", WalkScenario());
    Build();
    Enemie* e = MakeEnemy({0, 0, 20}, "Strider");
    world.Seconds(0.5);
    auto* r = e->_model->GetComponent<StateRecorder>();
    ASSERT_EQ(r->entered, std::vector<std::string>{"Walk_a"});
    controller->UseParalyzer();
    EXPECT_TRUE(Reported("Power_use_2"));
    world.Seconds(4.9);
    EXPECT_EQ(r->entered.back(), "Idle_b");
    world.Seconds(0.2);
    EXPECT_EQ(r->entered.back(), "Walk_a");
}

TEST_F(LevelControllerTest, AccumulatorFillsTheBattery) {
    Build();
    lamp->MaxCapacity = 80;
    // Starting from 3 with a maximum of 80 shows that the charge goes up to this lamp's own
    // maximum.
    lamp->Capacity = 3;
    controller->UseAccumulator();
    EXPECT_EQ(lamp->Capacity, 80);
    EXPECT_TRUE(Reported("Power_use_3"));
}

// The view moves four degrees a step towards 60. From 72 it passes 68 and 64 and rests at 60; from
// 58 a single step up gives 62, where it stays.
TEST_F(LevelControllerTest, ZoomStepsTheFieldOfViewToSixtyThenFliesOntoThePlayCamera) {
    struct Row {
        float start;
        std::vector<float> seen;  // after the first step, then after each of four frames
    } rows[] = {{72, {68, 64, 60, 60, 60}}, {58, {62, 62, 62, 62, 62}}};
    Build();
    auto* play = world.Object("PlayCamera")->AddComponent<Camera>();
    play->transform().SetPosition({0, 20, 0});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.start);
        // Each row needs its own preview camera, because the routine leaves the previous one at
        // the play camera's position.
        auto* preview = world.Object("Preview")->AddComponent<Camera>();
        preview->transform().SetPosition({5, 30, -10});
        preview->fieldOfView = r.start;
        controller->TextureCamera = preview;
        controller->MainCamera = play;
        // Both cameras must be assigned before this call: the routine takes its first step at
        // once, so the first value in seen is recorded before any frame has run.
        RoutineHandle zoom = controller->StartRoutine(controller->SetZoom());
        std::vector<float> seen{preview->fieldOfView};
        for (int k = 0; k < 4; ++k) {
            world.Frame();
            seen.push_back(preview->fieldOfView);
        }
        EXPECT_EQ(seen, r.seen);
        ASSERT_TRUE(RunUntil([&] { return !engine.IsRoutineRunning(zoom); }, 30));
        EXPECT_EQ(preview->transform().position(), play->transform().position());
        // The dot product allows about two and a half degrees off straight down.
        EXPECT_GT(Vector3::Dot(preview->transform().forward(), Vector3{0, -1, 0}), 0.999f);
    }
}

}  // namespace
}  // namespace nb::test
