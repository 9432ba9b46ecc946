// The rate-me window: the flow from the world's end to the dialog, the rating, the store page and the
// reward; stopping and restarting the flow.
#include <gtest/gtest.h>

#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "menu_world.h"
#include "menus/rate_me.h"

namespace nb {
namespace {

using test::MenuWorld;

// World 1's last level, played to its end: the reward panel shows and asks for a rating.
class RateMeTest : public ::testing::Test {
protected:
    // Brings up the level with the rating flow not yet started, so each test decides when the
    // world ends. The tutorial setting is stored ahead of Boot, and the HUD objects are looked up
    // only once the level has reported its start.
    void SetUp() override {
        w.settings().SetInt("CombatTutorial", 1);
        w.Boot();
        // Indices count from zero while the event counts from one: world 0, level 4 reports itself
        // as Loc_start_05_01.
        ASSERT_TRUE(w.loader->Select(0, 4));
        w.loader->DebugLoadLevel(0, 4);
        ASSERT_TRUE(w.FramesUntil([&] { return w.Reported("Loc_start_05_01"); }));
        ui = w.engine.FindObjectOfType<GameUI>();
        rate = w.engine.FindObjectOfType<RateMeWindow>();
        ASSERT_NE(rate, nullptr);
        // Balance before anything is banked. It serves as a baseline only while the world has not
        // ended; tests that call EndWorld read the balance again afterwards.
        points = CurrencyManager::Points();
    }
    // Shows the completed result directly, so no fighting has to be simulated.
    void EndWorld() { ui->ShowResultCompleted(); }
    bool Dialog() { return w.IsShowing("HUD/Content/RateMe/RateMePanel/RateWindow"); }
    // `star` counts from zero and the scene's objects from one, so Lit(0) looks at Star1/Lit. It
    // is also false while any parent is hidden.
    bool Lit(int star) {
        return w.IsShowing("HUD/Content/RateMe/RateMePanel/RateWindow/Stars/Star" + std::to_string(star + 1) +
                           "/Lit");
    }

