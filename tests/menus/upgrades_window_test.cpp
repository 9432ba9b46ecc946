// The upgrades window: the value texts, the lines at and below their last level, and buying a level.
#include <gtest/gtest.h>

#include "flow/assets_manager.h"
#include "text/localization_manager.h"

#include "menu_world.h"
#include "player/lamp.h"

namespace nb {
namespace {

using test::MenuWorld;

// Each row builds a manager with one track and checks the text ValueText makes from the base plus
// the levels bought. Width is a share of a half turn, so 0.2 + 0.05 + 0.05 = 0.3, times 180, reads
// 54°. Turning is stored as seconds for a full turn and each level takes time off: 10 - 1 - 0.5 =
// 8.5, and 360 / 8.5 reads 42.4°/s.
TEST(UpgradesWindowTest, ValuesReadAsTheirKindShowsThem) {
    struct Case {
        UpgradeKind kind;
        float base;
        std::vector<float> levels;  // values of the levels bought
        const char* text;
    };
    const Case cases[] = {
        {UpgradeKind::Capacity, 100, {20, 20}, "140"},
        {UpgradeKind::Capacity, 100, {12.5f}, "112.5"},
        {UpgradeKind::Charging, 5.555555f, {}, "5.56/s"},
        {UpgradeKind::Charging, 10, {1}, "11/s"},  // a whole value drops its decimals
        {UpgradeKind::Discharge, 11.111111f, {-1}, "10.11/s"},
        {UpgradeKind::Discharge, 5.05f, {}, "5.05/s"},  // a first decimal of 0 shows the shortest form
        {UpgradeKind::Power, 100, {20, 25}, "145/s"},
        {UpgradeKind::Width, 0.2f, {}, "36°"},
        {UpgradeKind::Width, 0.2f, {0.05f, 0.05f}, "54°"},
        // Turning shows degrees a second, so a faster turn is a bigger number.
        {UpgradeKind::RotationSpeed, 10, {}, "36°/s"},
        {UpgradeKind::RotationSpeed, 10, {1}, "40°/s"},
        {UpgradeKind::RotationSpeed, 10, {1, 0.5f}, "42.4°/s"},
        {UpgradeKind::RotationSpeed, 1, {1}, "0"},  // damaged content: no turn time, no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::World w;
        auto* u = w.Add<UpgradesManager>("Upgrades");
        std::vector<UpgradeValues> list;
        for (float v : c.levels) list.push_back({v, 100});
        // Its value is so large that adding one level too many would show at once: 140 would
        // become 1140.
        list.push_back({1000, 100});  // one more level, not bought
        // The cast lets the test write the track straight into the manager through the reference
        // that Values returns.
        const_cast<std::vector<UpgradeValues>&>(u->Values(c.kind)) = list;
        // The level is static and counts the levels bought, so each row sets it anew and leaves
        // the last entry of the list unbought.
        UpgradesManager::Level(c.kind) = static_cast<int>(c.levels.size());
        switch (c.kind) {
            case UpgradeKind::Capacity:
                u->CapacityBase = c.base;
                break;
            case UpgradeKind::Charging:
                u->ChargingBase = c.base;
                break;
            case UpgradeKind::Discharge:
                u->DischargeBase = c.base;
                break;
            case UpgradeKind::Power:
                u->PowerBase = c.base;
                break;
            case UpgradeKind::Width:
                u->WidthBase = c.base;
                break;
            case UpgradeKind::RotationSpeed:
                u->RotationSpeedBase = c.base;
                break;
        }
        EXPECT_EQ(UpgradesWindow::ValueText(c.kind, *u), c.text);
    }
}

// Units are the worksheet's, so a Russian line reads "/с" and a Russian download "МБ"; the figures stay.
TEST(UpgradesWindowUnits, UnitsAreWrittenInTheLanguageInForce) {
    struct Case {
        const char* lang;
        const char* charging;  // 10 + 1 a second
        const char* width;     // 0.2 of a half turn
        const char* turning;   // a turn in 10 s
        const char* download;  // 0 of 0 megabytes
    };
    const Case cases[] = {
        {"en", "11/s", "36°", "36°/s", " 0.00/0.00MB"},
        {"de", "11/s", "36°", "36°/s", " 0.00/0.00MB"},
        {"fr", "11/s", "36°", "36°/s", " 0.00/0.00Mo"},
        {"ru", "11/с", "36°", "36°/с", " 0.00/0.00МБ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        test::World w;
        // The language is set before any text is asked for, because the units are looked up in the
        // language in force.
        CreateGameLocalizationManager(w.engine)->SetLanguage(c.lang);
        auto* u = w.Add<UpgradesManager>("Upgrades");
        // One level of two is bought: 10 + 1 gives 11, and the 1000 must stay out of the sum.
        const_cast<std::vector<UpgradeValues>&>(u->Values(UpgradeKind::Charging)) = {{1, 100}, {1000, 100}};
        UpgradesManager::Level(UpgradeKind::Charging) = 1;
        // At level 0 the text comes from the base alone, so these two tracks need no list of their
        // own.
        UpgradesManager::Level(UpgradeKind::Width) = 0;
        UpgradesManager::Level(UpgradeKind::RotationSpeed) = 0;
        u->ChargingBase = 10;
        u->WidthBase = 0.2f;
        u->RotationSpeedBase = 10;
        EXPECT_EQ(UpgradesWindow::ValueText(UpgradeKind::Charging, *u), c.charging);
        EXPECT_EQ(UpgradesWindow::ValueText(UpgradeKind::Width, *u), c.width);
        EXPECT_EQ(UpgradesWindow::ValueText(UpgradeKind::RotationSpeed, *u), c.turning);
        // Nothing is being downloaded here, so both figures are zero and only the unit differs
        // between languages.
        auto* assets = w.Add<AssetsManager>("Assets");
        EXPECT_EQ(assets->MegabytesText(), c.download);
    }
}

// The six tracks of the window tests, of their own so retuned content leaves them alone: five levels each,
// prices rising, values as a line shows them.
constexpr const char* kUpgrades = R"({
    "CapacityBase": 100, "ChargingBase": 5.555555, "DischargeBase": 11.111111, "PowerBase": 100,
    "WidthBase": 0.2, "RotationSpeedBase": 10,
    "CapacityValues": [{"value": 20, "points": 250}, {"value": 20, "points": 600}, {"value": 20, "points": 1100},
        {"value": 30, "points": 1800}, {"value": 30, "points": 2700}],
    "ChargingValues": [{"value": 1, "points": 250}, {"value": 1, "points": 600}, {"value": 1.5, "points": 1100},
        {"value": 1.5, "points": 1800}, {"value": 2, "points": 2700}],
    "DischargeValues": [{"value": -1, "points": 300}, {"value": -1, "points": 700}, {"value": -1.5, "points": 1300},
        {"value": -1.5, "points": 2000}, {"value": -2, "points": 2900}],
    "PowerValues": [{"value": 20, "points": 300}, {"value": 20, "points": 800}, {"value": 25, "points": 1400},
        {"value": 25, "points": 2100}, {"value": 30, "points": 3000}],
    "WidthValues": [{"value": 0.05, "points": 300}, {"value": 0.05, "points": 700}, {"value": 0.05, "points": 1200},
        {"value": 0.05, "points": 1900}, {"value": 0.05, "points": 2800}],
    "RotationSpeedValues": [{"value": 1, "points": 200}, {"value": 1, "points": 500}, {"value": 1, "points": 900},
        {"value": 1, "points": 1500}, {"value": 1, "points": 2300}]})";

// Paths of one line of the window.
std::string Line(const char* kind, const char* part) {
    // The part may itself be a path: Line("Capacity", "Buy/Price") ends in
    // Lines/Capacity/Buy/Price. The line names are not always the keys in the settings: Beam is
    // stored as BeamWidth and Rotation as RotationSpeed.
    return std::string("MainMenu/Upgrades/Lines/") + kind + "/" + part;
}

// One stored state puts the tracks in different conditions: with 700 points Capacity is too dear,
// Charging can be bought and Rotation is at its end. The prices and the stored values go in before
// the boot, so the menu comes up with them.
TEST(UpgradesWindowTest, EachLineShowsItsLevelValuePriceAndWhetherItIsAffordable) {
    MenuWorld w;
    w.engine.resources().AddSource("UpgradesData", kUpgrades);
    w.settings().SetInt("Points", 700);
    w.settings().SetInt("Capacity", 2);       // next costs 1100: too dear
    w.settings().SetInt("RotationSpeed", 5);  // the last level
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("UpgradesButton"));
    w.Frame();  // the labels that follow the language take their text on their first frame
    EXPECT_EQ(w.Label("MainMenu/Upgrades/PointsBox/Points"), "700");
    // The level shown is one above the number bought, so 2 stored reads Level 3 and the finished
    // track with 5 stored reads Level 6.
    EXPECT_EQ(w.Label(Line("Capacity", "Name")), "Battery Capacity - Level 3");
    EXPECT_EQ(w.Label(Line("Capacity", "Value")), "140");
    // The next value adds the third step to the current one: 140 + 20.
    EXPECT_EQ(w.Label(Line("Capacity", "Next")), "→ 160");
    // No beam level is bought, so the next width is 0.2 + 0.05 = 0.25 of a half turn, which is
    // 45°.
    EXPECT_EQ(w.Label(Line("Beam", "Next")), "→ 45°");
    EXPECT_EQ(w.Label(Line("Capacity", "Buy/Price")), "1100");
    EXPECT_FALSE(w.IsShowing(Line("Capacity", "Buy/Marker")));
    EXPECT_EQ(w.Label(Line("Charging", "Buy/Price")), "250");
    // The marker stands for a price that can be paid: 250 is within the 700 points, while the 1100
    // above is not.
    EXPECT_TRUE(w.IsShowing(Line("Charging", "Buy/Marker")));
    // A maxed track says so instead of offering a purchase.
    EXPECT_EQ(w.Label(Line("Rotation", "Name")), "Turning Speed - Level 6");
    EXPECT_EQ(w.Label(Line("Rotation", "Value")), "72°/s");  // a 5 s turn
    EXPECT_FALSE(w.IsShowing(Line("Rotation", "Buy")));
    EXPECT_FALSE(w.IsShowing(Line("Rotation", "Next")));
    EXPECT_EQ(w.Label(Line("Rotation", "MaxLevel")), "Max level");
    EXPECT_FALSE(w.IsShowing(Line("Capacity", "MaxLevel")));
}

