// The lamp: battery drain and recharge, spare batteries, the frozen battery, breaking, masks, beam geometry,
// the values taken from upgrades, and the darkness fade-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// 100 units of charge last 9 seconds, so a frame at 60 fps takes about 0.185.
constexpr float kDrainPerFrame = 11.111111f / 60;
// Recharging takes twice as long, 18 seconds for 100 units, or about 0.093 a frame.
constexpr float kChargePerFrame = 5.555555f / 60;

// A lamp held by nobody, with the HUD running its battery step, initialized for a level.
class LampTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }

    // The upgrade data is registered before the progress object and the lamp exist, because
    // Initialize works out the lamp's values from it. An empty object leaves the base values, such
    // as a capacity of 100. Fixtures that need other data override SetUp and call this once with
    // their own.
    void Build(const std::string& upgradesData = "{}") {
        world.engine.resources().AddSource("UpgradesData", upgradesData);
        world.AddProgress();
        ui = world.AddHud();
        lamp = world.AddLamp();
        world.Frame();
        lamp->Initialize();
    }

    // The chances written by the break checks so far, in order.
    std::vector<float> Chances() {
        // rfind with position 0 matches at the start of the text alone, so it works as a prefix
        // test. The 9 is the length of "Chance = ", which leaves strtof at the number; a change to
        // the log text has to be followed here.
        std::vector<float> out;
        for (const LogEntry& e : world.log().entries())
            if (e.level == LogLevel::Info && e.text.rfind("Chance = ", 0) == 0)
                out.push_back(std::strtof(e.text.c_str() + 9, nullptr));
        return out;
    }

    test::PlayerWorld world;
    GameUI* ui = nullptr;
    Lamp* lamp = nullptr;
};

TEST_F(LampTest, LitLampGoesDarkAfterNineSeconds) {
    ASSERT_FLOAT_EQ(lamp->MaxCapacity, 100);
    ASSERT_FLOAT_EQ(lamp->DischargingeSpeed, 11.111111f);
    // After 8.9 seconds about 98.9 of the 100 units are gone; the next 0.2 seconds use up the
    // rest.
    world.Seconds(8.9);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_GT(lamp->Capacity, 0);
    EXPECT_EQ(world.Fired("BatteryOff"), 0);
    world.Seconds(0.2);
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_GE(world.Fired("BatteryOff"), 1);
    EXPECT_EQ(lamp->Mask->sprite, "off");
}

TEST_F(LampTest, DarkLampIsFullAgainAfterEighteenSeconds) {
    ASSERT_FLOAT_EQ(lamp->ChargingSpeed, 5.555555f);
    // ToggleLamp does not flip the state. It applies the current ItsOff to the masks and the
    // light, so the flag has to be set first.
    lamp->ItsOff = true;
    lamp->ToggleLamp();
    lamp->Capacity = 0;
    // 17.9 seconds bring back about 99.4 units. By 18.1 the sum would be above 100, so the exact
    // 100 also shows the cut at the maximum.
    world.Seconds(17.9);
    EXPECT_LT(lamp->Capacity, 100);
    world.Seconds(0.2);
    EXPECT_FLOAT_EQ(lamp->Capacity, 100);
    EXPECT_FLOAT_EQ(ui->Charge->fillAmount(), 1);
}

TEST_F(LampTest, EmptyBatteryWithoutSpareGoesDarkAndRechargesNextFrame) {
    // One frame drains 0.185 from 0.1 and leaves about -0.085. The charge is allowed below zero
    // and keeps that debt, while the gauge shows 0.
    lamp->Capacity = 0.1f;
    world.Frame();
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_NEAR(lamp->Capacity, 0.1f - kDrainPerFrame, 1e-6);
    EXPECT_LT(lamp->Capacity, 0);
    EXPECT_FLOAT_EQ(ui->Charge->fillAmount(), 0);
    EXPECT_EQ(world.Fired("BatteryOff"), 1);
    EXPECT_EQ(world.Fired("Battery"), 0);

    world.Frame();
    // Charging continues from the negative value: -0.085 + 0.093 is about 0.007. The event is not
    // fired a second time, because the lamp is already dark.
    EXPECT_NEAR(lamp->Capacity, 0.1f - kDrainPerFrame + kChargePerFrame, 1e-6);
    EXPECT_EQ(world.Fired("BatteryOff"), 1);
}

