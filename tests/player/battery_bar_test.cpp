// The battery bar as the player reads it: charged, low (red and pulsing) or broken (grey and still), and
// the low-battery warning sounding once each time the charge falls under the mark, never as a loop.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui.h"
#include "player/battery_bar.h"
#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

class BatteryBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.AddProgress();
        ui = world.AddHud();
        lamp = world.AddLamp();
        ui->PlayerLamp = lamp;
        bar = world.Add<BatteryBar>("Battery");
        bar->Charge = ui->Charge;
        bar->Frame = world.Child<Image>("BatteryFrame");
        world.Frame();
        lamp->Initialize();
        world.Frame();
    }

    // Puts the charge at `share` of the full battery, with the lamp neither draining nor charging.
    void HoldAt(float share) {
        lamp->DischargingeSpeed = 0;
        lamp->ChargingSpeed = 0;
        lamp->Capacity = share * lamp->MaxCapacity;
    }

    // Drains (lit) or charges (dark) at 10 units a second until the charge crosses `share`.
    void RunTo(float share) {
        const bool down = lamp->Capacity > share * lamp->MaxCapacity;
        lamp->ItsOff = !down;
        lamp->ToggleLamp();
        lamp->DischargingeSpeed = lamp->ChargingSpeed = 10;
        for (int i = 0; i < 6000 && (down ? lamp->Capacity > share * lamp->MaxCapacity
                                          : lamp->Capacity < share * lamp->MaxCapacity);
             ++i)
            world.Frame();
        world.Frame();
        HoldAt(lamp->Capacity / lamp->MaxCapacity);
    }

    test::PlayerWorld world;
    GameUI* ui = nullptr;
    Lamp* lamp = nullptr;
    BatteryBar* bar = nullptr;
};

struct LookCase {
    const char* label;
    float share;
    bool broken;
    Color BatteryBar::*colour;  // the fill's colour at the pulse's rest
    bool low;
};

class BatteryBarLookTest : public BatteryBarTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(BatteryBarLookTest, TheFillSaysWhatStateTheBatteryIsIn) {
    const LookCase& c = GetParam();
    HoldAt(c.share);
    lamp->IsBroken = c.broken;
    lamp->ItsOff = c.broken;
    world.Frame();
    EXPECT_EQ(bar->Low, c.low);
    // Each look is told apart from the others by its colour alone.
    const Color want = bar->*c.colour;
    const Color got = ui->Charge->color;
    if (c.low) {
        // The pulse brightens the red, never towards the charged yellow or the broken grey.
        EXPECT_GT(got.r, 0.9f);
        EXPECT_LT(got.g, 0.6f);
        EXPECT_LT(got.b, 0.5f);
    } else {
        EXPECT_EQ(got, want);
        EXPECT_EQ(bar->transform().localScale().x, 1.0f);
        EXPECT_EQ(bar->Frame->color, bar->FrameColor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, BatteryBarLookTest,
    ::testing::Values(LookCase{"Full", 1.0f, false, &BatteryBar::ChargedColor, false},
                      LookCase{"JustAtTheMark", 0.2f, false, &BatteryBar::ChargedColor, false},
                      LookCase{"JustUnderTheMark", 0.199f, false, &BatteryBar::LowColor, true},
                      LookCase{"Empty", -0.01f, false, &BatteryBar::LowColor, true},
                      LookCase{"BrokenWhileCharged", 0.8f, true, &BatteryBar::BrokenColor, false},
                      LookCase{"BrokenWhileLow", 0.1f, true, &BatteryBar::BrokenColor, false}),
    test::RowName());

TEST_F(BatteryBarTest, TheLowBarPulsesInGameTimeAndStandsStillWhilePaused) {
    HoldAt(0.1f);
    float lo = 1, hi = 0, smallest = 2, largest = 0;
    const int frames = static_cast<int>(bar->PulseSeconds * 60) + 2;
    for (int i = 0; i < frames; ++i) {
        world.Frame();
        lo = std::min(lo, bar->PulsePhase());
        hi = std::max(hi, bar->PulsePhase());
        smallest = std::min(smallest, bar->transform().localScale().x);
        largest = std::max(largest, bar->transform().localScale().x);
    }
    EXPECT_LT(lo, 0.05f);
    EXPECT_GT(hi, 0.95f);
    EXPECT_GT(largest - smallest, bar->PulseScale * 0.9f) << "the bar does not swell";
    EXPECT_GT(bar->Frame->color.r, bar->FrameColor.r) << "the frame does not warm to the warning";

    world.engine.time().SetTimeScale(0);
    const float phase = bar->PulsePhase();
    world.Frames(10);
    EXPECT_EQ(bar->PulsePhase(), phase);
    world.engine.time().SetTimeScale(1);

    HoldAt(0.5f);
    world.Frame();
    EXPECT_EQ(bar->PulsePhase(), 0.0f);
    EXPECT_EQ(bar->transform().localScale().x, 1.0f);
}

TEST_F(BatteryBarTest, TheWarningSoundsOncePerFallUnderTheMark) {
    RunTo(0.19f);
    EXPECT_EQ(world.Fired("BatteryLow"), 1);
    // Running on down to empty and sitting there is the same fall: no repeat, no loop.
    RunTo(0.0f);
    world.Frames(120);
    EXPECT_EQ(world.Fired("BatteryLow"), 1);
    // Charged just past the mark and lit again: hovering at the mark does not nag.
    RunTo(0.22f);
    RunTo(0.15f);
    EXPECT_EQ(world.Fired("BatteryLow"), 1);
    // Charged well clear of it, the next fall warns again.
    RunTo(0.3f);
    RunTo(0.1f);
    EXPECT_EQ(world.Fired("BatteryLow"), 2);
}

TEST_F(BatteryBarTest, ABrokenLampNeitherPulsesNorWarns) {
    lamp->IsBroken = true;
    lamp->ItsOff = true;
    HoldAt(0.1f);
    world.Frames(30);
    EXPECT_FALSE(bar->Low);
    EXPECT_EQ(bar->PulsePhase(), 0.0f);
    EXPECT_EQ(world.Fired("BatteryLow"), 0);
    // Repaired while still low, the bar warns: the player has not been told yet.
    lamp->IsBroken = false;
    world.Frame();
    EXPECT_TRUE(bar->Low);
    EXPECT_EQ(world.Fired("BatteryLow"), 1);
}

}  // namespace
}  // namespace nb
