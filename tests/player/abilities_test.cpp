// Abilities: the weighted pool and the distinct draw, the window's icons, selection, layout and
// confirmation, the descriptions with their values, and the window opened by the HUD.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/resources.h"
#include "player/abilities.h"
#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Follows abilities from the draw to their effect. The first tests call AbilityPool and
// DrawAbilities directly; the window tests use WindowTest, whose Open assembles a
// SelectAbilityWindow by hand, gives it the offered type numbers and runs a frame so that icons
// appear from this template. Selecting an icon changes the window's choice, and confirming applies
// it to the player or lamp, records an event and resumes time. The last test lets GameUI build the
// window from kWindowTemplate with the spawner's offer instead. In an offer, -1 stands for an
// empty slot.
const char* kIconTemplate = R"({ "name": "AbilityIcon",
  "components": [ {"type": "RectTransform"},
                  {"type": "AbilityIcon", "Icons": ["beacon", "battery", "second", "damage", "headshot", "radar", "recharge"],
                   "Icon": "./Icon", "AbilityName": "./Name", "SelectedObj": "./Selected"} ],
  "children": [ {"name": "Icon", "components": [{"type": "Image"}]},
                {"name": "Name", "components": [{"type": "Text"}]},
                {"name": "Selected", "active": false} ] })";

// Used when the HUD opens the window itself. IconsContent and LayoutGroup both point at the
// Content child, because the icons are parented to the same object whose grid sizes them.
const char* kWindowTemplate = R"({ "name": "SelectAbilityWindow",
  "components": [ {"type": "RectTransform", "sizeDelta": [900, 500]},
                  {"type": "SelectAbilityWindow", "IconsContent": "./Content", "Description": "./Description",
                   "LayoutGroup": "./Content"} ],
  "children": [ {"name": "Content", "components": [{"type": "RectTransform"}, {"type": "GridLayoutGroup", "cellSize": [200, 200]}]},
                {"name": "Description", "components": [{"type": "RectTransform"}, {"type": "Text"}]} ] })";

// --- the draw

struct PoolCase {
    const char* label;
    std::vector<int> weights;  // in type order
    // An owned ability drops out of the pool even when its weight is above zero.
    bool hasBeacon, hasSecondChance;
    // The expected pool is compared element by element, so the ascending type order matters as
    // well as the number of copies.
    std::vector<int> pool;
};

class PoolTest : public ::testing::TestWithParam<PoolCase> {};

TEST_P(PoolTest, PutsEachTypeInAsOftenAsItsWeight) {
    const PoolCase& c = GetParam();
    test::PlayerWorld world;
    CharacterManager* cm = world.Add<CharacterManager>("Characters");
    world.Frame();
    // The index into the weights is the type number: 0 beacon, 1 radar, 2 battery, 3 headshot, 4
    // power, 5 second chance, 6 recharge. The offers and pools below use the same numbers.
    cm->beaconAbility->Weight = c.weights[0];
    cm->radarAbility->Weight = c.weights[1];
    cm->batteryAbility->Weight = c.weights[2];
    cm->headshotAbility->Weight = c.weights[3];
    cm->powerAbility->Weight = c.weights[4];
    cm->secondChanceAbility->Weight = c.weights[5];
    cm->rechargeAbility->Weight = c.weights[6];
    EXPECT_EQ(AbilityPool(*cm, c.hasBeacon, c.hasSecondChance), c.pool);
}

// In the Weighted row, beacon's weight 2 gives 0, 0, radar's weight 1 gives 1, recharge's weight 3
// gives 6, 6, 6, and the zero weights give nothing.
INSTANTIATE_TEST_SUITE_P(
    Weights, PoolTest,
    ::testing::Values(PoolCase{"OwnedLeaveThePool", {1, 1, 1, 1, 1, 1, 1}, true, true, {1, 2, 3, 4, 6}},
                      PoolCase{"NothingOwned", {1, 1, 1, 1, 1, 1, 1}, false, false, {0, 1, 2, 3, 4, 5, 6}},
                      PoolCase{"Weighted", {2, 1, 0, 0, 0, 0, 3}, false, true, {0, 0, 1, 6, 6, 6}}),
    test::RowName());

