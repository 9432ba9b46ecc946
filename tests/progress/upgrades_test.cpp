// The upgrades model: loading levels and lists, the sum of a kind's values, and the affordability rule.
#include <gtest/gtest.h>

#include "support/hud_world.h"

namespace nb {
namespace {

class UpgradesTest : public ::testing::Test {
protected:
    test::HudWorld world;
};

TEST_F(UpgradesTest, CreationTakesTheAssetAndTheStoredLevels) {
    world.settings().SetInt("Capacity", 1);
    world.settings().SetInt("BeamWidth", 1);
    world.settings().SetInt("RotationSpeed", 2);
    world.Boot();
    UpgradesManager& u = *world.upgrades;
    EXPECT_FLOAT_EQ(u.PowerBase, 90);
    EXPECT_FLOAT_EQ(u.ChargingBase, 5.5f);
    ASSERT_EQ(u.CapacityValues.size(), 2u);
    EXPECT_EQ(u.CapacityValues[1].points, 200);
    EXPECT_TRUE(u.DischargeValues.empty());
    EXPECT_EQ(UpgradesManager::CapacityLevel, 1);
    EXPECT_EQ(UpgradesManager::WidthLevel, 1);
    EXPECT_EQ(UpgradesManager::RotationSpeedLevel, 2);
    EXPECT_EQ(UpgradesManager::ChargingLevel, 0);  // absent key
}

TEST_F(UpgradesTest, WithNothingBoughtEveryParameterIsItsBase) {
    world.Boot();
    for (UpgradeKind kind : {UpgradeKind::Capacity, UpgradeKind::Charging, UpgradeKind::Discharge,
                             UpgradeKind::Power, UpgradeKind::Width, UpgradeKind::RotationSpeed})
        EXPECT_EQ(world.upgrades->Sum(kind), 0.0f) << UpgradesManager::Key(kind);
    EXPECT_FLOAT_EQ(world.upgrades->RotationSpeedBase - world.upgrades->Sum(UpgradeKind::RotationSpeed), 10);
}

TEST_F(UpgradesTest, SumAddsTheBoughtEntriesAndNeverReadsPastTheList) {
    world.Boot();
    struct Case {
        UpgradeKind kind;
        int level;
        float sum;
    };
    const Case cases[] = {
        {UpgradeKind::Capacity, 1, 10},        {UpgradeKind::Capacity, 2, 30},
        {UpgradeKind::Capacity, 9, 30},  // a stored level above the list counts as the whole list
        {UpgradeKind::Capacity, -3, 0},  // a negative one as nothing bought
        {UpgradeKind::Discharge, 4, 0},  // an empty list has no levels
        {UpgradeKind::RotationSpeed, 2, 3.5f},
    };
    for (const Case& c : cases) {
        UpgradesManager::Level(c.kind) = c.level;
        EXPECT_FLOAT_EQ(world.upgrades->Sum(c.kind), c.sum)
            << UpgradesManager::Key(c.kind) << " at " << c.level;
    }
    // Rotation subtracts: entries 1.5 and 2.0 from base 10 give 6.5 seconds a turn.
    EXPECT_FLOAT_EQ(world.upgrades->RotationSpeedBase - world.upgrades->Sum(UpgradeKind::RotationSpeed),
                    6.5f);
}

TEST_F(UpgradesTest, TheNextLevelIsAffordableFromExactlyItsPrice) {
    world.Boot();
    struct Case {
        UpgradeKind kind;
        int level;
        int points;
        bool affordable;
    };
    const Case cases[] = {
        {UpgradeKind::Capacity, 0, 99, false},
        {UpgradeKind::Capacity, 0, 100, true},  // equal is enough
        {UpgradeKind::Capacity, 1, 199, false},
        {UpgradeKind::Capacity, 1, 200, true},
        {UpgradeKind::Capacity, 2, 1000000, false},   // maxed
        {UpgradeKind::Capacity, 7, 1000000, false},   // beyond the list
        {UpgradeKind::Discharge, 0, 1000000, false},  // no levels at all
        {UpgradeKind::RotationSpeed, -1, 100, true},  // a negative level prices the first entry
    };
    for (const Case& c : cases) {
        UpgradesManager::Level(c.kind) = c.level;
        CurrencyManager::SetPoints(c.points);
        EXPECT_EQ(world.upgrades->CanBuy(c.kind), c.affordable)
            << UpgradesManager::Key(c.kind) << " at " << c.level << " with " << c.points;
    }
}

TEST_F(UpgradesTest, AnyAffordableLooksAtEveryKind) {
    world.Boot();
    CurrencyManager::SetPoints(49);
    EXPECT_FALSE(world.upgrades->AnyAffordable());
    CurrencyManager::SetPoints(50);  // only charging (50) is affordable
    EXPECT_TRUE(world.upgrades->AnyAffordable());
    UpgradesManager::ChargingLevel = 1;  // maxed now
    EXPECT_FALSE(world.upgrades->AnyAffordable());
}

TEST_F(UpgradesTest, MissingAssetKeepsTheDefaultsAndSaysSo) {
    world.engine.resources().AddSource("UpgradesData", "not json");
    world.Boot();
    EXPECT_FLOAT_EQ(world.upgrades->CapacityBase, 100);
    EXPECT_TRUE(world.upgrades->CapacityValues.empty());
    EXPECT_TRUE(world.Logged(LogLevel::Error, "UpgradesData"));
    EXPECT_FALSE(world.upgrades->AnyAffordable());
}

}  // namespace
}  // namespace nb