// Each row buys once through the window and follows the result into the stored settings, the
// points in memory, the label, the analytics, the log and the sound. The price is that of the
// entry at the current level: from level 2, Capacity pays the third price, so 1500 - 1100 leaves
// 400. The event name carries the number of the track and the level reached, here Upgrade_01_03.
TEST(UpgradesWindowTest, BuyingALevelTakesItsPriceStoresItAndReportsIt) {
    struct Case {
        const char* line;
        const char* key;
        int levelBefore, points;
        int levelAfter, pointsAfter;
        const char* event;  // nullptr: refused
    };
    const Case cases[] = {
        {"Capacity", "Capacity", 2, 1500, 3, 400, "Upgrade_01_03"},
        {"Charging", "Charging", 0, 250, 1, 0, "Upgrade_02_01"},  // the exact price leaves 0
        {"Discharge", "Discharge", 0, 299, 0, 299, nullptr},      // one point short
        {"Power", "Power", 4, 3000, 5, 0, "Upgrade_04_05"},
        {"Beam", "BeamWidth", 1, 5000, 2, 4300, "Upgrade_05_02"},
        {"Rotation", "RotationSpeed", 0, 200, 1, 0, "Upgrade_06_01"},
        {"Capacity", "Capacity", -3, 250, 1, 0, "Upgrade_01_01"},  // a damaged store counts as nothing bought
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " from " + std::to_string(c.levelBefore));
        MenuWorld w;
        w.engine.resources().AddSource("UpgradesData", kUpgrades);
        w.settings().SetInt("Points", c.points);
        w.settings().SetInt(c.key, c.levelBefore);
        w.BootToMenu();
        ASSERT_TRUE(w.Tap("UpgradesButton"));
        // The tap must land in the refused row as well, since a line that is too dear keeps its
        // Buy control and answers with a sound and a pop-up.
        ASSERT_TRUE(w.Tap(Line(c.line, "Buy")));
        EXPECT_EQ(w.settings().GetInt(c.key), c.levelAfter);
        EXPECT_EQ(w.settings().GetInt("Points"), c.pointsAfter);
        EXPECT_EQ(CurrencyManager::Points(), c.pointsAfter);
        EXPECT_EQ(w.Label("MainMenu/Upgrades/PointsBox/Points"), std::to_string(c.pointsAfter));
        if (c.event) {
            // The purchase has to be the last event sent, so nothing may be reported after it in
            // the same tap.
            EXPECT_EQ(w.engine.analytics().events().back().name, c.event);
            EXPECT_TRUE(w.Logged(LogLevel::Info, c.event));
            EXPECT_EQ(w.audio().CountFired("BuyUpgrade"), 1);
            EXPECT_TRUE(w.PopUps().empty());
        } else {
            // The name belongs to the Discharge row, the only refusal in the table. Another
            // refused row would need its own event name here.
            EXPECT_FALSE(w.Reported("Upgrade_03_01"));
            EXPECT_EQ(w.audio().CountFired("NoMoney"), 1);
            ASSERT_EQ(w.PopUps().size(), 1u);
            EXPECT_EQ(w.PopUps()[0]->type, PopUpType::no_star);
        }
    }
}