TEST(DrawTest, OffersThreeDifferentTypesOfThePool) {
    const std::vector<int> pool = {1, 2, 3, 4, 6};
    std::set<int> seen;
    // Each seed has its own generator, so a failing draw can be repeated from the seed printed
    // with it.
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        Random random(seed);
        std::vector<int> drawn = DrawAbilities(pool, random);
        ASSERT_EQ(drawn.size(), 3u);
        // A set drops repeats, so a draw such as 1, 1, 4 would leave two entries and fail.
        EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), 3u) << "seed " << seed;
        for (int t : drawn) EXPECT_NE(std::find(pool.begin(), pool.end(), t), pool.end());
        seen.insert(drawn.begin(), drawn.end());
    }
    // The loop has already checked that drawn types come from the pool, so equal sizes mean that
    // all five turned up at least once over the 50 seeds.
    EXPECT_EQ(seen.size(), pool.size());
}

struct FewCase {
    const char* label;
    std::vector<int> pool;
    // The number of distinct types in the pool, capped at three: {1, 2, 1, 2, 2} offers 2, and {0,
    // 1, 2, 3} offers 3.
    std::size_t offered;
};

class FewTypesTest : public ::testing::TestWithParam<FewCase> {};

TEST_P(FewTypesTest, OffersAsManyTypesAsThePoolHolds) {
    const FewCase& c = GetParam();
    Random random(7);
    std::vector<int> drawn = DrawAbilities(c.pool, random);
    EXPECT_EQ(drawn.size(), c.offered);
    // The same count after removing repeats shows that a short pool is not filled up by offering a
    // type twice.
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), c.offered);
}

INSTANTIATE_TEST_SUITE_P(Pools, FewTypesTest,
                         ::testing::Values(FewCase{"Empty", {}, 0}, FewCase{"OneType", {4, 4, 4}, 1},
                                           FewCase{"TwoTypes", {1, 2, 1, 2, 2}, 2},
                                           FewCase{"FourTypes", {0, 1, 2, 3}, 3}),
                         test::RowName());

// --- the window

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The icon template has to be registered before a window's first frame, which spawns the
        // icons from it.
        world.engine.resources().AddSource("Level/AbilityIcon", kIconTemplate);
        world.AddProgress();
        world.AddHud();
        lamp = world.AddLamp();
        player = world.AddPlayer(lamp);
        world.Frame();
        lamp->Initialize();
    }

    // A window offering `types`, inside a parent rectangle `parentWidth` wide, after its first frame.
    SelectAbilityWindow* Open(std::vector<int> types, float parentWidth = 800) {
        // Each call builds a new parent and window and points `window` at the new one, so a test
        // can open several in turn.
        GameObject* parent = world.Object("HUD");
        auto* parentRect = parent->AddComponent<RectTransform>();
        parentRect->sizeDelta = {parentWidth, 1280};
        GameObject* g = world.Object("Window", &parent->transform());
        g->AddComponent<RectTransform>()->sizeDelta = {900, 500};
        window = g->AddComponent<SelectAbilityWindow>();
        GameObject* content = world.Object("Content", &g->transform());
        content->AddComponent<RectTransform>();
        window->IconsContent = content;
        window->LayoutGroup = content->AddComponent<GridLayoutGroup>();
        window->LayoutGroup->cellSize = {200, 200};
        window->Description = world.Child<Text>("Description");
        // The parent rectangle and the offer must be in place before the frame below, since that
        // frame lays out the window and creates its icons.
        window->ParentRect = parentRect;
        window->abilityGenerated = std::move(types);
        world.Frame();
        return window;
    }

    std::vector<AbilityIcon*> Icons() {
        std::vector<AbilityIcon*> out;
        // Empty slots are skipped, so an index into the result is a slot number only when no
        // earlier slot is empty. The offer {3, -1, -1} gives one icon.
        for (Ref<AbilityIcon>* r : {&window->newAbility1, &window->newAbility2, &window->newAbility3})
            if (*r) out.push_back(r->get());
        return out;
    }
    // The marker starts inactive in the template, so an active one means that the icon was
    // selected.
    bool Selected(AbilityIcon* icon) { return icon->SelectedObj->activeSelf(); }

    test::PlayerWorld world;
    Lamp* lamp = nullptr;
    Player* player = nullptr;
    // The window opened last. Once it is confirmed and a frame has run, the object is gone and
    // this pointer must not be used until Open sets it again.
    SelectAbilityWindow* window = nullptr;
};

