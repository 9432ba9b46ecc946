// The player: turning and its blockers, the level start, the run to the next point, radar and headshot
// timing, the second-chance kill, the combo chain, and the player's sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/enemy.h"
#include "platform/physics.h"
#include "player/camera_rig.h"
#include "player/controls.h"
#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Builds a small level in code, drives the player through it frame by frame and checks what comes
// out: rotation and position, fired sounds, log lines, HUD texts, level points and analytics
// events. Simulated time moves when a test calls Frame or Seconds, so timed behaviour is tested by
// advancing to just before and just after a deadline. The shared fixture links HUD, lamp, player
// and level and runs one frame. Tests that need another frame length, other data or another
// starting level build their own world, and must add that content before the objects that load it.
constexpr int kBlockRight = 8, kBlockLeft = 9, kArrows = 10, kEnemies = 11;

// A level of three points with the HUD, the lamp and the player, after the first frame.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.AddProgress();
        ui = world.AddHud();
        lamp = world.AddLamp();
        // The lamp has to exist before the player that holds it. AddLevel comes later still,
        // because it creates the spawner that the HUD is linked to below; before that call
        // world.spawner is not yet this level's spawner.
        player = world.AddPlayer(lamp);
        // Points 0 and 1 lie 10 units apart along z, the distance the run test relies on for its
        // timing.
        level = world.AddLevel({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}});
        ui->levelController = level;
        ui->spawner = world.spawner;
        world.Frame();
    }

    // A box on `layer` centred at `position`.
    GameObject* Blocker(Vector3 position, int layer) {
        GameObject* g = world.Object("Blocker");
        g->SetLayer(layer);
        g->transform().SetPosition(position);
        g->AddComponent<BoxCollider>();
        return g;
    }

    // An enemy of 1000 health and 10 points at `position`, with a collider on the enemy layer.
    Enemie* AddEnemy(Vector3 position) {
        GameObject* g = world.Object("Enemy");
        g->SetLayer(kEnemies);
        g->transform().SetPosition(position);
        g->AddComponent<SphereCollider>();
        Enemie* e = g->AddComponent<Enemie>();
        e->Health = 1000;
        // Two such kills read as 20 level points in the second-chance test.
        e->points = 10;
        e->player = player;
        e->PlayerLamp = lamp;
        e->UI = ui;
        return e;
    }

    // Degrees from 0 up to 360, so a small left turn from the start reads just under 360 and not
    // as a negative angle.
    float Yaw() const { return player->transform().eulerAngles().y; }

    test::PlayerWorld world;
    GameUI* ui = nullptr;
    Lamp* lamp = nullptr;
    Player* player = nullptr;
    LevelController* level = nullptr;
};

// --- turning

TEST_F(PlayerTest, BlockedRightTurnPlaysNoMoneyOnceUntilReleasedAndLeftStillTurns) {
    // The box stands 3 units ahead on the right-turn layer. The left mask looks at a layer with
    // nothing on it, so the same box must not stop a left turn.
    Blocker({0, 0, 3}, kBlockRight);
    player->RotationMaskRight = LayerMask::Of(kBlockRight);
    player->RotationMaskLeft = LayerMask::Of(kBlockLeft);
    for (int i = 0; i < 10; ++i) {
        player->Rotate(Rotation::right);
        world.Frame();
    }
    // The sound is held back by PlayBlockRotate after its first play, while the log line is
    // written on each attempt: ten blocked frames give one sound and ten lines.
    EXPECT_EQ(world.Fired("NoMoney"), 1);
    EXPECT_EQ(world.log().Count(LogLevel::Info, "BlockRight"), 10u);
    EXPECT_TRUE(player->transform().rotation() == Quaternion::Identity());

    player->PlayBlockRotate = false;  // what releasing the button does
    player->Rotate(Rotation::right);
    EXPECT_EQ(world.Fired("NoMoney"), 2);

    player->Rotate(Rotation::left);
    EXPECT_EQ(world.log().Count(LogLevel::Info, "BlockLeft"), 0u);
    // One frame turns by 360 degrees × (1/60 s) / RotationSpeed. At 10 seconds a turn that is 0.6
    // degrees, so the yaw would read 359.4.
    EXPECT_NEAR(Yaw(), 360 - 360.0f / 60 / player->RotationSpeed, 1e-3);
}