TEST_F(LampTest, LampLitWithEmptyBatteryGoesDarkAgain) {
    lamp->ItsOff = true;
    lamp->ToggleLamp();
    // 0.01 is less than one frame's drain, so switching the lamp on gains a single frame of light
    // at most.
    lamp->Capacity = 0.01f;
    lamp->ItsOff = false;  // the player switches it on anyway
    lamp->ToggleLamp();
    world.Frame();
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_EQ(lamp->Mask->sprite, "off");
}

struct SpareCase {
    const char* label;
    const char* upgrades;
};

class SpareBatteryTest : public LampTest, public ::testing::WithParamInterface<SpareCase> {
protected:
    // The data has to be chosen before Build initializes the lamp, so SetUp is replaced, not
    // extended.
    void SetUp() override { Build(GetParam().upgrades); }
};

TEST_P(SpareBatteryTest, KeepsTheLampLitAndIsReadyAgainAfterTheCooldown) {
    // The level has to be set first, since SetBatteryCooldownCharge derives the charge and the
    // cooldown from it.
    lamp->BatteryLevel = 1;
    lamp->SetBatteryCooldownCharge();
    ASSERT_FLOAT_EQ(lamp->BatteryValue, 45);
    ASSERT_FLOAT_EQ(lamp->BatteryCooldown, 18);
    // The spare becomes ready during a frame, not in the call above.
    world.Frame();
    ASSERT_TRUE(lamp->BatteryReady);

    lamp->Capacity = 0.1f;
    world.Frame();
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_FALSE(lamp->BatteryReady);
    EXPECT_EQ(world.Fired("Battery"), 1);
    EXPECT_EQ(world.Fired("BatteryOff"), 0);
    // The spare is added to what is left after the drain: 0.1 - 0.185 + 45 = 44.915. With a
    // maximum of 40 this is too much, but it stays uncut for this frame.
    EXPECT_NEAR(lamp->Capacity, 0.1f - kDrainPerFrame + 45, 1e-5);

    // The next battery step drains as usual and cuts a charge above the maximum.
    world.Frame();
    // The second row is cut from 44.73 to 40 here, while the first keeps 44.73 of its 100.
    EXPECT_NEAR(lamp->Capacity, std::min(0.1f - 2 * kDrainPerFrame + 45, lamp->MaxCapacity), 1e-5);

    // A dark lamp charges, so it cannot run empty and call on the spare again while the cooldown
    // is being timed. With the frame above, the two waits end just before and just after 18
    // seconds.
    lamp->ItsOff = true;  // rest the lamp; the cooldown runs regardless
    world.Seconds(17.8);
    EXPECT_FALSE(lamp->BatteryReady);
    world.Seconds(0.3);
    EXPECT_TRUE(lamp->BatteryReady);
}

// The spare holds 45, so a base capacity of 100 leaves room for it and one of 40 does not.
INSTANTIATE_TEST_SUITE_P(Capacities, SpareBatteryTest,
                         ::testing::Values(SpareCase{"BelowFull", "{}"},
                                           SpareCase{"AboveFull", R"({"CapacityBase": 40})"}),
                         test::RowName());

struct FrozenCase {
    const char* label;
    std::function<void(test::PlayerWorld&, GameUI&, Lamp&)> freeze;
};

class FrozenBatteryTest : public LampTest, public ::testing::WithParamInterface<FrozenCase> {};

// A running lit lamp would lose about 11 units in the second waited here. The cut to the maximum
// is separate from drain and charge and still happens while they are stopped, even with the time
// scale at 0.
TEST_P(FrozenBatteryTest, KeepsTheChargeButCutsItToTheMaximum) {
    GetParam().freeze(world, *ui, *lamp);
    lamp->Capacity = 50;
    world.Seconds(1);
    EXPECT_FLOAT_EQ(lamp->Capacity, 50);
    EXPECT_FLOAT_EQ(ui->Charge->fillAmount(), 0.5f);
    lamp->Capacity = 150;
    world.Frame();
    EXPECT_FLOAT_EQ(lamp->Capacity, 100);
}

INSTANTIATE_TEST_SUITE_P(
    States, FrozenBatteryTest,
    ::testing::Values(
        FrozenCase{"Paused", [](test::PlayerWorld& w, GameUI&, Lamp&) { w.engine.time().SetTimeScale(0); }},
        FrozenCase{"Lost", [](test::PlayerWorld&, GameUI& ui, Lamp&) { ui.GameOver = true; }},
        FrozenCase{"Completed", [](test::PlayerWorld&, GameUI& ui, Lamp&) { ui.Completed = true; }},
        FrozenCase{"Broken", [](test::PlayerWorld&, GameUI&, Lamp& l) { l.IsBroken = true; }}),
    test::RowName());