TEST_F(WindowTest, ShowsTheOfferedIconsAndSelectsTheMiddleOne) {
    Open({2, 4, 6});
    std::vector<AbilityIcon*> icons = Icons();
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0]->Type, AbilityType::batteryAbility);
    EXPECT_EQ(icons[1]->Type, AbilityType::powerAbility);
    EXPECT_EQ(icons[2]->Type, AbilityType::rechargeAbility);
    for (AbilityIcon* icon : icons) EXPECT_EQ(icon->transform().parent(), &window->IconsContent->transform());
    // Game time stands still while the player chooses; confirming sets it back to 1.
    EXPECT_EQ(world.engine.time().timeScale(), 0);

    EXPECT_FALSE(Selected(icons[0]));
    // The middle slot is selected without a click, and the window's Type and Description already
    // follow it.
    EXPECT_TRUE(Selected(icons[1]));
    EXPECT_EQ(window->Type, AbilityType::powerAbility);
    EXPECT_EQ(window->Description->text, "+10% damage");

    // Each icon's first frame names it by its key and picks its sprite.
    EXPECT_EQ(icons[0]->AbilityName->text, "ID_BATTERY_ABILITY_NAME");
    // The template's sprite list has an order of its own: battery is type 2 but second in the
    // list, and damage is fourth although power is type 4. These checks catch a sprite picked by
    // type number directly.
    EXPECT_EQ(icons[0]->Icon->sprite, "battery");
    EXPECT_EQ(icons[1]->Icon->sprite, "damage");
    EXPECT_EQ(icons[2]->Icon->sprite, "recharge");

    // On an icon, SelectAbility only moves the selection; the window's method of the same name
    // confirms it.
    icons[0]->SelectAbility();
    EXPECT_TRUE(Selected(icons[0]));
    EXPECT_FALSE(Selected(icons[1]));
    EXPECT_EQ(window->Type, AbilityType::batteryAbility);
    EXPECT_EQ(window->Description->text, "40 charge after 20 s");  // the values before it is taken
}

TEST_F(WindowTest, ConfirmAppliesReportsResumesAndCloses) {
    Open({2, 4, 6});
    Icons()[0]->SelectAbility();
    GameObject* iconObject = &Icons()[0]->gameObject();
    // A Ref tests false once its object is destroyed, so these can still be asked after the window
    // has closed, where a raw pointer could not.
    Ref<GameObject> windowObject = &window->gameObject();
    Ref<GameObject> icon = iconObject;

    window->SelectAbility();
    EXPECT_EQ(lamp->BatteryLevel, 1);
    EXPECT_EQ(world.Events("Passive_03"), 1);
    EXPECT_EQ(world.engine.time().timeScale(), 1);
    // Time resumes within the confirming call, but the window and its icons are checked for
    // removal after the next frame.
    world.Frame();
    EXPECT_FALSE(windowObject);
    EXPECT_FALSE(icon);
}

struct LayoutCase {
    const char* label;
    float parentWidth;
    Vector2 windowSize;
    // The expected side of a square cell, checked for both x and y.
    float cell;
};

class LayoutTest : public WindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, WidensTheWindowOnlyOnWideScreens) {
    const LayoutCase& c = GetParam();
    Open({1, 2, 3}, c.parentWidth);
    EXPECT_EQ(window->GetComponent<RectTransform>()->size(), c.windowSize);
    EXPECT_FLOAT_EQ(window->LayoutGroup->cellSize.x, c.cell);
    EXPECT_FLOAT_EQ(window->LayoutGroup->cellSize.y, c.cell);
}

// A parent 1200 wide gives a window of 1100 by 650, 100 narrower than the parent, with cells of
// about 266.7. At exactly 1000 the sizes set by Open stay, so widening starts above that width.
// The widest row stops its cells at 300.
INSTANTIATE_TEST_SUITE_P(Widths, LayoutTest,
                         ::testing::Values(LayoutCase{"Wide", 1200, {1100, 650}, 800.0f / 3},
                                           LayoutCase{"ExactlyThousand", 1000, {900, 500}, 200},
                                           // A 16:9 desktop window is 2276 wide at the layout's 1280 high:
                                           // cells a third of that would not fit the 650-high window.
                                           LayoutCase{"Landscape16By9", 2276, {2176, 650}, 300}),
                         test::RowName());

TEST_F(WindowTest, FewerThanThreeOffersLeaveTheMissingOnesOut) {
    Open({3, -1, -1});
    std::vector<AbilityIcon*> icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    // With the middle slot empty, the selection falls to the icon that is there, so confirming
    // still has something to apply.
    EXPECT_TRUE(Selected(icons[0]));
    window->SelectAbility();
    EXPECT_TRUE(player->Headshot);
    EXPECT_EQ(world.Events("Passive_04"), 1);
}