TEST_F(PlayerTest, BlockerBeyondSevenUnitsDoesNotBlock) {
    // Same layer and mask as in the blocked turn, only farther away, so distance alone makes the
    // difference.
    Blocker({0, 0, 8}, kBlockRight);
    player->RotationMaskRight = LayerMask::Of(kBlockRight);
    player->Rotate(Rotation::right);
    EXPECT_EQ(world.Fired("NoMoney"), 0);
    EXPECT_GT(Yaw(), 0);
}

// One row of the turning test. The expected yaw is 360 × frames × frameSeconds / rotationSpeed,
// taken from 360 for a left turn: 60 frames of 1/60 s at 10 seconds a turn give 36, or 324 to the
// left.
struct TurnCase {
    const char* label;
    float rotationSpeed;
    double frameSeconds;
    int frames;
    Rotation direction;
    float yaw;
};

class TurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnTest, TurnsAFullCircleInRotationSpeedSeconds) {
    const TurnCase& c = GetParam();
    // The frame length is fixed when the world is constructed, so a world is built for the row
    // instead of using the fixture. Turning needs neither lamp nor HUD here.
    test::PlayerWorld world(1, c.frameSeconds);
    Player* player = world.Add<Player>("Player");
    player->RotationSpeed = c.rotationSpeed;
    for (int i = 0; i < c.frames; ++i) {
        // The frame runs before the turn, so the first Rotate already has a frame time to scale
        // by.
        world.Frame();
        player->Rotate(c.direction);
    }
    // The tolerance leaves room for the rounding that builds up over 60 small rotations.
    EXPECT_NEAR(player->transform().eulerAngles().y, c.yaw, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, TurnTest,
    ::testing::Values(TurnCase{"TenSecondsTurn36InOne", 10, 1.0 / 60, 60, Rotation::right, 36},
                      TurnCase{"TwentySecondsTurn9InHalf", 20, 0.5, 1, Rotation::right, 9},
                      TurnCase{"LeftTurnsTheOtherWay", 10, 1.0 / 60, 60, Rotation::left, 324}),
    test::RowName());

TEST_F(PlayerTest, RotateToEnemyFacesItOnTheSpot) {
    // The target is 3 units up, yet the player ends up facing level along +x: height is ignored
    // and there is no tilt. No frame runs in between, so the turn is immediate.
    player->RotateToEnemy({5, 3, 0});
    EXPECT_TRUE(player->transform().forward() == Vector3(1, 0, 0));
}

// --- the level start

TEST(PlayerStartTest, InitializePlacesThePlayerAndStartsTheLevel) {
    test::PlayerWorld world;
    // This replaces the empty upgrades the world starts with. Both it and the stored setting must
    // be in place before AddProgress and the first frame, when the upgrades are loaded.
    world.engine.resources().AddSource(
        "UpgradesData", R"({"RotationSpeedValues": [{"value": 1.5}, {"value": 2.0}, {"value": 3.0}]})");
    world.engine.settings().SetInt("RotationSpeed", 2);
    world.AddProgress();
    world.AddHud();
    Lamp* lamp = world.AddLamp();
    Player* player = world.AddPlayer(lamp);
    // Selects level 1, whose LevelPoint is 1, so the player must start at the second point. That
    // point is raised to 0.5 to tell its own height from the player's.
    world.AddLevel({{0, 0, 0}, {0, 0.5f, 10}, {10, 0, 10}}, 1);
    // An arrow marker at the level point, with one arrow.
    GameObject* marker = world.Object("Marker");
    marker->SetLayer(kArrows);
    marker->transform().SetPosition({0, 1, 10});
    marker->AddComponent<SphereCollider>();
    GameObject* arrow = world.Object("Arrow", &marker->transform());
    arrow->AddComponent<Animator>();
    marker->AddComponent<ArrowsPoint>();
    // The marker is found by its layer, so the mask must match the one set on it above.
    player->ArrowsMask = LayerMask::Of(kArrows);
    // With ability weights of 1, a level takes one second off the ten-second cooldown: 10 − 2 = 8
    // for the radar and 10 − 1 = 9 for the headshot.
    player->RadarLevel = 2;
    player->HeadshotLevel = 1;
    world.Frame();
    // Drained and switched off after the first frame, so the full, lit lamp checked below can only
    // be the work of Initialize.
    lamp->Capacity = 5;
    lamp->ItsOff = true;

    player->Initialize();
    EXPECT_TRUE(world.log().Has(LogLevel::Info, "PlayerInitialize"));
    // The player is placed at height 1 whatever the point's height, while the spawner takes the
    // point as it is, at 0.5.
    EXPECT_TRUE(player->transform().position() == Vector3(0, 1, 10));
    EXPECT_TRUE(world.spawner->SpawnPoint == Vector3(0, 0.5f, 10));
    EXPECT_FLOAT_EQ(player->RotationSpeed, 6.5f);
    EXPECT_FLOAT_EQ(player->RadarCooldown, 8);
    EXPECT_FLOAT_EQ(player->HeadshotCooldown, 9);
    EXPECT_FLOAT_EQ(lamp->Capacity, 100);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_TRUE(arrow->activeSelf());
    world.Seconds(2.1);
    EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(PlayerTest, MoveToStartPointKeepsThePointsHeight) {
    // Unlike Initialize, this call takes over the point's height as well, so the player lands at
    // 0.25 and not at 1.
    level->LevelPoints[0]->transform().SetPosition({3, 0.25f, 4});
    player->MoveToStartPoint();
    EXPECT_TRUE(player->transform().position() == Vector3(3, 0.25f, 4));
}

// --- radar and headshot

TEST_F(PlayerTest, RadarPulsesOneSecondAfterItIsOwnedAndThenEveryCooldownPlusThree) {
    player->Initialize();
    // Time spent without the radar must not count towards the first pulse, so five idle seconds
    // pass before it is granted.
    world.Seconds(5);
    EXPECT_EQ(world.Fired("Radar"), 0);

    player->Radar = true;
    const double owned = world.engine.time().unscaledTime();
    world.Seconds(1.1);
    ASSERT_EQ(world.Fired("Radar"), 1);
    // During a pulse the radar image takes the place of the beam image; about three seconds later
    // they swap back.
    EXPECT_TRUE(player->RadarImage->activeSelf());
    EXPECT_FALSE(player->BeamImage->activeSelf());
    EXPECT_TRUE(player->RadarObj->transform().position() == player->transform().position());
    world.Seconds(3);
    EXPECT_FALSE(player->RadarImage->activeSelf());
    EXPECT_TRUE(player->BeamImage->activeSelf());

    // About 24 seconds have passed since the radar was granted. Pulses are due near 1 and 14
    // seconds and the next only near 27, hence exactly two.
    world.Seconds(20);
    std::vector<double> pulses;
    for (const FiredSound& s : world.audio().fired())
        if (s.name == "Radar") pulses.push_back(s.time);
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_NEAR(pulses[0] - owned, 1, 2.5 / 60);  // the routine sees the flag on the next frame
    // The ten-second cooldown starts after the three seconds of display, so pulses are 10 + 3 = 13
    // seconds apart.
    EXPECT_NEAR(pulses[1] - pulses[0], 13, 1.5 / 60);
}

TEST_F(PlayerTest, HeadshotIsReadyAtOnceAndAgainAfterItsCooldown) {
    player->Initialize();
    player->Headshot = true;
    world.Seconds(3);
    EXPECT_TRUE(player->HeadshotReady);

    player->HeadshotReady = false;  // an enemy used it
    // The two waits bracket the ten-second cooldown: not ready after 9.9 seconds, ready after
    // 10.1.
    world.Seconds(9.9);
    EXPECT_FALSE(player->HeadshotReady);
    world.Seconds(0.2);
    EXPECT_TRUE(player->HeadshotReady);
}

// --- the run to the next point

TEST_F(PlayerTest, RunsToTheNextPointAndStartsTheLevelThere) {
    CameraMovement* rig = world.Add<CameraMovement>("Camera");
    rig->Follow = false;
    // Dark starts visible, so finding it hidden after NextLevel shows that the player reached the
    // camera rig.
    rig->Dark = world.Object("Dark");
    player->Initialize();
    world.Frame();
    // NextLevel runs to the point already chosen, so the test selects the next level and moves
    // CurrentPoint first, then sets the state of a level just won.
    world.loader->Select(0, 1);
    level->CurrentPoint = 1;
    level->IsCompleted = true;
    ui->Completed = true;
    ui->LevelsInScene = 3;
    ui->KilledEnemies->text = "7/10";
    player->KilledEnemies = 7;
    // The lamp is left broken, off and nearly empty. NextLevel repairs and lights it at once, but
    // the full charge is checked only on arrival.
    lamp->Capacity = 10;
    lamp->IsBroken = true;
    lamp->ItsOff = true;
    lamp->startChance = 0.5f;
    ui->BrokenButton->SetActive(true);

    player->NextLevel();
    // On the way: the lamp is lit and whole, the radar hidden, the camera returning.
    EXPECT_FALSE(lamp->IsBroken);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_EQ(lamp->startChance, 0);
    EXPECT_FALSE(ui->BrokenButton->activeSelf());
    EXPECT_FALSE(player->RadarObj->activeSelf());
    EXPECT_FALSE(rig->Dark->activeSelf());
    EXPECT_EQ(world.Fired("MaleBreath"), 1);
    // The run aims at height 1 above a point at height 0. The spawner moves to the new point
    // immediately, before the player gets there.
    EXPECT_TRUE(player->NextPoint == Vector3(0, 1, 10));
    EXPECT_TRUE(world.spawner->SpawnPoint == Vector3(0, 0, 10));
    world.Seconds(1);
    EXPECT_TRUE(ui->Completed);
    EXPECT_NEAR(player->transform().position().z, 5, 0.2);

    // Starts at 60 because one second of the run has already been played. The limit of 300 ends
    // the loop if the player never arrives.
    int frames = 60;
    for (; frames < 300 && ui->Completed; ++frames) world.Frame();
    EXPECT_NEAR(frames, 120, 2);  // 10 units at 5 per second
    // Arrival counts within a tenth of a unit, so the position is not compared exactly.
    EXPECT_LT(Vector3::Distance(player->transform().position(), {0, 1, 10}), 0.1f);
    EXPECT_FALSE(ui->Completed);
    EXPECT_FALSE(level->IsCompleted);
    EXPECT_EQ(player->KilledEnemies, 0);
    EXPECT_FLOAT_EQ(lamp->Capacity, lamp->MaxCapacity);
    // Level index 1 is shown counting from one, out of the 3 set in LevelsInScene.
    EXPECT_EQ(ui->LevelNumber->text, "2/3");
    EXPECT_EQ(ui->KilledEnemies->text, "");
    EXPECT_TRUE(player->RadarObj->activeSelf());
    EXPECT_EQ(world.Events("Loc_start_02_01"), 1);
}

// --- second chance

TEST_F(PlayerTest, SecondChanceKillsTheEnemiesAroundWithoutComboCredit) {
    lamp->ItsOff = true;  // no burning
    player->EnemyMask = LayerMask::Of(kEnemies);
    // The enemies stand 1, 2 and 4 units away. The first two fall within the kill's reach and the
    // last one does not.
    Enemie* nearA = AddEnemy({1, 0, 0});
    Enemie* nearB = AddEnemy({0, 0, -2});
    Enemie* far = AddEnemy({0, 0, 4});
    world.Frame();

    player->SecondChanceKill();
    EXPECT_TRUE(nearA->_death);
    EXPECT_TRUE(nearB->_death);
    EXPECT_FALSE(far->_death);
    // No frame has run since the call, so the deaths and their 2 × 10 points are immediate.
    EXPECT_EQ(level->PointsInLevel(), 20);
    EXPECT_EQ(player->KilledEnemies, 2);
    EXPECT_EQ(player->ComboKill, 0);
    EXPECT_FALSE(player->CheckCombo);

    far->Death();  // an ordinary kill does count
    EXPECT_EQ(player->ComboKill, 1);
    EXPECT_TRUE(player->CheckCombo);
}

// --- the combo chain

class ComboTest : public PlayerTest {
protected:
    // Reports n kills of 10 points straight to the combo, without enemies. One frame passes per
    // kill, so three kills take 0.05 seconds.
    void Kills(int n) {
        for (int i = 0; i < n; ++i) {
            player->InitializeCombo(10);
            world.Frame();
        }
    }
};

TEST_F(ComboTest, ThreeQuickKillsPayTheNextStepsModifierAfterTheShowTime) {
    Kills(3);
    // The third kill completes the first step, so the chain now aims at the second: 5 kills within
    // 2 seconds.
    EXPECT_EQ(player->comboStep, 1);
    EXPECT_EQ(player->NextTargrtCombo, 5);
    EXPECT_FLOAT_EQ(player->ComboTime, 2);
    // ShowComboTime is 1 second; until it has passed, neither the bonus nor the step's name may
    // appear.
    world.Seconds(0.9);
    EXPECT_EQ(level->PointsInLevel(), 0);
    EXPECT_EQ(ui->ComboName->text, "");

    world.Seconds(0.2);
    EXPECT_EQ(level->PointsInLevel(), 15);  // (1.5 - 1) × 30
    EXPECT_EQ(ui->ComboName->text, "DOUBLE");
    EXPECT_EQ(world.Fired("HeadShot"), 1);
    EXPECT_EQ(ui->ComboCount->text, "");

    world.Seconds(0.5);
    EXPECT_EQ(ui->ComboCount->text, "x1");
    EXPECT_TRUE(player->CheckCombo);

    // Without two more kills the chain ends two seconds after its first kill.
    world.Seconds(0.4);
    // Three kill frames and the waits of 0.9, 0.2, 0.5 and 0.4 add up to 2.05 seconds since the
    // first kill, just past the 2-second window.
    EXPECT_FALSE(player->CheckCombo);
    EXPECT_EQ(player->ComboKill, 0);
    EXPECT_EQ(player->comboStep, 0);
    EXPECT_EQ(player->NextTargrtCombo, 3);
}

TEST_F(ComboTest, TwoMoreKillsWithinTwoSecondsReachTheSecondStep) {
    Kills(3);
    // Long enough for the first bonus to be paid, but at about 1.25 seconds the window is still
    // open for two more kills.
    world.Seconds(1.2);
    ASSERT_EQ(level->PointsInLevel(), 15);
    Kills(2);
    EXPECT_EQ(player->comboStep, 2);
    world.Seconds(1.1);
    EXPECT_EQ(ui->ComboName->text, "TRIPLE");
    // The second bonus is worked out on the points of all five kills, not just the two new ones,
    // and is added to the first.
    EXPECT_EQ(level->PointsInLevel(), 15 + 50);  // (2 - 1) × 50
}

TEST_F(ComboTest, BurstPaysOnlyTheLastStepReached) {
    // Five kills in five frames pass both steps before the first one's show time ends, so the 15
    // points for DOUBLE are never paid and one sound plays.
    Kills(5);
    world.Seconds(1.2);
    EXPECT_EQ(ui->ComboName->text, "TRIPLE");
    EXPECT_EQ(level->PointsInLevel(), 50);
    EXPECT_EQ(world.Fired("HeadShot"), 1);
}

TEST_F(ComboTest, ChainThatNeverReachesItsFirstStepPaysNothing) {
    Kills(2);
    EXPECT_TRUE(player->CheckCombo);
    // The first step allows 0.5 seconds, so the chain is dropped together with its 20 collected
    // points.
    world.Seconds(1.5);
    EXPECT_FALSE(player->CheckCombo);
    EXPECT_EQ(player->ComboKill, 0);
    EXPECT_EQ(player->ComboPoints, 0);
    EXPECT_EQ(level->PointsInLevel(), 0);
    EXPECT_EQ(world.Fired("HeadShot"), 0);
    EXPECT_EQ(ui->ComboName->text, "");
}

// One combo list and its outcome. With no next step to take a modifier from, the last step pays
// its own: (1.5 − 1) × 50 = 25 for two steps, (1.2 − 1) × 30 = 6 for one.
struct LastStepCase {
    const char* label;
    const char* combo;
    int kills;
    const char* title;
    int bonus;
};

class LastStepTest : public ::testing::TestWithParam<LastStepCase> {};

TEST_P(LastStepTest, PaysTheLastStepsOwnModifierAndAdvancesNoFurther) {
    const LastStepCase& c = GetParam();
    test::PlayerWorld world;
    // Replaces the default character data, so it must come before AddProgress loads it.
    world.engine.resources().AddSource("CharacterData",
                                       std::string(R"({"ShowComboTime": 1, "Combo": )") + c.combo + "}");
    world.AddProgress();
    GameUI* ui = world.AddHud();
    Player* player = world.AddPlayer(world.AddLamp());
    LevelController* level = world.AddLevel({{0, 0, 0}});
    world.Frame();
    // The step index stops at the end of the list: 0 for a single step, 1 for two.
    const int last = static_cast<int>(world.characters->Combo.size()) - 1;

    for (int i = 0; i < c.kills; ++i) {
        player->InitializeCombo(10);
        world.Frame();
    }
    EXPECT_EQ(player->comboStep, last);
    world.Seconds(1.1);
    EXPECT_EQ(ui->ComboName->text, c.title);
    EXPECT_EQ(level->PointsInLevel(), c.bonus);

    // More kills within the window find no further step.
    for (int i = 0; i < 4; ++i) {
        player->InitializeCombo(10);
        world.Frame();
    }
    world.Seconds(1.5);
    EXPECT_EQ(player->comboStep, 0);  // the window ran out and the chain was reset
    EXPECT_EQ(level->PointsInLevel(), c.bonus);
    EXPECT_EQ(world.Fired("HeadShot"), 1);
    EXPECT_FALSE(world.Logged(LogLevel::Error, "combo"));
}

// Both lists end in a step with a 2-second window, which leaves time for further kills after the
// bonus is paid at about 1.1 seconds.
INSTANTIATE_TEST_SUITE_P(
    Lists, LastStepTest,
    ::testing::Values(LastStepCase{"TwoSteps",
                                   R"([{"Kills": 3, "Time": 0.5, "Modifier": 1.2, "Name": "ID_COMBO_STEP_1"},
                         {"Kills": 5, "Time": 2, "Modifier": 1.5, "Name": "ID_COMBO_STEP_2"}])",
                                   5, "TRIPLE", 25},
                      LastStepCase{"OneStep",
                                   R"([{"Kills": 3, "Time": 2, "Modifier": 1.2, "Name": "ID_COMBO_STEP_1"}])",
                                   3, "DOUBLE", 6}),
    test::RowName());

