// The enemy: burning in the beam, death credit, walking speed, visibility, removal, and the attack.
#include <gtest/gtest.h>

#include <limits>

#include "player/controls.h"
#include "support/level_fixture.h"
#include "support/rows.h"
#include "tutorial/tutorial_combat.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Adds ways to touch an enemy and to read its model's animation states to the level fixture.
// Touches are sent straight to the enemy, so a test decides the moment of contact without moving
// colliders into each other.
class EnemyTest : public LevelFixture {
public:
    // A collider tagged `tag`, standing for one of the player rig's volumes.
    Collider* Volume(const std::string& tag) {
        GameObject* g = world.Object(tag + "Volume");
        g->SetTag(tag);
        return g->AddComponent<SphereCollider>();
    }
    void Touch(Enemie* e, const std::string& tag) { engine.SendTriggerEnter(e->gameObject(), *Volume(tag)); }
    static StateRecorder* Model(Enemie* e) {
        // Gives null while the enemy has no model, so call it after a frame has run or after a
        // death has had frames to play.
        return e->_model ? e->_model->GetComponent<StateRecorder>() : nullptr;
    }
};

TEST_F(EnemyTest, BeamBurnsOnlyWithinReachAndKillsTenHealthAtPowerFiveInTwoSeconds) {
    struct Row {
        Vector3 at;
        bool burned;
    } rows[] = {{{0, 0, 5}, true}, {{0, 0, -6}, true}, {{6.01f, 0, 0}, false}};
    Build();
    lamp->Power = 5;
    std::vector<Ref<Enemie>> made;
    for (const Row& r : rows) made.emplace_back(MakeEnemy(r.at));
    world.Seconds(1);
    for (std::size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(made[k]->Health, rows[k].burned ? 5.0f : 10.0f, 0.1f);
        EXPECT_EQ(made[k]->HealthBar->activeSelf(), rows[k].burned);
        EXPECT_EQ(made[k]->IsShown(), rows[k].burned);  // a new enemy counts as inside the beam
    }
    world.Seconds(0.95);
    for (std::size_t k = 0; k < made.size(); ++k) EXPECT_FALSE(made[k]->_death) << k;
    world.Seconds(0.1);
    for (std::size_t k = 0; k < made.size(); ++k) EXPECT_EQ(made[k]->_death, rows[k].burned) << k;
    EXPECT_EQ(spawner->SpawnKill, 2);
    EXPECT_EQ(controller->PointsInLevel(), 20);
}

// The bar shows what is left to burn: once the enemy dies it goes, even while the beam stays on the body
// (burned out, or killed by other means in the middle of its burning).
struct BarRow {
    const char* label;
    bool burnOut;
};

class HealthBarAtDeathTest : public EnemyTest, public testing::WithParamInterface<BarRow> {};

TEST_P(HealthBarAtDeathTest, ItsEmptyBarGoesWithItWhileTheBeamStaysOnIt) {
    Build();
    lamp->Power = 5;
    Ref<Enemie> e = MakeEnemy({0, 0, 4});
    world.Seconds(0.5);
    ASSERT_TRUE(e->HealthBar->activeSelf());
    if (GetParam().burnOut)
        world.Seconds(1.6);
    else
        e->DeathNoCombo();
    ASSERT_TRUE(e->_death);
    world.Frames(3);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->HealthBar->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Level, HealthBarAtDeathTest,
                         testing::Values(BarRow{"BurnedOut", true}, BarRow{"KilledWhileBurning", false}),
                         test::RowName());

TEST_F(EnemyTest, ReadyHeadshotKillsAtTheFirstBurnAndIsUsedUp) {
    Build();
    lamp->Power = 5;
    player->Headshot = true;
    player->HeadshotReady = true;
    Enemie* first = MakeEnemy({0, 0, 5});
    world.Frame();
    EXPECT_TRUE(first->_death);
    EXPECT_FALSE(player->HeadshotReady);
    EXPECT_EQ(Fired("HeadShot"), 1);
    Enemie* second = MakeEnemy({5, 0, 0});
    world.Frames(3);
    EXPECT_FALSE(second->_death);
    // With the headshot spent, the second enemy burns at the ordinary 5 health a second, which
    // costs it less than 1 over three frames.
    EXPECT_GT(second->Health, 9);
}

// Holds a pointer to the death method, so one test body covers both ways of dying. comboKills is
// the combo count expected after a single kill.
struct DeathRow {
    const char* label;
    void (Enemie::*die)();
    int comboKills;
};

class DeathTest : public EnemyTest, public testing::WithParamInterface<DeathRow> {};