TEST_F(WindowTest, NothingOfferedAppliesNothingButResumes) {
    Open({-1, -1, -1});
    EXPECT_TRUE(Icons().empty());
    window->SelectAbility();
    EXPECT_FALSE(player->Baacon);
    // The whole event list must be empty: confirming without a choice reports nothing, yet it must
    // still resume time or the game would stay paused.
    EXPECT_TRUE(world.engine.analytics().events().empty());
    EXPECT_EQ(world.engine.time().timeScale(), 1);
}

TEST_F(WindowTest, SpawnIconsDrawsThreeDifferentTypes) {
    // Both are marked as owned before SpawnIcons runs, because its draw must leave them out.
    player->Baacon = true;
    player->SecondChance = true;
    Open({-1, -1, -1});
    // The empty offer gives no icons at first, so those checked below come from this call's own
    // draw. Which types appear is left open; the checks hold for whichever three are drawn.
    window->SpawnIcons();
    std::set<AbilityType> types;
    for (AbilityIcon* icon : Icons()) types.insert(icon->Type);
    EXPECT_EQ(types.size(), 3u);
    EXPECT_EQ(types.count(AbilityType::beaconAbility) + types.count(AbilityType::secondChanceAbility), 0u);
    EXPECT_TRUE(Selected(window->newAbility2.get()));
}

struct TakeCase {
    const char* label;
    AbilityType type;
    int times;
    const char* event;
    // Runs once, after the last round, so its numbers are the total effect of all the rounds.
    std::function<void(const Player&, const Lamp&)> check;
};

class TakeTest : public WindowTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeTest, AppliesTheAbilityEachTimeItIsTaken) {
    const TakeCase& c = GetParam();
    for (int i = 0; i < c.times; ++i) {
        // A single offer is selected without a click, so confirming takes exactly the ability
        // under test.
        Open({static_cast<int>(c.type), -1, -1});
        window->SelectAbility();
        // Lets the confirmed window be destroyed before the next round opens another.
        world.Frame();
    }
    c.check(*player, *lamp);
    EXPECT_EQ(world.Events(c.event), c.times);
}

// Repeated upgrades add up: two damage steps of 10% are expected to give 1.2 * 100 = 120, where
// compounding would give 121.
INSTANTIATE_TEST_SUITE_P(
    Abilities, TakeTest,
    ::testing::Values(TakeCase{"Beacon", AbilityType::beaconAbility, 1, "Passive_01",
                               [](const Player& p, const Lamp&) { EXPECT_TRUE(p.Baacon); }},
                      TakeCase{"RadarTwice", AbilityType::radarAbility, 2, "Passive_02",
                               [](const Player& p, const Lamp&) {
                                   EXPECT_TRUE(p.Radar);
                                   EXPECT_EQ(p.RadarLevel, 2);
                                   EXPECT_FLOAT_EQ(p.RadarCooldown, 8);
                               }},
                      TakeCase{"BatteryOnce", AbilityType::batteryAbility, 1, "Passive_03",
                               [](const Player&, const Lamp& l) {
                                   // One step up from the 40 charge and 20 s that the window
                                   // described before the ability was taken.
                                   EXPECT_FLOAT_EQ(l.BatteryValue, 45);
                                   EXPECT_FLOAT_EQ(l.BatteryCooldown, 18);
                               }},
                      TakeCase{"Headshot", AbilityType::headshotAbility, 1, "Passive_04",
                               [](const Player& p, const Lamp&) {
                                   EXPECT_TRUE(p.Headshot);
                                   EXPECT_FLOAT_EQ(p.HeadshotCooldown, 9);
                               }},
                      TakeCase{"DamageUpTwice", AbilityType::powerAbility, 2, "Passive_05",
                               [](const Player&, const Lamp& l) { EXPECT_FLOAT_EQ(l.Power, 1.2f * 100); }},
                      TakeCase{"SecondChance", AbilityType::secondChanceAbility, 1, "Passive_06",
                               [](const Player& p, const Lamp&) { EXPECT_TRUE(p.SecondChance); }},
                      TakeCase{"Recharge", AbilityType::rechargeAbility, 1, "Passive_07",
                               [](const Player&, const Lamp& l) {
                                   EXPECT_FLOAT_EQ(l.ChargingSpeed, 1.1f * 5.555555f);
                               }}),
    test::RowName());

// --- descriptions

struct DescriptionCase {
    const char* label;
    AbilityType type;
    bool withOwners;  // the icon knows the player, the lamp and the progress record
    const char* text;
};

