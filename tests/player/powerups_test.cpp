// Power-ups: firing from the HUD buttons, the stock kept in stored settings, the empty marker, the button
// size, and the world reward window's random and fixed rewards.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "platform/analytics.h"
#include "player/powerups.h"
#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Tests how power-ups are spent through HUD buttons and granted by the reward window. Both sides
// meet in the stock, a counter per type reached through PowerUpStock and stored in the settings
// under that type's key. The button tests load a level, give a button its stock, press it and
// compare counter, setting, label, sound and analytics event. The reward tests need just a world
// and a window, and check that grants add to the stock already held.
class PowerUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.AddProgress();
        ui = world.AddHud();
        lamp = world.AddLamp();
        world.AddPlayer(lamp);
        level = world.AddLevel({{0, 0, 0}});
        world.Frame();
        lamp->Initialize();
    }

    // A HUD button for `type` made after the progress record is loaded, as the HUD's buttons are.
    PowerUpButton* Button(PowerUpType type, int stock) {
        // Set before the button becomes active, because the button reads its stock into the label
        // and marker when it is created.
        PowerUpStock(type) = stock;
        GameObject* g = world.Object("PowerButton");
        // The object stays inactive while its fields are filled. On an active object the component
        // would start as soon as it is added, before it had a type, a label or a marker.
        g->SetActive(false);
        auto* button = g->AddComponent<PowerUpButton>();
        button->type = type;
        button->Count = world.Child<Text>("Count");
        button->CountNull = world.Object("CountNull");
        button->CountNull->SetActive(false);
        button->levelController = level;
        g->SetActive(true);
        return button;
    }

    test::PlayerWorld world;
    GameUI* ui = nullptr;
    Lamp* lamp = nullptr;
    LevelController* level = nullptr;
};

// One power-up type with the settings key, sound and analytics event its use must produce. The
// effect check is left null where the row has nothing to verify on the lamp.
struct UseCase {
    const char* label;
    PowerUpType type;
    const char* key;
    const char* sound;
    const char* analytics;
    std::function<void(const Lamp&)> effect;
};

class UsePowerUpTest : public PowerUpTest, public ::testing::WithParamInterface<UseCase> {};

TEST_P(UsePowerUpTest, FiresTheEffectAndStoresTheStock) {
    const UseCase& c = GetParam();
    // Below the maximum of 100, so the accumulator's refill can be seen.
    lamp->Capacity = 30;
    // A stock of 2 leaves 1 after use, which keeps the empty marker hidden.
    PowerUpButton* button = Button(c.type, 2);
    button->UsePowerUp();
    EXPECT_EQ(PowerUpStock(c.type), 1);
    // The fallback of -1 tells a key that was never written from a stored count.
    EXPECT_EQ(world.engine.settings().GetInt(c.key, -1), 1);
    EXPECT_EQ(button->Count->text, "1");
    EXPECT_FALSE(button->CountNull->activeSelf());
    EXPECT_EQ(world.Fired(c.sound), 1);
    EXPECT_EQ(world.Events(c.analytics), 1);
    // Calling an empty std::function throws, so rows without an effect are skipped.
    if (c.effect) c.effect(*lamp);
}

// The number at the end of each event name is the type's numeric value, 0 for killAll up to 3 for
// accumulator.
INSTANTIATE_TEST_SUITE_P(
    Types, UsePowerUpTest,
    ::testing::Values(
        UseCase{"KillAll", PowerUpType::killAll, "KillAllCount", "KilAll", "Power_use_0", nullptr},
        UseCase{"Backlight", PowerUpType::backlight, "BacklightCount", "Backlight", "Power_use_1",
                [](const Lamp& l) { EXPECT_TRUE(l.Backlight); }},
        UseCase{"Paralyzer", PowerUpType::paralyzer, "ParalyzerCount", "Paralize", "Power_use_2", nullptr},
        UseCase{"Accumulator", PowerUpType::accumulator, "AccumulatorCount", "Accumulator", "Power_use_3",
                [](const Lamp& l) { EXPECT_FLOAT_EQ(l.Capacity, l.MaxCapacity); }}),
    test::RowName());

TEST_F(PowerUpTest, UsingTheLastKillAllShowsTheEmptyMarkerAndKeepsTheButton) {
    PowerUpButton* button = Button(PowerUpType::killAll, 1);
    button->UsePowerUp();
    EXPECT_EQ(CharacterManager::KillAllCount, 0);
    // Running out stores a zero under the key instead of removing it.
    EXPECT_TRUE(world.engine.settings().HasKey("KillAllCount"));
    EXPECT_EQ(world.engine.settings().GetInt("KillAllCount", -1), 0);
    EXPECT_EQ(button->Count->text, "0");
    EXPECT_TRUE(button->CountNull->activeSelf());
    EXPECT_TRUE(button->gameObject().activeInHierarchy());

    // With the stock at 0 the second press takes the refusal path: the KilAll sound and the event
    // stay at one from the first press, and the count does not go below zero.
    button->UsePowerUp();
    EXPECT_EQ(world.Fired("PowerUpNo"), 1);
    EXPECT_EQ(world.Fired("KilAll"), 1);
    EXPECT_EQ(world.Events("Power_use_0"), 1);
    EXPECT_EQ(CharacterManager::KillAllCount, 0);
}