// Initialize does not repair the lamp or use up the spare. Afterwards the lamp can therefore be
// lit and marked broken at once, and a caller that wants it whole has to clear IsBroken itself.
TEST_F(LampTest, InitializeRefillsAndLightsButKeepsBrokenAndSpare) {
    lamp->Capacity = 20;
    lamp->ItsOff = true;
    lamp->ToggleLamp();
    lamp->IsBroken = true;
    lamp->BatteryReady = true;
    lamp->Initialize();
    EXPECT_FLOAT_EQ(lamp->Capacity, 100);
    EXPECT_FALSE(lamp->ItsOff);
    EXPECT_EQ(lamp->Mask->sprite, "beam");
    EXPECT_TRUE(lamp->IsBroken);
    EXPECT_TRUE(lamp->BatteryReady);
}

// The sprite and the inversion belong together: the beam shape is drawn with an inverted mask, the
// dark shape with a plain one.
struct MaskCase {
    const char* label;
    bool off;
    const char* sprite;
    bool inverted;
};

class MaskTest : public LampTest, public ::testing::WithParamInterface<MaskCase> {};

// The main mask and the radar's must change together, or the radar would show a beam that the lamp
// no longer has.
TEST_P(MaskTest, ShowsTheShapeOfTheState) {
    const MaskCase& c = GetParam();
    lamp->ItsOff = c.off;
    lamp->ToggleLamp();
    EXPECT_EQ(lamp->Mask->sprite, c.sprite);
    EXPECT_EQ(lamp->Mask->invertMask, c.inverted);
    EXPECT_EQ(lamp->RadarMaskImage->sprite, c.sprite);
    EXPECT_EQ(lamp->RadarMask->invertMask, c.inverted);
    // The beam's light goes out with the lamp.
    EXPECT_EQ(lamp->BeamLight->enabled(), !c.off);
}

INSTANTIATE_TEST_SUITE_P(States, MaskTest,
                         ::testing::Values(MaskCase{"Lit", false, "beam", true},
                                           MaskCase{"Dark", true, "off", false}),
                         test::RowName());

struct BeamCase {
    const char* label;
    float width;
    float leftZ, rightZ, spot, maskX;
};

class BeamGeometryTest : public LampTest, public ::testing::WithParamInterface<BeamCase> {};

TEST_P(BeamGeometryTest, FollowsTheWidthEveryFrame) {
    const BeamCase& c = GetParam();
    // Nothing is called after the change; the next frame has to pick up the new width.
    lamp->BeamWidth = c.width;
    world.Frame();
    EXPECT_TRUE(lamp->leftBorder->localRotation() == Quaternion::Euler(0, 0, c.leftZ));
    EXPECT_TRUE(lamp->RightBorder->localRotation() == Quaternion::Euler(0, 0, c.rightZ));
    EXPECT_FLOAT_EQ(lamp->BeamLight->spotAngle, c.spot);
    EXPECT_TRUE(lamp->LampMask->localScale() == Vector3(c.maskX, 2, 1));
}

// The test curve maps 0 → 0.5 and 1 → 2, so 0.2 → 0.8.
INSTANTIATE_TEST_SUITE_P(Widths, BeamGeometryTest,
                         ::testing::Values(BeamCase{"Default", 0.2f, 72, -72, 50, 8},
                                           BeamCase{"Full", 1, 0, 0, 170, 20}),
                         test::RowName());

TEST_F(LampTest, DarknessFadesInOverFortyFrames) {
    EXPECT_FLOAT_EQ(lamp->LampImages[0]->color.a, 0);
    // Each frame adds 0.02 to the alpha: 38 frames give 0.76 and one more gives 0.78. The later
    // frames show that it stops there.
    world.Frames(38);
    EXPECT_NEAR(lamp->LampImages[1]->color.a, 0.76f, 1e-4);
    world.Frames(1);
    EXPECT_NEAR(lamp->LampImages[0]->color.a, 0.78f, 1e-4);
    world.Frames(20);
    for (const Ref<Image>& image : lamp->LampImages) {
        EXPECT_NEAR(image->color.a, 0.78f, 1e-4);
        EXPECT_EQ(image->color.r + image->color.g + image->color.b, 0);
    }
}

// --- breaking