    MenuWorld w;
    GameUI* ui = nullptr;
    RateMeWindow* rate = nullptr;
    int points = 0;
};

TEST_F(RateMeTest, TheWorldsEndAsksForARatingAfterTwoSeconds) {
    EndWorld();
    EXPECT_TRUE(w.IsShowing("HUD/Content/RateMe/RateMePanel"));
    EXPECT_FALSE(Dialog());
    EXPECT_EQ(w.Label("HUD/Content/RateMe/RateMePanel/RateWindow/Reward"), "<hidden>");
    // 1.9 s and then 0.2 s bracket the two-second delay: still closed at 1.9, open by 2.1. The
    // other tests wait 2.1 s for the same reason.
    w.Seconds(1.9);
    EXPECT_FALSE(Dialog());
    w.Seconds(0.2);
    EXPECT_TRUE(Dialog());
    EXPECT_EQ(w.Label("HUD/Content/RateMe/RateMePanel/RateWindow/Reward"), "+1000");
    // The rate button stays hidden until a star has been chosen.
    EXPECT_FALSE(w.IsShowing("HUD/Content/RateMe/RateMePanel/RateWindow/RateButton"));
}

TEST_F(RateMeTest, OneStarIsRecordedAndRewardedWithoutTheStorePage) {
    EndWorld();
    w.Seconds(2.1);
    ASSERT_TRUE(w.Tap("Star1"));
    EXPECT_TRUE(Lit(0));
    EXPECT_FALSE(Lit(1));
    ASSERT_TRUE(w.Tap("RateButton"));
    EXPECT_EQ(w.settings().GetInt("RateMe"), 1);
    EXPECT_TRUE(w.opened.empty());
    EXPECT_FALSE(w.IsShowing("HUD/Content/RateMe/RateMePanel"));
    const int banked = CurrencyManager::Points();  // the world's points, banked at its end
    // The reward comes with a short delay after the press: not yet paid at 0.2 s, paid by 0.3 s.
    w.Seconds(0.2);
    EXPECT_EQ(CurrencyManager::Points(), banked);
    w.Seconds(0.1);
    EXPECT_EQ(CurrencyManager::Points(), banked + 1000);
    EXPECT_EQ(w.settings().GetInt("Points"), banked + 1000);
    EXPECT_TRUE(w.IsShowing("HUD/Content/RateMe/RewardPanel"));

    // Taking the reward shows it on the results and in a pop-up.
    ASSERT_TRUE(w.Tap("RewardOkButton"));
    w.Frame();
    EXPECT_FALSE(w.IsShowing("HUD/Content/RateMe/RewardPanel"));
    EXPECT_EQ(w.Label("HUD/Content/RateMe/PopUp/Box/ValueObj/Value"), "+1000");
    // The results label adds the reward to the level's own points, so 50 points in the level would
    // read "+1050".
    EXPECT_EQ(ui->PointsLevel->text, "+" + std::to_string(1000 + ui->levelController->PointsInLevel()));
}

TEST_F(RateMeTest, FiveStarsOpenTheStorePage) {
    EndWorld();
    w.Seconds(2.1);
    ASSERT_TRUE(w.Tap("Star5"));
    // Choosing a star lights it and all those before it.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Lit(i)) << i;
    ASSERT_TRUE(w.Tap("RateButton"));
    EXPECT_EQ(w.opened, std::vector<std::string>{rate->StoreUrl});
    EXPECT_TRUE(rate->StoreUrl.starts_with("https://"));
}

TEST(RateMeStoreTest, TheStorePageIsTheStoredAddressWhenThereIsOne) {
    struct Case {
        const char* stored;  // "StoreUrl" in the stored settings; nullptr: none
        const char* opened;  // nullptr: nothing is opened
    };
    const Case cases[] = {
        {nullptr, "https://nightbeam.example.org/"},  // the scene's default
        {"", "https://nightbeam.example.org/"},
        {"https://games.example.com/nightbeam?ref=rate", "https://games.example.com/nightbeam?ref=rate"},
        {"javascript:alert(1)", nullptr},  // refused by the opener, with the reason in the log
        {"file:///etc/passwd", nullptr},
    };
    // Each row gets its own world, so settings, opened addresses and log lines cannot carry over.
    // The fixture would not do here, because its SetUp boots before a test body could store the
    // address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        MenuWorld w;
        w.settings().SetInt("CombatTutorial", 1);
        if (c.stored) w.settings().SetString("StoreUrl", c.stored);
        w.Boot();
        ASSERT_TRUE(w.loader->Select(0, 4));
        w.loader->DebugLoadLevel(0, 4);
        ASSERT_TRUE(w.FramesUntil([&] { return w.Reported("Loc_start_05_01"); }));
        w.engine.FindObjectOfType<GameUI>()->ShowResultCompleted();
        w.Seconds(2.1);
        ASSERT_TRUE(w.Tap("Star5"));
        ASSERT_TRUE(w.Tap("RateButton"));
        // Comparing the whole list also catches a page opened twice.
        EXPECT_EQ(w.opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(w.Logged(LogLevel::Error, "refused to open"), c.opened == nullptr);
        EXPECT_EQ(w.settings().GetInt("RateMe"), 1);  // rated either way
    }
}

TEST_F(RateMeTest, OnceRatedTheGameAsksNoMore) {
    // Stored after the boot, so the flow has to respect a rating made during the same session.
    w.settings().SetInt("RateMe", 1);
    EndWorld();
    w.Seconds(3);
    EXPECT_FALSE(w.IsShowing("HUD/Content/RateMe/RateMePanel"));
    EXPECT_FALSE(Dialog());
}

TEST_F(RateMeTest, LeavingBeforeRatingPaysNothingAndTheNextWorldAsksAgain) {
    EndWorld();
    w.Seconds(2.1);
    rate->StopRate();
    rate->CloseWindoe();
    const int banked = CurrencyManager::Points();
    // Well past the 0.3 s within which a reward would have arrived.
    w.Seconds(2);
    EXPECT_EQ(CurrencyManager::Points(), banked);
    EXPECT_EQ(w.settings().GetInt("RateMe"), 0);
    rate->StartRate();
    EXPECT_TRUE(w.IsShowing("HUD/Content/RateMe/RateMePanel"));
    EXPECT_FALSE(Lit(0));
    w.Seconds(2.1);
    EXPECT_TRUE(Dialog());
}

TEST_F(RateMeTest, StoppedRightAfterThePressTheRatingStandsButPaysNothing) {
    EndWorld();
    w.Seconds(2.1);
    ASSERT_TRUE(w.Tap("Star3"));
    ASSERT_TRUE(w.Tap("RateButton"));
    const int banked = CurrencyManager::Points();
    // Stops inside the gap between press and payment, which lasts at least 0.2 s.
    w.Seconds(0.1);
    rate->StopRate();
    w.Seconds(1);
    EXPECT_EQ(w.settings().GetInt("RateMe"), 1);
    EXPECT_EQ(CurrencyManager::Points(), banked);
}

TEST_F(RateMeTest, AFlowStartedTwicePaysOnce) {
    // The flow is started without EndWorld, so no world points are banked and `points` from SetUp
    // is still the baseline. The second start comes at 1 s, and by 3.1 s both two-second delays
    // would have run out; a surviving first flow could show up as a second 1000.
    rate->StartRate();
    w.Seconds(1);
    rate->StartRate();
    w.Seconds(2.1);
    rate->SetStar(0);
    rate->PresRateMe();
    w.Seconds(1);
    EXPECT_EQ(CurrencyManager::Points(), points + 1000);
}

}  // namespace
}  // namespace nb
