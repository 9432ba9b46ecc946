// The progress record: the first-frame load from stored settings, the balance values, terms, the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "player/powerups.h"
#include "progress/stored_record.h"
#include "progress/upgrades.h"
#include "support/hud_world.h"

namespace nb {
namespace {

// Checks stored progress from both sides: the settings store and the static fields of the manager
// classes that mirror it. Most tests put values in the store, call Boot so that the first frame
// loads them, and then read the statics. Values meant to be loaded therefore have to be stored
// before Boot. Later tests run the reset and the record functions and compare store and statics
// again, since the two must agree after each operation. The statics belong to the process and not
// to a world, so one test also checks that nothing leaks from one world into the next.
class ProgressTest : public ::testing::Test {
protected:
    // Built anew for each test and not yet booted, which leaves room to fill the settings first.
    test::HudWorld world;
};

TEST_F(ProgressTest, FirstStartWithNothingStored) {
    world.Boot();
    EXPECT_EQ(CurrencyManager::Points(), 0);
    EXPECT_FALSE(CharacterManager::CombatTutorialCompleted);
    EXPECT_FALSE(CharacterManager::TutorLevelCompleted);
    EXPECT_FALSE(CharacterManager::PowerTutorialCompleted);
    EXPECT_FALSE(CharacterManager::LampBrokenTutorial);
    EXPECT_EQ(CharacterManager::MenuTutorial, 0);
    EXPECT_EQ(CharacterManager::TermsAccept, 0);
    EXPECT_EQ(CharacterManager::MaxWorldCompleted, 0);  // only world 0 is open
    // The list has one entry for each world in the content, here two, even when the store holds no
    // world key at all.
    EXPECT_EQ(CharacterManager::WorldsProgress, (std::vector<int>{0, 0}));
    EXPECT_TRUE(world.log().Has(LogLevel::Info, "MaxWorldCompleted = 0"));
}

TEST_F(ProgressTest, FirstFrameLoadsTheStoredRecord) {
    Settings& s = world.settings();
    s.SetInt("Points", 321);
    s.SetInt("CombatTutorial", 1);
    // The 4 gives the CombatTutorial check below its point: if the progress load took this key,
    // the static would read 4 and not 0.
    s.SetInt("CombatTutorialProgress", 4);
    s.SetInt("TutorLevelCompleted", 2);  // any value but 0 reads as true
    s.SetInt("PowerTutorialCompleted", 1);
    s.SetInt("MenuTutorial", 1);
    s.SetInt("SurvivalRecord", 12);
    s.SetInt("KillAllCount", 3);
    s.SetInt("AccumulatorCount", -2);  // stored values are taken unchanged
    s.SetInt("TermsOfUse", 1);
    s.SetInt("MaxWorldCompleted", 1);
    s.SetInt("World_0", 3);
    s.SetInt("World_1", 1);
    s.SetInt("World_5", 9);  // no such world in the content
    world.Boot();

    EXPECT_EQ(CurrencyManager::Points(), 321);
    EXPECT_TRUE(CharacterManager::CombatTutorialCompleted);
    EXPECT_EQ(CharacterManager::CombatTutorial, 0);  // the scene loader's boot reads that key
    EXPECT_TRUE(CharacterManager::TutorLevelCompleted);
    EXPECT_TRUE(CharacterManager::PowerTutorialCompleted);
    EXPECT_FALSE(CharacterManager::LampBrokenTutorial);
    EXPECT_EQ(CharacterManager::MenuTutorial, 1);
    EXPECT_EQ(CharacterManager::SurvivalRecord, 12);
    EXPECT_EQ(CharacterManager::KillAllCount, 3);
    EXPECT_EQ(CharacterManager::AccumulatorCount, -2);
    EXPECT_EQ(CharacterManager::TermsAccept, 1);
    EXPECT_EQ(CharacterManager::MaxWorldCompleted, 1);
    // World_0 = 3 and World_1 = 1 become entries 0 and 1. The content sets the length, so the
    // stored World_5 neither adds an entry nor stretches the list.
    EXPECT_EQ(CharacterManager::WorldsProgress, (std::vector<int>{3, 1}));
    EXPECT_TRUE(world.log().Has(LogLevel::Info, "MaxWorldCompleted = 1"));
}

TEST_F(ProgressTest, BalanceValuesComeFromTheCharacterData) {
    world.Boot();
    const CharacterManager& c = *world.characters;
    // Stops the test here if the asset is absent, because the ability checks at the end
    // dereference this pointer.
    ASSERT_TRUE(c.characterData);
    EXPECT_EQ(c.KillAll.Price, 110);
    EXPECT_EQ(c.Backlight.Price, 120);
    EXPECT_EQ(c.Paralyzer.Price, 130);
    EXPECT_EQ(c.Accumulator.Price, 140);
    EXPECT_FLOAT_EQ(CharacterManager::StartBreakingChance, 0.2f);
    EXPECT_FLOAT_EQ(CharacterManager::UpBreakingChance, 0.07f);
    EXPECT_EQ(CharacterManager::RepairsTapCount, 6);
    EXPECT_FLOAT_EQ(CharacterManager::CheckSeconds, 8);
    EXPECT_FLOAT_EQ(c.ShowComboTime, 1.5f);
    // Has to stop the test on failure, as the next line indexes the first entry.
    ASSERT_EQ(c.Combo.size(), 1u);
    EXPECT_EQ(c.Combo[0].Name, "ID_COMBO_1");
    // The ability records are the asset's own objects, not copies.
    EXPECT_EQ(c.radarAbility, c.characterData->radarAbility);
    EXPECT_EQ(c.rechargeAbility, c.characterData->rechargeAbility);
}

TEST_F(ProgressTest, AcceptingTheTermsIsStoredAtOnce) {
    world.Boot();
    // No frame runs between this call and the checks, so both the static and the stored key must
    // change inside the call itself.
    world.characters->AcceptTerms();
    EXPECT_EQ(CharacterManager::TermsAccept, 1);
    EXPECT_EQ(world.settings().GetInt("TermsOfUse"), 1);
}

// Every key the progress reset writes 0 to.
const char* const kResetKeys[] = {"CombatTutorial",
                                  "CombatTutorialProgress",
                                  "TutorLevelCompleted",
                                  "LampBrokenTutorial",
                                  "PowerTutorialCompleted",
                                  "Asset1Loaded",
                                  "MenuTutorial",
                                  "SurvivalRecord",
                                  "KillAllCount",
                                  "BacklightCount",
                                  "ParalyzerCount",
                                  "AccumulatorCount",
                                  "Points",
                                  "Capacity",
                                  "Charging",
                                  "Discharge",
                                  "Power",
                                  "BeamWidth",
                                  "RotationSpeed",
                                  "MaxWorldCompleted",
                                  "RateMe",
                                  "SaveGame",
                                  "World_0",
                                  "World_1"};

TEST_F(ProgressTest, ResetClearsProgressButKeepsTermsLanguageAndSound) {
    Settings& s = world.settings();
    // The 2 differs from the 0 that the reset writes and from the -1 fallback used below, so a key
    // the reset skips is noticed. For the flags it simply reads as true.
    for (const char* key : kResetKeys) s.SetInt(key, 2);
    s.SetInt("TermsOfUse", 1);
    s.SetInt("SoundVolume", 1);
    s.SetInt("MusicVolume", 1);
    s.SetString("currentLangugeId", "de");
    s.SetString("Lang", "fr");
    // The selected world is reset to a default and not to an empty value: "forest" with id 1 has
    // to become "neighborhood" with id 0.
    s.SetString("CurentSelectedWorld", "forest");
    s.SetInt("CurentSelectedWorldId", 1);
    world.Boot();
    // Set by hand after the boot, because the load leaves this static at 0 and the later check for
    // 0 would then pass without any reset.
    CharacterManager::CombatTutorial = 4;
    // Shows that the boot really loaded the stored 2, so the zero levels at the end are the work
    // of the reset.
    ASSERT_EQ(UpgradesManager::Level(UpgradeKind::Power), 2);

    CharacterManager::ResetProgress();

    for (const char* key : kResetKeys) {
        // The reset writes zeros and does not delete keys. Presence is checked on its own, and the
        // -1 fallback keeps an absent key from passing for a stored 0.
        EXPECT_TRUE(s.HasKey(key)) << key;
        EXPECT_EQ(s.GetInt(key, -1), 0) << key;
    }
    EXPECT_EQ(s.GetString("CurentSelectedWorld"), "neighborhood");
    EXPECT_EQ(s.GetInt("CurentSelectedWorldId", -1), 0);
    EXPECT_EQ(s.GetInt("TermsOfUse"), 1);
    EXPECT_EQ(CharacterManager::TermsAccept, 1);
    EXPECT_EQ(s.GetString("currentLangugeId"), "de");
    EXPECT_EQ(s.GetString("Lang"), "fr");
    EXPECT_EQ(s.GetInt("SoundVolume"), 1);
    EXPECT_EQ(s.GetInt("MusicVolume"), 1);

    EXPECT_EQ(CurrencyManager::Points(), 0);
    EXPECT_EQ(CharacterManager::SurvivalRecord, 0);
    // Each of the four stocks was loaded as 2, so the sum has to fall from 8 to 0; one stock left
    // alone would leave 2.
    EXPECT_EQ(CharacterManager::KillAllCount + CharacterManager::BacklightCount +
                  CharacterManager::ParalyzerCount + CharacterManager::AccumulatorCount,
              0);
    EXPECT_EQ(CharacterManager::MaxWorldCompleted, 0);
    EXPECT_EQ(CharacterManager::CombatTutorial, 0);
    EXPECT_EQ(CharacterManager::MenuTutorial, 0);
    EXPECT_FALSE(CharacterManager::CombatTutorialCompleted);
    EXPECT_FALSE(CharacterManager::TutorLevelCompleted);
    EXPECT_FALSE(CharacterManager::LampBrokenTutorial);
    EXPECT_FALSE(CharacterManager::PowerTutorialCompleted);
    // The entries are zeroed but the list keeps its length of one entry per world.
    EXPECT_EQ(CharacterManager::WorldsProgress, (std::vector<int>{0, 0}));
    for (UpgradeKind kind : {UpgradeKind::Capacity, UpgradeKind::Charging, UpgradeKind::Discharge,
                             UpgradeKind::Power, UpgradeKind::Width, UpgradeKind::RotationSpeed})
        EXPECT_EQ(UpgradesManager::Level(kind), 0) << UpgradesManager::Key(kind);
}

TEST(ProgressStatics, EveryWorldStartsFromAFreshProcessState) {
    {
        // The inner block ends this world before the next one is made, so the two never exist
        // together.
        test::HudWorld first;
        first.settings().SetInt("MaxWorldCompleted", 2);
        first.settings().SetInt("Points", 40);
        first.settings().SetInt("Capacity", 1);
        first.Boot();
        // Changed directly after the boot, so the test also covers a static altered during play
        // and not just one filled from the store.
        CharacterManager::CombatTutorialCompleted = true;
        ASSERT_EQ(CharacterManager::MaxWorldCompleted, 2);
    }
    // This world is never booted. No load runs that could overwrite old values, so the zeros below
    // can only come from ending the first world or from creating this one.
    test::World fresh;
    EXPECT_EQ(CharacterManager::MaxWorldCompleted, 0);
    EXPECT_FALSE(CharacterManager::CombatTutorialCompleted);
    // Empty and not {0, 0}: the list gets its entries during the boot, which has not happened
    // here.
    EXPECT_TRUE(CharacterManager::WorldsProgress.empty());
    EXPECT_EQ(CurrencyManager::Points(), 0);
    EXPECT_EQ(UpgradesManager::CapacityLevel, 0);
}

// The record's operations write only keys of the record's table (or a world's own "World_<n>"): a key
// written under another name would be one the reset and every reader miss.
TEST_F(ProgressTest, TheRecordsOperationsWriteOnlyKeysOfItsTable) {
    world.Boot();
    Settings& s = world.settings();
    // Empties the store after the boot, so whatever it holds at the end was written by the
    // operations below.
    s.DeleteAll();
    // Ample for everything bought below: six upgrade levels at 10 and four power-ups at 5 cost 80
    // in all.
    record::SetBalance(s, 100000);
    for (UpgradeKind kind : {UpgradeKind::Capacity, UpgradeKind::Charging, UpgradeKind::Discharge,
                             UpgradeKind::Power, UpgradeKind::Width, UpgradeKind::RotationSpeed})
        EXPECT_TRUE(record::BuyUpgradeLevel(s, kind, 10));
    for (PowerUpType type :
         {PowerUpType::killAll, PowerUpType::backlight, PowerUpType::paralyzer, PowerUpType::accumulator})
        EXPECT_TRUE(record::BuyPowerUp(s, type, 5));
    record::AddPowerUps(s, PowerUpType::backlight, 2);
    record::MarkRunResumable(s);
    record::BankRun(s, 40);
    record::BankTutorialRun(s, 1);
    record::DropRun(s);
    record::RecordWonLevel(s, 1, 3);
    record::CompleteWorld(s, 0);
    record::OpenWorldsUpTo(s, 1);
    record::SelectWorld(s, "Cemetery", 1);
    record::RaiseSurvivalRecord(s, 9);
    for (record::Lesson lesson : {record::Lesson::CombatTutorial, record::Lesson::CombatTutorialProgress,
                                  record::Lesson::PowerTutorialCompleted, record::Lesson::LampBrokenTutorial,
                                  record::Lesson::MenuTutorial})
        record::RecordLesson(s, lesson, 1);
    record::AcceptTerms(s);
    record::MarkRated(s);
    record::RecordContentVersion(s, 3);
    // Runs last and writes keys too, so the checks below cover the keys of the reset together with
    // those of the single operations.
    record::Reset(s);
    for (const SettingEntry& e : s.All()) {
        const bool inTable = std::any_of(record::kKeys.begin(), record::kKeys.end(),
                                         [&](const record::Key& k) { return k.name == e.key; });
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // prefix test for the worlds' own keys.
        EXPECT_TRUE(inTable || e.key.rfind(record::kWorldPrefix, 0) == 0) << e.key;
    }
    // The loop above rejects foreign keys; this count finds missing ones. With two worlds the
    // store must hold the table's keys plus World_0 and World_1.
    EXPECT_EQ(s.All().size(), record::kKeys.size() + CharacterManager::WorldsProgress.size())
        << "every key of the table was written";
}

// A purchase the balance cannot pay takes nothing and stores nothing.
TEST_F(ProgressTest, APurchaseShortOfItsPriceTakesNothing) {
    // Pairs an operation with a reader for what it would have added. Spending adds nothing that
    // can be counted, so its reader returns a plain 0.
    struct Case {
        const char* name;
        std::function<bool(Settings&)> buy;
        std::function<int()> bought;
    };
    const Case cases[] = {
        {"an upgrade level", [](Settings& s) { return record::BuyUpgradeLevel(s, UpgradeKind::Power, 51); },
         [] { return UpgradesManager::Level(UpgradeKind::Power); }},
        {"a power-up", [](Settings& s) { return record::BuyPowerUp(s, PowerUpType::paralyzer, 51); },
         [] { return PowerUpStock(PowerUpType::paralyzer); }},
        {"a spending", [](Settings& s) { return record::Spend(s, 51); }, [] { return 0; }},
    };
    world.Boot();
    Settings& s = world.settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the balance to 50, one short of the price of 51 in each case. It comes before
        // the copy of the store, so the comparison sees only what the purchase itself writes.
        record::SetBalance(s, 50);
        const std::vector<SettingEntry> before = s.All();
        EXPECT_FALSE(c.buy(s));
        EXPECT_EQ(CurrencyManager::Points(), 50);
        EXPECT_EQ(c.bought(), 0);
        // Compares whole stores, so a stray write under a key unrelated to the purchase fails as
        // well.
        EXPECT_EQ(s.All(), before);
    }
}

}  // namespace
}  // namespace nb