TEST_F(ComboTest, SetComboKillShowsTheMultiplierAlone) {
    player->SetComboKill(3);
    EXPECT_EQ(ui->ComboCount->text, "x3");
    EXPECT_EQ(ui->ComboName->text, "");
}

// --- sounds

struct SoundCase {
    const char* label;
    bool viaModel;  // called through the character model's animation events
    // Sent by name through SendMessage, so the spelling must match the registered method exactly,
    // PlayFotstep included.
    const char* method;
    const char* event;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one from PlayerTest.
class SoundTest : public PlayerTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundTest, FiresItsEventAtThePlayer) {
    const SoundCase& c = GetParam();
    // Moved off the origin, so a sound fired at a default position, or at the separate model
    // object, would fail the check.
    player->transform().SetPosition({2, 1, 3});
    if (c.viaModel) {
        GameObject* model = world.Object("Model");
        model->AddComponent<PlayerAnimatorEvents>()->player = player;
        EXPECT_EQ(model->SendMessage(c.method), 1);
    } else {
        EXPECT_EQ(player->gameObject().SendMessage(c.method), 1);
    }
    // Stops the test when nothing was fired, since back() on an empty list is undefined.
    ASSERT_EQ(world.Fired(c.event), 1);
    EXPECT_TRUE(world.audio().fired().back().position == Vector3(2, 1, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Events, SoundTest,
    ::testing::Values(SoundCase{"Footstep", true, "PlayFotstep", "PlayerFotstep"},
                      SoundCase{"Breath", true, "PlayBreath", "MaleBreath"},
                      SoundCase{"SecondChance", false, "PlaySecondChance", "SecondChance"},
                      SoundCase{"HeadShot", false, "PlayHeadShot", "HeadShot"},
                      SoundCase{"BlockedTurn", false, "PlayBlockRotateSound", "NoMoney"}),
    test::RowName());

}  // namespace
}  // namespace nb