class BreakTest : public LampTest {
protected:
    void SetUp() override {
        Build();
        CharacterManager::CombatTutorialCompleted = true;
        // This has to follow Build, whose Initialize would overwrite it with the speed from the
        // upgrades.
        lamp->DischargingeSpeed = 0;  // keep the lamp lit through long checks
    }
};

TEST_F(BreakTest, DarkLampNeitherBreaksNorRaisesTheChance) {
    lamp->ItsOff = true;
    lamp->ToggleLamp();
    // A chance of 1 breaks a lit lamp at its next check, so surviving the checks at 10, 20 and 30
    // seconds is due to the dark alone.
    lamp->startChance = 1;
    lamp->UpChance = 0.5f;
    lamp->StartBrokenCheck();
    world.Seconds(35);
    EXPECT_FALSE(lamp->IsBroken);
    // UpChance would have given 1, 1.5, 2 if checks in the dark raised the chance.
    EXPECT_EQ(Chances(), (std::vector<float>{1, 1, 1}));

    lamp->ItsOff = false;
    lamp->ToggleLamp();
    // The dark checks did not end the run, so the fourth one comes at 40 seconds, within this
    // wait, and finds the lamp lit.
    world.Seconds(10);
    EXPECT_TRUE(lamp->IsBroken);
    EXPECT_TRUE(lamp->ItsOff);
    EXPECT_EQ(lamp->Mask->sprite, "off");
    EXPECT_TRUE(ui->BrokenButton->activeSelf());
    EXPECT_EQ(world.Fired("BatteryOff"), 1);
    // A broken lamp ends its check: no more lines.
    world.Seconds(30);
    EXPECT_EQ(Chances().size(), 4u);
}

TEST(BreakChanceTest, GrowsByUpChanceAfterEveryCheckThatHolds) {
    std::size_t longest = 0;
    // A fixed set of seeds makes the outcomes repeatable, and each seed gets a new world so that
    // no chance or log line carries over.
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        test::PlayerWorld world(seed);
        world.AddProgress();
        GameUI* ui = world.AddHud();
        Lamp* lamp = world.AddLamp();
        world.Frame();
        CharacterManager::CombatTutorialCompleted = true;
        lamp->Initialize();
        lamp->DischargingeSpeed = 0;
        lamp->startChance = 0.1f;
        lamp->UpChance = 0.05f;
        lamp->StartBrokenCheck();
        // The chance grows from 0.1 by 0.05 with each check and gets to about 1 at the nineteenth,
        // due at 190 seconds, so 200 seconds leave enough time for a break.
        world.Seconds(200);

        std::vector<float> chances;
        for (const LogEntry& e : world.log().entries())
            if (e.text.rfind("Chance = ", 0) == 0)
                chances.push_back(std::strtof(e.text.c_str() + 9, nullptr));
        ASSERT_FALSE(chances.empty()) << "seed " << seed;
        for (std::size_t k = 0; k < chances.size(); ++k)
            EXPECT_NEAR(chances[k], 0.1f + 0.05f * static_cast<float>(k), 1e-5) << "seed " << seed;
        EXPECT_TRUE(lamp->IsBroken) << "seed " << seed;
        EXPECT_TRUE(ui->BrokenButton->activeSelf()) << "seed " << seed;
        longest = std::max(longest, chances.size());
    }
    // If the lamp broke at the first check for each seed, the loop above would never see the
    // chance grow. At least one run must have logged three checks.
    EXPECT_GE(longest, 3u);
}

TEST_F(BreakTest, StartingAgainReplacesTheRunningCheck) {
    lamp->startChance = 0;
    lamp->StartBrokenCheck();
    world.Seconds(5);
    ui->BrokenButton->SetActive(true);
    // The restart at 5 seconds moves the next check from 10 to 15. Nothing may be logged by 11
    // seconds, one line by 16 and two by 26; a first check still running would add its own.
    lamp->StartBrokenCheck();
    EXPECT_FALSE(ui->BrokenButton->activeSelf());
    world.Seconds(6);  // the first check would have been due at 10 s
    EXPECT_TRUE(Chances().empty());
    world.Seconds(5);
    EXPECT_EQ(Chances().size(), 1u);
    world.Seconds(10);
    EXPECT_EQ(Chances().size(), 2u);
}