TEST(UpgradesWindowTest, ALevelBoughtInTheMenuReachesTheLampInTheNextLevel) {
    MenuWorld w;
    w.engine.resources().AddSource("UpgradesData", kUpgrades);
    w.settings().SetInt("Points", 300);
    w.BootToMenu();
    ASSERT_TRUE(w.Tap("UpgradesButton"));
    ASSERT_TRUE(w.Tap(Line("Capacity", "Buy")));
    EXPECT_EQ(w.settings().GetInt("Capacity"), 1);
    EXPECT_EQ(w.settings().GetInt("Points"), 50);
    ASSERT_TRUE(w.Tap("MainMenu/Upgrades/BackButton"));
    // After 300 - 250 the cheapest level left is the first of Rotation at 200, so the notification
    // must be gone.
    EXPECT_FALSE(w.IsShowing("MainMenu/UpgradesButton/UpNotification"));  // 50 points buy nothing
    ASSERT_TRUE(w.Tap("PlayButton"));
    // The lamp belongs to the level, so it is looked for only after the menu has been unloaded.
    ASSERT_TRUE(w.FramesUntil([&] { return !w.Loaded("MainMenu"); }, 200));
    Lamp* lamp = w.engine.FindObjectOfType<Lamp>();
    ASSERT_NE(lamp, nullptr);
    // The base of 100 plus the first step of 20.
    EXPECT_FLOAT_EQ(lamp->MaxCapacity, 120);
}

// The window stands alone in a bare world, so the purchase is called directly instead of tapped.
// Having points to spend matters: the unchanged 5000 and the level still at 0 then show that the
// missing manager stopped the sale, and the error in the log says so.
TEST(UpgradesWindowTest, WithoutAnUpgradesManagerNothingIsSoldOrShown) {
    test::World w;
    RegisterGameComponents();
    auto* window = w.Add<UpgradesWindow>("Upgrades");
    CurrencyManager::SetPoints(5000);
    // The window gets a frame of its own without a manager before the purchase is tried.
    w.Frame();
    window->UpgradeCapacity();
    EXPECT_EQ(CurrencyManager::Points(), 5000);
    EXPECT_EQ(UpgradesManager::CapacityLevel, 0);
    EXPECT_TRUE(w.Logged(LogLevel::Error, "no UpgradesManager"));
}

}  // namespace
}  // namespace nb