class DescriptionTest : public WindowTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(DescriptionTest, ShowsTheCurrentValues) {
    const DescriptionCase& c = GetParam();
    // These values differ from the ones shown without owners, so a row reveals where its text came
    // from: radar reads 8 s from the player but 10 s alone.
    player->RadarCooldown = 8;
    player->HeadshotCooldown = 7.5f;
    // The fraction is cut off, not rounded: 45.7 shows as 45, while the headshot's 7.5 s keeps its
    // decimal.
    lamp->BatteryValue = 45.7f;
    lamp->BatteryCooldown = 16;
    // The upgrade is stored as a share and shown as a percentage, 0.25 becoming +25%.
    world.characters->powerAbility->DamageUpgrade = 0.25f;
    AbilityIcon* icon = world.Child<AbilityIcon>("Icon");
    icon->Type = c.type;
    // Without these links DescriptionText must fall back to built-in values instead of reading
    // through an unset owner.
    if (c.withOwners) {
        icon->_player = player;
        icon->_lamp = lamp;
        icon->_characterManager = world.characters;
    }
    EXPECT_EQ(icon->DescriptionText(), c.text);
}

// The beacon row keeps {0} in the expected text, which shows that no value is filled in for that
// type even when the owners are known.
INSTANTIATE_TEST_SUITE_P(
    Types, DescriptionTest,
    ::testing::Values(
        DescriptionCase{"Radar", AbilityType::radarAbility, true, "Radar every 8 s"},
        DescriptionCase{"BatteryTruncatesTheCharge", AbilityType::batteryAbility, true,
                        "45 charge after 16 s"},
        DescriptionCase{"Headshot", AbilityType::headshotAbility, true, "Headshot every 7.5 s"},
        DescriptionCase{"DamageUp", AbilityType::powerAbility, true, "+25% damage"},
        DescriptionCase{"Recharge", AbilityType::rechargeAbility, true, "+10% recharge"},
        DescriptionCase{"BeaconTakesNoArguments", AbilityType::beaconAbility, true, "Beacon {0}"},
        DescriptionCase{"RadarAlone", AbilityType::radarAbility, false, "Radar every 10 s"},
        DescriptionCase{"BatteryAlone", AbilityType::batteryAbility, false, "40 charge after 10 s"},
        DescriptionCase{"HeadshotAlone", AbilityType::headshotAbility, false, "Headshot every 20 s"},
        DescriptionCase{"DamageUpAlone", AbilityType::powerAbility, false, "+10% damage"},
        DescriptionCase{"RechargeAlone", AbilityType::rechargeAbility, false, "+10% recharge"}),
    test::RowName());

// --- opened by the HUD

TEST(HudAbilityWindowTest, OpensWithTheSpawnersOfferAndResumesOnConfirm) {
    test::PlayerWorld world;
    world.engine.resources().AddSource("Level/AbilityIcon", kIconTemplate);
    world.engine.resources().AddSource("Level/SelectAbilityWindow", kWindowTemplate);
    world.AddProgress();
    GameUI* ui = world.AddHud();
    // The HUD's own rectangle sets the width here: 1300 is above the widening limit, so the
    // template's 900 by 500 becomes 1200 by 650.
    ui->gameObject().AddComponent<RectTransform>()->sizeDelta = {1300, 2000};
    Player* player = world.AddPlayer(world.AddLamp());
    world.AddLevel({{0, 0, 0}});
    ui->spawner = world.spawner;
    world.Frame();
    // Offers radar, second chance and an empty third slot, so the middle icon, second chance, is
    // the one selected at first.
    world.spawner->abilityItemsGenerated = {1, 5, -1};

    ui->OpenAbilityWindow();
    world.Frame();
    auto* window = world.engine.FindObjectOfType<SelectAbilityWindow>();
    // Stops the test here if no window was opened, as the lines below read through the pointer.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(world.engine.time().timeScale(), 0);
    ASSERT_TRUE(window->newAbility2);
    EXPECT_FALSE(window->newAbility3);
    EXPECT_EQ(window->Type, AbilityType::secondChanceAbility);
    EXPECT_EQ(window->GetComponent<RectTransform>()->size(), Vector2(1200, 650));

    window->SelectAbility();
    world.Frame();
    EXPECT_TRUE(player->SecondChance);
    EXPECT_EQ(world.Events("Passive_06"), 1);
    EXPECT_EQ(world.engine.time().timeScale(), 1);
    // After the frame that follows confirming, a search must no longer find the window.
    EXPECT_EQ(world.engine.FindObjectOfType<SelectAbilityWindow>(), nullptr);
}

}  // namespace
}  // namespace nb