TEST_F(BreakTest, StopClearsTheChancesAndEndsTheCheck) {
    lamp->startChance = 0.3f;
    lamp->UpChance = 0.1f;
    lamp->StartBrokenCheck();
    world.Seconds(5);
    lamp->StopBrokenCheck();
    // The chances are cleared, not just the timer, so a check started later stays at 0 until they
    // are set again.
    EXPECT_EQ(lamp->startChance, 0);
    EXPECT_EQ(lamp->UpChance, 0);
    world.Seconds(30);
    EXPECT_TRUE(Chances().empty());
}

TEST_F(LampTest, StartsAtTheRecordsBreakingChance) {
    EXPECT_FLOAT_EQ(lamp->startChance, 0.1f);
}

TEST_F(LampTest, NoBreakCheckBeforeTheCombatTutorialIsDone) {
    // A running check would have written lines at 10 and 20 seconds.
    world.Seconds(25);
    EXPECT_TRUE(Chances().empty());
}

// --- values from the upgrades

struct UpgradeCase {
    const char* label;
    const char* upgradesData;
    const char* key;  // stored upgrade level
    int level;
    // May be null, for rows that depend on no ability level.
    std::function<void(Lamp&)> prepare;  // ability levels of the run
    std::function<float(const Lamp&)> value;
    float expected;
};

class UpgradeValueTest : public ::testing::TestWithParam<UpgradeCase> {};

TEST_P(UpgradeValueTest, AddsTheBoughtLevelsToTheBase) {
    const UpgradeCase& c = GetParam();
    test::PlayerWorld world;
    world.engine.resources().AddSource("UpgradesData", c.upgradesData);
    // The stored level and the data are both in place before AddProgress, so no object can read
    // them too early.
    world.engine.settings().SetInt(c.key, c.level);
    world.AddProgress();
    world.AddHud();
    Lamp* lamp = world.AddLamp();
    world.Frame();
    // Ability levels go in before Initialize, which works them into the values. An empty
    // std::function throws when called, hence the test.
    if (c.prepare) c.prepare(*lamp);
    lamp->Initialize();
    EXPECT_FLOAT_EQ(c.value(*lamp), c.expected);
}

// Bought levels add up the entries of the list, and a level beyond its end adds no more: level 5
// of a list with 10 and 20 gives 100 + 30 = 130. Ability levels then multiply the sum, as in
// (5.555555 + 1) * 1.1 for charging and (100 + 50) * 1.2 for power. The spare's cooldown falls
// from 18 at level 1 to 14 at level 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UpgradeValueTest,
    ::testing::Values(UpgradeCase{"Capacity", R"({"CapacityValues": [{"value": 10}, {"value": 20}]})",
                                  "Capacity", 1, nullptr, [](const Lamp& l) { return l.MaxCapacity; }, 110},
                      UpgradeCase{"CapacityRefills", R"({"CapacityValues": [{"value": 10}]})", "Capacity", 1,
                                  nullptr, [](const Lamp& l) { return l.Capacity; }, 110},
                      UpgradeCase{"LevelBeyondTheList",
                                  R"({"CapacityValues": [{"value": 10}, {"value": 20}]})", "Capacity", 5,
                                  nullptr, [](const Lamp& l) { return l.MaxCapacity; }, 130},
                      UpgradeCase{"Discharge", R"({"DischargeValues": [{"value": -1.111111}]})", "Discharge",
                                  1, nullptr, [](const Lamp& l) { return l.DischargingeSpeed; }, 10},
                      UpgradeCase{"Width", R"({"WidthValues": [{"value": 0.1}, {"value": 0.1}]})",
                                  "BeamWidth", 1, nullptr, [](const Lamp& l) { return l.BeamWidth; }, 0.3f},
                      UpgradeCase{"ChargingWithRecharge", R"({"ChargingValues": [{"value": 1}]})", "Charging",
                                  1, [](Lamp& l) { l.RechargeLevel = 1; },
                                  [](const Lamp& l) { return l.ChargingSpeed; }, 1.1f * 6.555555f},
                      UpgradeCase{"PowerWithDamageUp", R"({"PowerValues": [{"value": 50}]})", "Power", 1,
                                  [](Lamp& l) { l.PowerLevel = 2; }, [](const Lamp& l) { return l.Power; },
                                  1.2f * 150},
                      UpgradeCase{"BatteryLevels", "{}", "Capacity", 0, [](Lamp& l) { l.BatteryLevel = 3; },
                                  [](const Lamp& l) { return l.BatteryCooldown; }, 14}),
    test::RowName());

}  // namespace
}  // namespace nb