TEST_P(DeathTest, CreditsOnceAndRemovesTheEnemyAfterItsAnimation) {
    Build();
    Ref<Enemie> e = MakeEnemy({0, 0, 4});
    world.Frame();
    (e.get()->*GetParam().die)();
    (e.get()->*GetParam().die)();
    EXPECT_EQ(e->Health, 0);
    EXPECT_EQ(spawner->SpawnKill, 1);
    EXPECT_EQ(player->KilledEnemies, 1);
    EXPECT_EQ(controller->PointsInLevel(), 10);
    EXPECT_EQ(player->ComboKill, GetParam().comboKills);
    auto* shown = engine.FindObjectOfType<FloatPoints>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Value->text, "10");
    EXPECT_EQ(shown->transform().position(), (Vector3{0, 0, 4}));
    world.Frame();
    EXPECT_EQ(Model(e.get())->entered.back(), "Death_a");
    world.Seconds(1.4);
    EXPECT_TRUE(e);
    world.Seconds(0.15);
    EXPECT_FALSE(e);
    EXPECT_EQ(spawner->SpawnKill, 1);
}

INSTANTIATE_TEST_SUITE_P(Level, DeathTest,
                         testing::Values(DeathRow{"Death", &Enemie::Death, 1},
                                         DeathRow{"DeathNoCombo", &Enemie::DeathNoCombo, 0}),
                         test::RowName());

// A run's points come back from a snapshot as stored, so a hand-edited one may sit at the int limit: a
// kill there holds the points at the limit instead of wrapping them negative.
TEST_F(EnemyTest, AKillAtThePointLimitHoldsThePointsThere) {
    Build();
    controller->AddPoints(std::numeric_limits<int>::max() - 3);
    Ref<Enemie> e = MakeEnemy({0, 0, 4});
    world.Frame();
    e->DeathNoCombo();
    EXPECT_EQ(controller->PointsInLevel(), std::numeric_limits<int>::max());
}

TEST_F(EnemyTest, KilledBeforeItsFirstFrameDiesOnItsModelWithoutStartingItsScenario) {
    Build();
    Ref<Enemie> e = MakeEnemy({0, 0, 4});
    // No frame has run since the enemy was made, so it dies before its scenario could begin.
    e->DeathNoCombo();
    EXPECT_EQ(spawner->SpawnKill, 1);
    world.Frames(3);
    ASSERT_TRUE(e);
    // Compares the whole list, so an idle or walking state entered before the death would fail the
    // test too.
    EXPECT_EQ(Model(e.get())->entered, std::vector<std::string>{"Death_a"});
    EXPECT_EQ(world.log().Count(LogLevel::Error, "Enemie"), 0u);
}

TEST_F(EnemyTest, WalksTheRingToTheStandOffInMoveSpeedSeconds) {
    AddEnemyTemplate("Strider", WalkScenario());
    Build();
    spawner->Distance = 6;
    Enemie* e = MakeEnemy({0, 0, 6}, "Strider");
    world.Frames(3);  // the walk clip starts and switches movement on
    ASSERT_TRUE(e->animator);
    EXPECT_FLOAT_EQ(e->animator->GetFloat("Speed"), 7.0f / 16);
    // Of the 6 units to the player, 4.5 are walked in 16 seconds, about 0.28 a second, which
    // leaves the enemy standing 1.5 away. The animator's Speed is a separate value, 7 / 16.
    EXPECT_FLOAT_EQ(e->_speed, 4.5f / 16);
    // Read after the starting frames, so the distance below covers exactly one second of walking.
    const float z = e->transform().position().z;
    world.Seconds(1);
    EXPECT_NEAR(z - e->transform().position().z, 4.5f / 16, 1e-3);
    EXPECT_NEAR(e->transform().position().x, 0, 1e-5);
    // It faces the player, turned about the vertical axis only.
    EXPECT_NEAR(Vector3::Dot(e->transform().forward(), Vector3{0, 0, -1}), 1, 1e-5);
}

TEST_F(EnemyTest, CompletedLevelRemovesEveryEnemyOnItsNextFrameWithoutCredit) {
    Build();
    Ref<Enemie> a = MakeEnemy({0, 0, 4});
    Ref<Enemie> b = MakeEnemy({4, 0, 0});
    world.Frame();
    ui->Completed = true;
    world.Frame();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(spawner->SpawnKill, 0);
    EXPECT_EQ(controller->PointsInLevel(), 0);
    EXPECT_EQ(engine.FindObjectOfType<FloatPoints>(), nullptr);
}

