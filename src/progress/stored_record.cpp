// The stored record's operations: each changes the process-wide values and stores them in one batch.
#include "progress/stored_record.h"

#include <string>

#include "platform/settings.h"
#include "player/powerups.h"
#include "progress/character.h"
#include "progress/upgrades.h"

namespace nb::record {

namespace {

std::string WorldKey(std::size_t world) {
    return "World_" + std::to_string(world);
}

}  // namespace

bool BankRun(Settings& s, int runPoints) {
    CurrencyManager::AddPoints(runPoints);
    SettingsBatch batch(s);
    s.SetInt("Points", CurrencyManager::Points());
    s.SetInt("SaveGame", 0);
    return batch.Commit();
}

bool BankTutorialRun(Settings& s, int runPoints) {
    CurrencyManager::AddPoints(runPoints);
    CharacterManager::TutorLevelCompleted = true;
    SettingsBatch batch(s);
    s.SetInt("Points", CurrencyManager::Points());
    s.SetInt("TutorLevelCompleted", 1);
    return batch.Commit();
}

bool Spend(Settings& s, int price) {
    if (CurrencyManager::Points() < price) return false;
    return SetBalance(s, CurrencyManager::Points() - price);
}

bool SetBalance(Settings& s, int points) {
    CurrencyManager::SetPoints(points);
    SettingsBatch batch(s);
    s.SetInt("Points", points);
    return batch.Commit();
}

bool BuyUpgradeLevel(Settings& s, UpgradeKind kind, int price) {
    if (CurrencyManager::Points() < price) return false;
    SettingsBatch batch(s);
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

bool RecordWonLevel(Settings& s, int worldId, int levelId) {
    std::vector<int>& progress = CharacterManager::WorldsProgress;
    if (worldId < 0 || worldId >= static_cast<int>(progress.size()) || progress[worldId] >= levelId + 1)
        return true;
    progress[worldId] = levelId + 1;
    SettingsBatch batch(s);
    s.SetInt(WorldKey(static_cast<std::size_t>(worldId)), progress[worldId]);
    return batch.Commit();
}

bool CompleteWorld(Settings& s, int worldId) {
    if (worldId < CharacterManager::MaxWorldCompleted) return true;
    CharacterManager::MaxWorldCompleted += 1;
    SettingsBatch batch(s);
    s.SetInt("MaxWorldCompleted", CharacterManager::MaxWorldCompleted);
    return batch.Commit();
}

bool SelectWorld(Settings& s, std::string_view sceneName, int worldId) {
    SettingsBatch batch(s);
    s.SetString("CurentSelectedWorld", sceneName);
    s.SetInt("CurentSelectedWorldId", worldId);
    return batch.Commit();
}

bool Reset(Settings& s) {
    SettingsBatch batch(s);
    auto write = [&s](const char* key, int value) { s.SetInt(key, value); };
    using CM = CharacterManager;

    CM::SurvivalRecord = 0;
    CM::KillAllCount = CM::BacklightCount = CM::ParalyzerCount = CM::AccumulatorCount = 0;
    CM::MaxWorldCompleted = 0;
    CurrencyManager::SetPoints(0);

    for (const char* key : {"CombatTutorial", "CombatTutorialProgress", "TutorLevelCompleted",
                            "LampBrokenTutorial", "PowerTutorialCompleted", "Asset1Loaded"})
        write(key, 0);

    CM::MenuTutorial = 0;
    CM::CombatTutorial = 0;
    CM::CombatTutorialCompleted = false;
    CM::TutorLevelCompleted = false;
    CM::LampBrokenTutorial = false;
    CM::PowerTutorialCompleted = false;

    for (const char* key :
         {"MenuTutorial", "SurvivalRecord", "KillAllCount", "BacklightCount", "ParalyzerCount",
          "AccumulatorCount", "Points", "Capacity", "Charging", "Discharge", "Power", "BeamWidth",
          "RotationSpeed", "MaxWorldCompleted", "RateMe", "SaveGame"})
        write(key, 0);

    s.SetString("CurentSelectedWorld", "neighborhood");
    write("CurentSelectedWorldId", 0);

    for (UpgradeKind kind : {UpgradeKind::Capacity, UpgradeKind::Charging, UpgradeKind::Discharge,
                             UpgradeKind::Power, UpgradeKind::Width, UpgradeKind::RotationSpeed})
        UpgradesManager::Level(kind) = 0;

    for (std::size_t i = 0; i < CM::WorldsProgress.size(); ++i) {
        s.SetInt(WorldKey(i), 0);
        CM::WorldsProgress[i] = 0;
    }
    return batch.Commit();
}

}  // namespace nb::record