TEST_F(PowerUpTest, WithoutStockOnlyPlaysPowerUpNo) {
    lamp->Capacity = 30;
    PowerUpButton* button = Button(PowerUpType::accumulator, 0);
    EXPECT_TRUE(button->CountNull->activeSelf());  // shown at creation
    button->UsePowerUp();
    EXPECT_EQ(world.Fired("PowerUpNo"), 1);
    EXPECT_EQ(world.Fired("Accumulator"), 0);
    EXPECT_FLOAT_EQ(lamp->Capacity, 30);
    // A refused press writes nothing to the settings. The helper sets the counter directly, so the
    // key was never created.
    EXPECT_FALSE(world.engine.settings().HasKey("AccumulatorCount"));
    EXPECT_TRUE(world.engine.analytics().events().empty());
}

TEST_F(PowerUpTest, ShowsTheStockAtCreationAndTakesAHeightOf100) {
    PowerUpButton* button = Button(PowerUpType::paralyzer, 3);
    auto* rect = button->gameObject().AddComponent<RectTransform>();
    rect->sizeDelta = {150, 40};
    EXPECT_EQ(button->Count->text, "3");
    EXPECT_FALSE(button->CountNull->activeSelf());
    // The height is applied during a frame, not at creation: 40 becomes 100 while the width stays
    // 150.
    world.Frame();
    EXPECT_FLOAT_EQ(rect->size().y, 100);
    EXPECT_FLOAT_EQ(rect->size().x, 150);
}

// --- the world reward

// A reward window whose four icons start hidden.
PowerRewardWindow* RewardWindow(test::PlayerWorld& world) {
    auto* w = world.Add<PowerRewardWindow>("Reward");
    // The icons and labels are indexed by the numeric value of the power-up type.
    for (int i = 0; i < 4; ++i) {
        w->Powers[i] = world.Object("Power" + std::to_string(i));
        w->Powers[i]->SetActive(false);
        w->Counts[i] = world.Child<Text>("Count" + std::to_string(i));
    }
    return w;
}

TEST(RewardTest, RandomRewardGrantsPowerCountPowerUpsAndShowsTheTypesDrawn) {
    // The draw is random, so the test checks what must hold whatever is drawn, over ten seeds.
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        // The checks below count on the stock being back at zero in each new world.
        test::PlayerWorld world(seed);
        PowerRewardWindow* w = RewardWindow(world);
        CharacterManager::BacklightCount = 5;
        // The fixed entries are all zero, so the three power-ups granted can only come from the
        // draw.
        w->SetReward({0, 0, 0, 0}, 3, true);
        int total = 0;
        for (int i = 0; i < 4; ++i) {
            const auto type = static_cast<PowerUpType>(i);
            const int won = w->powers[i];
            total += won;
            EXPECT_EQ(w->Powers[i]->activeSelf(), won >= 1) << "seed " << seed;
            EXPECT_EQ(w->Counts[i]->text, won >= 1 ? std::to_string(won) : "") << "seed " << seed;
            EXPECT_EQ(PowerUpStock(type), won + (type == PowerUpType::backlight ? 5 : 0)) << "seed " << seed;
            // Only types that were drawn are stored. An undrawn backlight has a counter of 5 but
            // still no key.
            EXPECT_EQ(world.engine.settings().GetInt(PowerUpKey(type), -1),
                      won >= 1 ? PowerUpStock(type) : -1);
        }
        EXPECT_EQ(total, 3) << "seed " << seed;
        EXPECT_TRUE(w->random);
        EXPECT_EQ(w->powerCount, 3);
    }
}

TEST(RewardTest, FixedRewardShowsAndGrantsItsEntries) {
    test::PlayerWorld world;
    PowerRewardWindow* w = RewardWindow(world);
    CharacterManager::AccumulatorCount = 4;
    // With random off, the count of 7 plays no part: the entries grant 2 backlights and 1
    // accumulator, nothing more.
    w->SetReward({0, 2, 0, 1}, 7, false);
    EXPECT_FALSE(w->Powers[0]->activeSelf());
    EXPECT_TRUE(w->Powers[1]->activeSelf());
    EXPECT_FALSE(w->Powers[2]->activeSelf());
    EXPECT_TRUE(w->Powers[3]->activeSelf());
    EXPECT_EQ(w->Counts[1]->text, "2");
    EXPECT_EQ(w->Counts[3]->text, "1");
    EXPECT_EQ(CharacterManager::BacklightCount, 2);
    // The grant adds to the existing stock, 4 + 1 = 5.
    EXPECT_EQ(CharacterManager::AccumulatorCount, 5);
    EXPECT_EQ(world.engine.settings().GetInt("BacklightCount"), 2);
    EXPECT_EQ(world.engine.settings().GetInt("AccumulatorCount"), 5);
    EXPECT_FALSE(world.engine.settings().HasKey("KillAllCount"));
}

}  // namespace
}  // namespace nb