// The level's end removes every enemy but one in the middle of its attack: that one's routine decides the
// outcome, and removing it would leave GameOver set with nothing left to clear it.
TEST_F(EnemyTest, ACompletedLevelLeavesAnAttackerToFinishItsAttack) {
    Build();
    // Gives the attack an outcome that clears GameOver, which is what the wait below looks for.
    player->SecondChance = true;
    Ref<Enemie> attacker = MakeEnemy({0, 0, 1});
    Ref<Enemie> bystander = MakeEnemy({0, 0, 5});
    world.Frame();
    // The touch comes before Completed is set, so the attack is already under way when the level
    // ends.
    Touch(attacker.get(), "Player");
    ui->Completed = true;
    world.Frame();
    EXPECT_TRUE(attacker);
    EXPECT_FALSE(bystander);
    ASSERT_TRUE(RunUntil([&] { return !ui->GameOver; }, 4)) << "the attack never ended";
    EXPECT_TRUE(player->SecondChanceUse);
    EXPECT_FALSE(player->StartEnemyAttack);
}

// One situation and whether the enemy should be visible in it. The touches come in two groups
// because their order matters: those in the second group arrive a frame after those in the first.
struct VisibilityRow {
    const char* label;
    float distance;
    bool lampOff, backlight;
    std::vector<std::string> touched;  // volumes touched after the first frame
    std::vector<std::string> then;     // and after the next one
    bool shown;
};

class VisibilityTest : public EnemyTest, public testing::WithParamInterface<VisibilityRow> {};

TEST_P(VisibilityTest, ModelLayerFollowsBeamRadarAndBacklight) {
    const VisibilityRow& r = GetParam();
    Build();
    Enemie* e = MakeEnemy({0, 0, r.distance});
    // Lets the enemy start under the default lamp before the row's conditions are applied.
    world.Frame();
    lamp->ItsOff = r.lampOff;
    lamp->Backlight = r.backlight;
    for (const auto& tag : r.touched) Touch(e, tag);
    world.Frame();
    for (const auto& tag : r.then) Touch(e, tag);
    // The extra frame runs only for rows with a second touch, since the layers are updated during
    // a frame and not by the touch itself.
    if (!r.then.empty()) world.Frame();
    EXPECT_EQ(e->IsShown(), r.shown);
    // Checks the layers as well as the flag, because what is drawn depends on the layer of the
    // model's children.
    for (const auto& child : e->ModelChild) EXPECT_EQ(child->layer(), r.shown ? enemyLayer : invisLayer);
}

INSTANTIATE_TEST_SUITE_P(
    Level, VisibilityTest,
    testing::Values(VisibilityRow{"LitWithinReach", 5, false, false, {}, {}, true},
                    VisibilityRow{"BeyondReach", 6.5f, false, false, {}, {}, false},
                    VisibilityRow{"LampOff", 5, true, false, {}, {}, false},
                    VisibilityRow{"InTheDark", 5, false, false, {"Dark"}, {}, false},
                    VisibilityRow{"BacklightInTheDark", 5, false, true, {"Dark"}, {}, true},
                    VisibilityRow{"BacklightBeyondReach", 6.5f, false, true, {"Dark"}, {}, false},
                    VisibilityRow{"RadarInTheDark", 5, false, false, {"Dark"}, {"Radar"}, true},
                    VisibilityRow{"RadarBeyondReach", 6.5f, false, false, {"Dark"}, {"Radar"}, false},
                    // Leaving the light clears the radar's touch of the same moment.
                    VisibilityRow{"RadarAsItLeavesTheLight", 5, false, false, {"Dark", "Radar"}, {}, false}),
    test::RowName());

TEST_F(EnemyTest, BacklightWithARadarSweepOnTheEnemyLeavesItsLayersAlone) {
    Build();
    // Switched off before the first frame, so the enemy starts hidden and a later change of its
    // layers can be noticed.
    lamp->ItsOff = true;
    Enemie* e = MakeEnemy({0, 0, 5});
    world.Frame();
    EXPECT_FALSE(e->IsShown());
    lamp->ItsOff = false;
    lamp->Backlight = true;
    Touch(e, "Radar");
    world.Frame();
    EXPECT_FALSE(e->IsShown());  // lit by beam and backlight, yet left as it was while the sweep touches it
    world.Seconds(0.25);         // the sweep's touch wears off
    EXPECT_TRUE(e->IsShown());
    EXPECT_TRUE(world.Logged(LogLevel::Info, "PlayerLamp.Backlight"));
}

TEST_F(EnemyTest, LeavingTheLightHidesAgainAndTheBeamRevealsAgain) {
    Build();
    Enemie* e = MakeEnemy({0, 0, 5});
    world.Frame();
    EXPECT_TRUE(e->IsShown());
    EXPECT_TRUE(e->_isDiscovered);
    Touch(e, "Dark");
    world.Frame();
    EXPECT_FALSE(e->IsShown());
    EXPECT_FALSE(e->_isDiscovered);
    Touch(e, "Beam");
    // The sound plays at the touch itself, while the model becomes visible on the following frame.
    EXPECT_EQ(Fired("PlayUnderLight"), 1);
    world.Frame();
    EXPECT_TRUE(e->IsShown());
}

