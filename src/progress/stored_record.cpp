// The stored record's operations: each changes the process-wide values and stores them in one batch.
#include "progress/stored_record.h"

#include <string>

#include "platform/settings.h"
#include "progress/character.h"
#include "progress/player_records.h"
#include "progress/upgrades.h"

namespace nb::record {

namespace {

// The index is written in decimal with no padding, so world 3 is stored under "World_3".
// RecordWonLevel and Reset both build their keys here and so name the same entries.
std::string WorldKey(std::size_t world) {
    return std::string(kWorldPrefix) + std::to_string(world);
}

// One key set alone, as a batch of its own.
bool Store(Settings& s, std::string_view key, int value) {
    // This batch can open while a caller's batch is still open: BuyUpgradeLevel and BuyPowerUp get
    // here through Spend and SetBalance.
    SettingsBatch batch(s);
    s.SetInt(key, value);
    return batch.Commit();
}

}  // namespace

std::string_view LessonKey(Lesson lesson) {
    switch (lesson) {
        case Lesson::CombatTutorial:
            return "CombatTutorial";
        case Lesson::CombatTutorialProgress:
            return "CombatTutorialProgress";
        case Lesson::PowerTutorialCompleted:
            return "PowerTutorialCompleted";
        case Lesson::LampBrokenTutorial:
            return "LampBrokenTutorial";
        case Lesson::MenuTutorial:
            return "MenuTutorial";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new lesson lacks a case.
    return "CombatTutorial";
}

bool BankRun(Settings& s, int runPoints) {
    // Memory is raised first because the batch stores the resulting total, not the run's points.
    // The balance and the cleared resume flag share a batch, since a paid run still marked
    // resumable could be paid twice.
    CurrencyManager::AddPoints(runPoints);
    SettingsBatch batch(s);
    s.SetInt(kPoints, CurrencyManager::Points());
    s.SetInt(kSaveGame, 0);
    return batch.Commit();
}

bool MarkRunResumable(Settings& s) {
    // Sets only the flag; the snapshot file itself is written by the save loop.
    return Store(s, kSaveGame, 1);
}

bool DropRun(Settings& s) {
    return Store(s, kSaveGame, 0);
}

bool BankTutorialRun(Settings& s, int runPoints) {
    CurrencyManager::AddPoints(runPoints);
    // Unlike BankRun, this leaves the resume flag as it was.
    CharacterManager::TutorLevelCompleted = true;
    SettingsBatch batch(s);
    s.SetInt(kPoints, CurrencyManager::Points());
    s.SetInt(kTutorLevelCompleted, 1);
    return batch.Commit();
}

bool Spend(Settings& s, int price) {
    // A price equal to the balance is accepted: 50 points and a price of 50 leave 0.
    if (CurrencyManager::Points() < price) return false;
    return SetBalance(s, CurrencyManager::Points() - price);
}

bool SetBalance(Settings& s, int points) {
    CurrencyManager::SetPoints(points);
    return Store(s, kPoints, points);
}

bool BuyUpgradeLevel(Settings& s, UpgradeKind kind, int price) {
    // Checked before anything changes, so a refusal leaves both level and balance alone. It also
    // means the Spend below cannot fall short after the level has been raised.
    if (CurrencyManager::Points() < price) return false;
    SettingsBatch batch(s);
    // A reference to the process-wide level, so the increment takes effect in memory at once,
    // before the commit.
    int& level = UpgradesManager::Level(kind);
    level += 1;
    s.SetInt(UpgradesManager::Key(kind), level);
    Spend(s, price);
    return batch.Commit();
}

bool BuyPowerUp(Settings& s, PowerUpType type, int price) {
    if (CurrencyManager::Points() < price) return false;
    SettingsBatch batch(s);
    int& stock = PowerUpStock(type);
    stock += 1;
    s.SetInt(PowerUpKey(type), stock);
    Spend(s, price);
    return batch.Commit();
}

bool AddPowerUps(Settings& s, PowerUpType type, int count) {
    int& stock = PowerUpStock(type);
    // A count of -1 turns a stock of 3 into 2, and the new total is what gets stored.
    stock += count;
    return Store(s, PowerUpKey(type), stock);
}

bool RecordWonLevel(Settings& s, int worldId, int levelId) {
    std::vector<int>& progress = CharacterManager::WorldsProgress;
    // The range tests must come before the indexing. Progress is one more than the highest level
    // id won: winning level 2 at progress 1 stores 3, while replaying level 0 afterwards writes
    // nothing and still returns true.
    if (worldId < 0 || worldId >= static_cast<int>(progress.size()) || progress[worldId] >= levelId + 1)
        return true;
    progress[worldId] = levelId + 1;
    return Store(s, WorldKey(static_cast<std::size_t>(worldId)), progress[worldId]);
}

bool CompleteWorld(Settings& s, int worldId) {
    // With 2 completed, world 1 changes nothing and world 2 gives 3. The value rises by one per
    // call, however high the id.
    if (worldId < CharacterManager::MaxWorldCompleted) return true;
    CharacterManager::MaxWorldCompleted += 1;
    return Store(s, kMaxWorldCompleted, CharacterManager::MaxWorldCompleted);
}

bool OpenWorldsUpTo(Settings& s, int maxWorldCompleted) {
    CharacterManager::MaxWorldCompleted = maxWorldCompleted;
    return Store(s, kMaxWorldCompleted, maxWorldCompleted);
}

bool SelectWorld(Settings& s, std::string_view sceneName, int worldId) {
    // Scene name and id describe one choice, so they share a batch and cannot be stored out of
    // step.
    SettingsBatch batch(s);
    s.SetString(kSelectedWorld, sceneName);
    s.SetInt(kSelectedWorldId, worldId);
    return batch.Commit();
}

bool RaiseSurvivalRecord(Settings& s, int wave) {
    // Compared with the stored record, not the one in memory; an equal wave counts as success
    // without a write.
    if (s.GetInt(kSurvivalRecord) >= wave) return true;
    return Store(s, kSurvivalRecord, wave);
}

bool RecordLesson(Settings& s, Lesson lesson, int value) {
    using CM = CharacterManager;
    switch (lesson) {
        case Lesson::CombatTutorial:
            // Key and field names cross here: the "CombatTutorial" key goes with
            // CombatTutorialCompleted, while "CombatTutorialProgress" goes with the field
            // CombatTutorial. Flags become true for any nonzero value, but the number is stored as
            // given.
            CM::CombatTutorialCompleted = value != 0;
            break;
        case Lesson::CombatTutorialProgress:
            CM::CombatTutorial = value;
            break;
        case Lesson::PowerTutorialCompleted:
            CM::PowerTutorialCompleted = value != 0;
            break;
        case Lesson::LampBrokenTutorial:
            CM::LampBrokenTutorial = value != 0;
            break;
        case Lesson::MenuTutorial:
            CM::MenuTutorial = value;
            break;
    }
    return Store(s, LessonKey(lesson), value);
}

bool AcceptTerms(Settings& s) {
    CharacterManager::TermsAccept = 1;
    return Store(s, kTermsOfUse, 1);
}

bool MarkRated(Settings& s) {
    return Store(s, kRateMe, 1);
}

bool RecordContentVersion(Settings& s, int version) {
    return Store(s, kContentVersion, version);
}

bool Reset(Settings& s) {
    using CM = CharacterManager;
    // Memory is cleared by hand, field by field, while the stored keys follow kKeys. A new record
    // value therefore needs a line here as well as an entry in that table.
    CM::SurvivalRecord = 0;
    CM::KillAllCount = CM::BacklightCount = CM::ParalyzerCount = CM::AccumulatorCount = 0;
    CM::MaxWorldCompleted = 0;
    CurrencyManager::SetPoints(0);
    CM::MenuTutorial = 0;
    CM::CombatTutorial = 0;
    CM::CombatTutorialCompleted = false;
    CM::TutorLevelCompleted = false;
    CM::LampBrokenTutorial = false;
    CM::PowerTutorialCompleted = false;
    for (UpgradeKind kind : {UpgradeKind::Capacity, UpgradeKind::Charging, UpgradeKind::Discharge,
                             UpgradeKind::Power, UpgradeKind::Width, UpgradeKind::RotationSpeed})
        UpgradesManager::Level(kind) = 0;

    SettingsBatch batch(s);
    for (const Key& key : kKeys) {
        // Skips the accepted terms, whose value in memory is not touched above either.
        if (!key.reset) continue;
        if (key.text)
            s.SetString(key.name, key.textDefault);
        else
            s.SetInt(key.name, key.intDefault);
    }
    // World keys are not in kKeys because their number depends on the content. Entries are zeroed
    // rather than removed, since RecordWonLevel ignores worlds beyond this list's size.
    for (std::size_t i = 0; i < CM::WorldsProgress.size(); ++i) {
        s.SetInt(WorldKey(i), 0);
        CM::WorldsProgress[i] = 0;
    }
    return batch.Commit();
}

std::string BindingKey(std::string_view action) {
    return "Binding." + std::string(action);
}

bool StoreBindings(Settings& s, const std::vector<std::pair<std::string, std::string>>& bindings) {
    SettingsBatch batch(s);
    // Only the actions passed in are written; a reset to defaults must therefore list every
    // action.
    for (const auto& [action, inputs] : bindings) s.SetString(BindingKey(action), inputs);
    return batch.Commit();
}

}  // namespace nb::record
