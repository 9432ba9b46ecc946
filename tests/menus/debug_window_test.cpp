// The developer panels: ability grants in a level and their levels shown, the pause they hold, points in
// the menu, and that none of it reaches a player's run.
#include <gtest/gtest.h>

#include "devtools/debug_window.h"
#include "menu_world.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb {
namespace {

using test::MenuWorld;

// Runs the developer panels in a booted game and checks their effect on the player, the lamp, the
// clock and the stored points. The fixture's Play sets the developer switch, boots, loads the
// first level and looks up the panel, player and lamp; tests then tap the panel's buttons or call
// its methods. With the switch off the same calls must change nothing. The points test needs the
// menu and not a level, so it builds its own world for each case.
class DebugWindowTest : public ::testing::Test {
protected:
    void Play(bool dev) {
        // The developer switch and the tutorial setting are in place before Boot, so whatever
        // reads them while starting up finds the values meant for this test.
        devtools::SetEnabled(dev);
        w.settings().SetInt("CombatTutorial", 1);
        w.Boot();
        ASSERT_TRUE(w.loader->Select(0, 0));
        w.loader->DebugLoadLevel(0, 0);
        // The level's start event marks the point where the level is running; the lookups below
        // need its objects to exist.
        ASSERT_TRUE(w.FramesUntil([&] { return w.Reported("Loc_start_01_01"); }));
        w.Frame();
        panel = w.engine.FindObjectOfType<DebugWindow>();
        ASSERT_NE(panel, nullptr);
        player = w.engine.FindObjectOfType<Player>();
        lamp = w.engine.FindObjectOfType<Lamp>();
    }
    // Builds the path of a grant's label from its name: "Radar" gives GrantRadar/GrantRadarStat
    // under the panel's content.
    std::string Stat(const char* grant) {
        return w.Label(std::string("HUD/Content/DebugWindow/DebugContent/Grant") + grant + "/Grant" + grant +
                       "Stat");
    }

    MenuWorld w;
    DebugWindow* panel = nullptr;
    Player* player = nullptr;
    Lamp* lamp = nullptr;
};

TEST_F(DebugWindowTest, GrantsApplyWhatTheAbilityWindowAppliesAndShowTheLevels) {
    Play(true);
    ASSERT_TRUE(w.Tap("DebugButton"));
    EXPECT_EQ(w.engine.time().timeScale(), 0);
    EXPECT_EQ(Stat("Radar"), "Lvl:0");
    EXPECT_EQ(Stat("Beacon"), "False");
    const RadarAbility& radar = *w.engine.FindObjectOfType<CharacterManager>()->radarAbility;
    ASSERT_TRUE(w.Tap("GrantRadarButton"));
    ASSERT_TRUE(w.Tap("GrantRadarButton"));
    EXPECT_EQ(Stat("Radar"), "Lvl:2");
    EXPECT_TRUE(player->Radar);
    // Two grants take the upgrade off the base cooldown twice, so the value follows the level and
    // is not lowered just once.
    EXPECT_FLOAT_EQ(player->RadarCooldown, radar.Base - 2 * radar.Upgrade);
    ASSERT_TRUE(w.Tap("GrantBeaconButton"));
    ASSERT_TRUE(w.Tap("GrantSecondChanceButton"));
    ASSERT_TRUE(w.Tap("GrantPowerButton"));
    ASSERT_TRUE(w.Tap("GrantRechargeButton"));
    ASSERT_TRUE(w.Tap("GrantBatteryButton"));
    ASSERT_TRUE(w.Tap("GrantHeadshotButton"));
    EXPECT_EQ(Stat("Beacon"), "True");
    EXPECT_EQ(Stat("SecondChance"), "True");
    EXPECT_EQ(Stat("Power"), "Lvl:1");
    EXPECT_EQ(Stat("Recharge"), "Lvl:1");
    EXPECT_EQ(Stat("Battery"), "Lvl:1");
    EXPECT_EQ(Stat("Headshot"), "Lvl:1");
    EXPECT_TRUE(player->Baacon && player->SecondChance && player->Headshot);
    EXPECT_EQ(lamp->PowerLevel, 1);
    // Grants report nothing: they are not the player's choices.
    for (const auto& e : w.engine.analytics().events())
        EXPECT_FALSE(e.name.starts_with("Passive_")) << e.name;
    ASSERT_TRUE(w.Tap("DebugClose"));
    EXPECT_EQ(w.engine.time().timeScale(), 1);
}

// Covers a running game and one already paused. If the second OpenDebug saved the time scale
// again, it would save the panel's own 0, and closing would leave a running game stopped.
TEST_F(DebugWindowTest, ClosingPutsBackThePauseThatWasInForce) {
    Play(true);
    for (float before : {1.0f, 0.0f}) {
        SCOPED_TRACE(before);
        w.engine.time().SetTimeScale(before);  // 0: another window holds a pause
        panel->OpenDebug();
        panel->OpenDebug();  // opened twice: the pause it found first is the one to restore
        EXPECT_EQ(w.engine.time().timeScale(), 0);
        panel->CloseDebug();
        EXPECT_EQ(w.engine.time().timeScale(), before);
        panel->CloseDebug();  // closed again: changes nothing
        EXPECT_EQ(w.engine.time().timeScale(), before);
    }
}

TEST_F(DebugWindowTest, APlayersRunHasNoCheatPanel) {
    Play(false);
    EXPECT_FALSE(w.IsShowing("HUD/Content/DebugWindow/DebugButton"));
    EXPECT_FALSE(w.Tap("DebugButton"));
    // Calling the methods directly goes past the hidden button: the panel itself must refuse to
    // open, pause or grant while the switch is off.
    panel->OpenDebug();
    panel->SetRadar();
    EXPECT_EQ(w.engine.time().timeScale(), 1);
    EXPECT_EQ(player->RadarLevel, 0);
    EXPECT_FALSE(w.IsShowing("HUD/Content/DebugWindow/DebugContent"));
}

TEST(DebugAddpointsTest, PointsNeverGoBelowZeroAndAreShownAndStored) {
    struct Case {
        int before, add, after;
    };
    // The sums are held within 0 and the largest int: 300 - 1000 would be -700 and gives 0, while
    // 2147483000 + 1000 would pass 2147483647 and stops there instead of wrapping to a negative
    // number.
    const Case cases[] = {{300, -1000, 0}, {300, 1000, 1300}, {2147483000, 1000, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        MenuWorld w;
        devtools::SetEnabled(true);
        // The starting points are stored before the boot, so the menu comes up with them already
        // in force.
        w.settings().SetInt("Points", c.before);
        w.BootToMenu();
        auto* cheat = w.engine.Find("MainMenu")
                          ->transform()
                          .Find("DevPanel")
                          ->gameObject()
                          .GetComponent<DebugAddpoints>();
        cheat->AddPoints(c.add);
        // The new total must agree in four places: the currency manager, the stored setting and
        // the labels of both windows.
        EXPECT_EQ(CurrencyManager::Points(), c.after);
        EXPECT_EQ(w.settings().GetInt("Points"), c.after);
        EXPECT_EQ(cheat->upgradesWindow->Points->text, std::to_string(c.after));
        EXPECT_EQ(cheat->shopWindow->Points->text, std::to_string(c.after));
    }
}

}  // namespace
}  // namespace nb