// One outcome of an attack. rescueSeconds counts from the rescue, not from the touch, and is not
// read for the defeat row, whose test returns before that check.
struct AttackRow {
    const char* label;
    bool afterTutorial, secondChance;
    bool rescued;
    double rescueSeconds;  // from the rescue to the level going on
    bool lessonOpened;
};

class AttackTest : public EnemyTest, public testing::WithParamInterface<AttackRow> {};

TEST_P(AttackTest, ReachingThePlayerEndsTheLevelUnlessTheTutorialOrASecondChanceSavesIt) {
    const AttackRow& r = GetParam();
    Build(r.afterTutorial);
    // The tutorial's combat lesson, which the enemy looks up by its type name; past its first fight, so
    // it neither pauses nor shows a panel of its own meanwhile.
    CharacterManager::CombatTutorial = 3;
    auto* lesson = world.Add<TutorialCombat>("Lesson");
    lesson->spawner = spawner;
    lesson->lamp = lamp;
    lesson->BeCareful = world.Object("BeCareful");
    lesson->BeCareful->SetActive(false);
    player->SecondChance = r.secondChance;
    Ref<Enemie> attacker = MakeEnemy({0, 0, 1});
    Ref<Enemie> bystander = MakeEnemy({0, 0, 5});
    world.Frame();

    // Taken just before the touch, so the later time checks measure from the start of the attack.
    const double start = engine.time().time();
    Touch(attacker.get(), "Player");
    EXPECT_TRUE(ui->GameOver);
    EXPECT_TRUE(player->StartEnemyAttack);
    EXPECT_FALSE(lamp->gameObject().activeSelf());
    EXPECT_TRUE(attacker->IsShown());
    world.Frame();
    EXPECT_EQ(Model(bystander.get())->entered.back(), "Idle_b");  // everyone stands still
    // Stops just short of 1.5 s, when the outcome is decided: the attack animation is playing and
    // the attacker is still alive.
    world.Seconds(1.45);
    EXPECT_EQ(Model(attacker.get())->entered.back(), "Attack_a");
    EXPECT_FALSE(attacker->_death);

    // Without a rescue the level stays lost, the lamp's charging and discharging stop, and the
    // attacker stays in the scene.
    if (!r.rescued) {
        world.Seconds(1.2);
        EXPECT_EQ(Fired("LevelFail"), 1);
        EXPECT_TRUE(ui->GameOver);
        EXPECT_EQ(lamp->ChargingSpeed, 0);
        EXPECT_EQ(lamp->DischargingeSpeed, 0);
        EXPECT_TRUE(attacker);
        EXPECT_FALSE(lesson->BeCareful->activeSelf());
        return;
    }
    // The Ref is tested first because a dead enemy is destroyed after its animation, and reading
    // _death through it would then fail.
    ASSERT_TRUE(RunUntil([&] { return attacker && attacker->_death; }, 0.2));
    EXPECT_NEAR(engine.time().time() - start, 1.5, 2 * world.frame);
    // Set in the tutorial row as well, although that player was given no SecondChance: both
    // rescues mark it as used.
    EXPECT_TRUE(player->SecondChanceUse);
    EXPECT_FALSE(player->StartEnemyAttack);
    EXPECT_TRUE(lamp->gameObject().activeSelf());
    EXPECT_EQ(Fired("SecondChance"), 1);
    EXPECT_EQ(player->ComboKill, 0);
    EXPECT_FALSE(bystander->_death);  // beyond the second chance's reach
    ASSERT_TRUE(RunUntil([&] { return !ui->GameOver; }, 2));
    // Counted from the touch, play resumes at 1.5 + 1.5 = 3 s in the tutorial and at 1.5 + 1.0 =
    // 2.5 s with a second chance. Two frames of tolerance cover the stepping.
    EXPECT_NEAR(engine.time().time() - start, 1.5 + r.rescueSeconds, 2 * world.frame);
    EXPECT_EQ(lesson->BeCareful->activeSelf(), r.lessonOpened);
    engine.time().SetTimeScale(1);  // the player's tap closes the warning
    world.Frames(3);
    EXPECT_EQ(Model(bystander.get())->entered.back(), "Idle_a");  // back on its default action
    // One more second shows that no delayed defeat follows the rescue.
    world.Seconds(1);
    EXPECT_EQ(Fired("LevelFail"), 0);
    EXPECT_FALSE(ui->GameOver);
}

INSTANTIATE_TEST_SUITE_P(Level, AttackTest,
                         testing::Values(AttackRow{"Tutorial", false, false, true, 1.5, true},
                                         AttackRow{"SecondChance", true, true, true, 1.0, false},
                                         AttackRow{"Defeat", true, false, false, 0, false}),
                         test::RowName());

}  // namespace
}  // namespace nb::test
