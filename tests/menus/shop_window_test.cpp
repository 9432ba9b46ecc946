// The shop window: the power-up texts, buying one unit, refusals.
#include <gtest/gtest.h>

#include "menu_world.h"

namespace nb {
namespace {

using test::MenuWorld;

// Plays the shop as a user would: settings are written first, the menu boots from them, taps open
// the shop and buy, and the outcome is read back from labels, stored counts, sounds and reported
// events. Widgets are reached by the paths Item builds, so Item("KillAll", "Buy/Price") gives
// MainMenu/Shop/Items/KillAll/Buy/Price. One test calls the window directly to pass types that
// have no item, and the last follows a bought unit into the level.
std::string Item(const char* power, const char* part) {
    return std::string("MainMenu/Shop/Items/") + power + "/" + part;
}

TEST(ShopWindowTest, ListsTheFourPowerUpsWithTheirStockAndPrice) {
    MenuWorld w;
    w.settings().SetInt("Points", 480);
    w.settings().SetInt("BacklightCount", 2);
    w.settings().SetString("Lang", "de");
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("ShopButton"));
    w.Frame();
    EXPECT_EQ(w.Label("MainMenu/Shop/PointsBox/Points"), "480");
    EXPECT_EQ(w.Label(Item("KillAll", "Buy/Price")), "250");
    EXPECT_EQ(w.Label(Item("Accumulator", "Buy/Price")), "100");
    EXPECT_EQ(w.Label(Item("Backlight", "Count")), "2");
    // The test writes no stock for this one, and the label still has to read 0.
    EXPECT_EQ(w.Label(Item("Paralyzer", "Count")), "0");
    // The records name worksheet ids; the labels show their text and follow the language.
    EXPECT_EQ(w.Label(Item("Paralyzer", "Name")), "Paralysator");
    // No frame runs after the switch, so the new texts have to be there when SetLanguage returns.
    LocalizationManager::Instance()->SetLanguage("en");
    EXPECT_EQ(w.Label(Item("Paralyzer", "Name")), "Paralyzer");
    EXPECT_EQ(w.Label(Item("KillAll", "Description")), "Destroys every zombie in the level at once.");
}

TEST(ShopWindowTest, BuyingTakesThePriceStoresTheStockAndReportsIt) {
    struct Case {
        int type;
        int points;
        int taps;
        int stock, pointsAfter;
        bool refused;
    };
    const Case cases[] = {
        {0, 250, 1, 1, 0, false},   // the exact price leaves 0
        {0, 249, 1, 0, 249, true},  // one point short
        {2, 300, 2, 2, 0, false},   // paralyzer twice from none
        {3, 150, 2, 1, 50, true},   // the second is refused
    };
    // Both arrays are indexed by Case::type, which is also cast to PowerUpType and ends the event
    // name, so the order is fixed: 2 is ParalyzerCount, Paralyzer and Power_buy_2.
    const char* keys[] = {"KillAllCount", "BacklightCount", "ParalyzerCount", "AccumulatorCount"};
    const char* items[] = {"KillAll", "Backlight", "Paralyzer", "Accumulator"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << items[c.type] << " with " << c.points);
        MenuWorld w;
        w.settings().SetInt("Points", c.points);
        w.BootToMenu();
        ASSERT_TRUE(w.Tap("ShopButton"));
        for (int i = 0; i < c.taps; ++i) ASSERT_TRUE(w.Tap(Item(items[c.type], "Buy")));
        w.Frame();
        EXPECT_EQ(w.settings().GetInt(keys[c.type]), c.stock);
        EXPECT_EQ(PowerUpStock(static_cast<PowerUpType>(c.type)), c.stock);
        EXPECT_EQ(w.settings().GetInt("Points"), c.pointsAfter);
        EXPECT_EQ(w.Label("MainMenu/Shop/PointsBox/Points"), std::to_string(c.pointsAfter));
        EXPECT_EQ(w.Label(Item(items[c.type], "Count")), std::to_string(c.stock));
        // A row starts without stock, so the final stock is also the number of purchases: 150
        // points at a price of 100 leave 50 after the first tap, and the refused second tap adds
        // no event.
        EXPECT_EQ(w.Count("Power_buy_" + std::to_string(c.type)), c.stock);
        EXPECT_EQ(w.audio().CountFired("BuyPowerUp"), c.stock);
        EXPECT_EQ(w.audio().CountFired("NoMoney"), c.refused ? 1 : 0);
        EXPECT_EQ(w.PopUps().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(w.Label("MainMenu/Shop/PopUp/Box/Message"), "Not enough points!");
        }
    }
}

TEST(ShopWindowTest, AnUnknownPowerUpIsRefused) {
    MenuWorld w;
    w.settings().SetInt("Points", 5000);
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("ShopButton"));
    auto* shop = w.engine.FindObjectOfType<ShopWindow>();
    // The types in use run from 0 to 3, so these are the nearest values outside; 5000 points rule
    // out a shortage as the reason.
    for (int type : {-1, 4}) shop->BuyPowerUp(type);
    EXPECT_EQ(CurrencyManager::Points(), 5000);
    EXPECT_EQ(w.audio().CountFired("NoMoney"), 2);
    EXPECT_EQ(w.PopUps().size(), 2u);
    EXPECT_TRUE(w.engine.analytics().events().empty());
}

TEST(ShopWindowTest, APowerUpBoughtInTheMenuIsUsedInTheLevel) {
    MenuWorld w;
    w.settings().SetInt("Points", 100);
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("ShopButton"));
    ASSERT_TRUE(w.Tap(Item("Accumulator", "Buy")));
    ASSERT_TRUE(w.Tap("MainMenu/Shop/BackButton"));
    ASSERT_TRUE(w.Tap("PlayButton"));
    ASSERT_TRUE(w.FramesUntil([&] { return !w.Loaded("MainMenu"); }, 200));
    w.Frame();
    ASSERT_TRUE(w.Tap("PowerAccumulator"));
    EXPECT_TRUE(w.Reported("Power_use_3"));
    // Shop and level share one stored count: 1 bought, 1 used, 0 left.
    EXPECT_EQ(w.settings().GetInt("AccumulatorCount"), 0);
}

}  // namespace
}  // namespace nb
