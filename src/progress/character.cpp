// The progress record: loading it from stored settings, the balance values of "CharacterData", the reset.
#include "progress/character.h"

#include <string>

#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "progress/level_data.h"
#include "progress/stored_record.h"
#include "progress/upgrades.h"

namespace nb {

namespace {
// Copies stored settings and the balance asset into values, most of them static, that other code
// can read without holding the component. Start loads the two assets first, because
// GetCharacterData and GetWorldsProgress work from them, and then reads counters and tutorial
// flags from the settings. The statics outlive a scene change, so both ResetStatics functions are
// registered during static initialisation and can put them back without an instance. The points
// balance follows the same path through CurrencyManager.
[[maybe_unused]] const bool kCharacterStatics = statics::OnReset(&CharacterManager::ResetStatics);
[[maybe_unused]] const bool kCurrencyStatics = statics::OnReset(&CurrencyManager::ResetStatics);

// The number is the position in GameLevels::Worlds, counted from 0, so the first world is stored
// as "World_0" and the third as "World_2". It is not WorldId: inserting or reordering worlds ties
// stored progress to different ones.
std::string WorldKey(std::size_t world) {
    return "World_" + std::to_string(world);
}
}  // namespace

// Count, MinStarRedirect and SelectedRate are registered like the rest, but GetCharacterData does
// not take them over; they can be read only from the asset itself.
void CharacterData::Fields(FieldTable<CharacterData>& f) {
    f.Add("StartBreakingChance", &CharacterData::StartBreakingChance)
        .Add("UpBreakingChance", &CharacterData::UpBreakingChance)
        .Add("RepairsTapCount", &CharacterData::RepairsTapCount)
        .Add("CheckSeconds", &CharacterData::CheckSeconds)
        .Add("beaconAbility", &CharacterData::beaconAbility)
        .Add("radarAbility", &CharacterData::radarAbility)
        .Add("batteryAbility", &CharacterData::batteryAbility)
        .Add("headshotAbility", &CharacterData::headshotAbility)
        .Add("powerAbility", &CharacterData::powerAbility)
        .Add("secondChanceAbility", &CharacterData::secondChanceAbility)
        .Add("rechargeAbility", &CharacterData::rechargeAbility)
        .Add("KillAllPrice", &CharacterData::KillAllPrice)
        .Add("BacklightPrice", &CharacterData::BacklightPrice)
        .Add("ParalyzerPrice", &CharacterData::ParalyzerPrice)
        .Add("AccumulatorPrice", &CharacterData::AccumulatorPrice)
        .Add("Count", &CharacterData::Count)
        .Add("ShowComboTime", &CharacterData::ShowComboTime)
        .Add("Combo", &CharacterData::Combo)
        .Add("MinStarRedirect", &CharacterData::MinStarRedirect)
        .Add("SelectedRate", &CharacterData::SelectedRate);
}

// The registered Combo, ShowComboTime and power-up prices last only until GetCharacterData
// replaces them from the asset. Without an asset they stay as set through this table.
void CharacterManager::Fields(FieldTable<CharacterManager>& f) {
    f.Add("KillAll", &CharacterManager::KillAll)
        .Add("Backlight", &CharacterManager::Backlight)
        .Add("Paralyzer", &CharacterManager::Paralyzer)
        .Add("Accumulator", &CharacterManager::Accumulator)
        .Add("ShowComboTime", &CharacterManager::ShowComboTime)
        .Add("Combo", &CharacterManager::Combo);
}

void CharacterManager::Methods(MethodTable<CharacterManager>& m) {
    m.Add("AcceptTerms", &CharacterManager::AcceptTerms)
        .Add("GetCharacterData", &CharacterManager::GetCharacterData)
        .Add("GetWorldsProgress", &CharacterManager::GetWorldsProgress);
}

// A missing asset does not stop the load: each getter logs its own error and returns, and the
// settings below are still read.
void CharacterManager::Start() {
    Resources& res = engine().resources();
    characterData = res.Load<CharacterData>("CharacterData");
    gameLevels = res.Load<GameLevels>("LevelsEditor");
    GetCharacterData();
    GetWorldsProgress();

    const Settings& s = engine().settings();
    // Tutorial flags are stored as integers, and any nonzero value counts as done. The key here is
    // "CombatTutorial", without the "Completed" of the member.
    CombatTutorialCompleted = s.GetInt("CombatTutorial") != 0;
    TutorLevelCompleted = s.GetInt("TutorLevelCompleted") != 0;
    PowerTutorialCompleted = s.GetInt("PowerTutorialCompleted") != 0;
    LampBrokenTutorial = s.GetInt("LampBrokenTutorial") != 0;
    MenuTutorial = s.GetInt("MenuTutorial");
    SurvivalRecord = s.GetInt("SurvivalRecord");
    // These four keys must stay the same strings that PowerUpKey returns, or a stock saved under
    // one name would be loaded from another.
    KillAllCount = s.GetInt("KillAllCount");
    BacklightCount = s.GetInt("BacklightCount");
    ParalyzerCount = s.GetInt("ParalyzerCount");
    AccumulatorCount = s.GetInt("AccumulatorCount");
    TermsAccept = s.GetInt("TermsOfUse");
    MaxWorldCompleted = s.GetInt("MaxWorldCompleted");
    engine().log().Info("MaxWorldCompleted = " + std::to_string(MaxWorldCompleted));
}

void CharacterManager::GetCharacterData() {
    // On this early return the statics keep their previous values (0 before a first load) and the
    // ability pointers stay null on a new component.
    if (!characterData) {
        engine().log().Error("CharacterManager: no \"CharacterData\" asset; the balance values stay unset");
        return;
    }
    const CharacterData& d = *characterData;
    // The ability records stay the asset's own objects: every reader sees the same values.
    beaconAbility = d.beaconAbility;
    // The const on the asset protects these pointers, not the records behind them: a write through
    // one changes the asset for every holder.
    radarAbility = d.radarAbility;
    batteryAbility = d.batteryAbility;
    headshotAbility = d.headshotAbility;
    powerAbility = d.powerAbility;
    secondChanceAbility = d.secondChanceAbility;
    rechargeAbility = d.rechargeAbility;
    // Only Price is assigned, so the name and description set in the editor survive.
    KillAll.Price = d.KillAllPrice;
    Backlight.Price = d.BacklightPrice;
    Paralyzer.Price = d.ParalyzerPrice;
    Accumulator.Price = d.AccumulatorPrice;
    StartBreakingChance = d.StartBreakingChance;
    UpBreakingChance = d.UpBreakingChance;
    RepairsTapCount = d.RepairsTapCount;
    CheckSeconds = d.CheckSeconds;
    ShowComboTime = d.ShowComboTime;
    // The list is copied by value, so changing it here leaves the asset alone, unlike the ability
    // records above.
    Combo = d.Combo;
}

void CharacterManager::GetWorldsProgress() {
    if (!gameLevels) {
        engine().log().Error("CharacterManager: no \"LevelsEditor\" asset; no world progress is loaded");
        // The list is static and may still hold entries from an earlier component, so it is
        // emptied rather than left.
        WorldsProgress.clear();
        return;
    }
    // Keys of worlds beyond the content are ignored; a world added later starts at 0.
    const std::size_t worlds = gameLevels->Worlds.size();
    // Sizes and zeroes in one step, so a repeated call keeps no old entries. With three worlds the
    // list becomes 0, 0, 0 before "World_0" to "World_2" fill it.
    WorldsProgress.assign(worlds, 0);
    const Settings& s = engine().settings();
    for (std::size_t i = 0; i < worlds; ++i) WorldsProgress[i] = s.GetInt(WorldKey(i));
}

void CharacterManager::AcceptTerms() {
    record::AcceptTerms(engine().settings());
}

void CharacterManager::ResetProgress() {
    // Without an engine (a test's bare statics) only the memory values are reset.
    Engine* engine = Engine::Current();
    // Gives record::Reset a settings object to work on when there is no engine, so both cases run
    // the same code; it is discarded on return.
    MemorySettings scratch;
    record::Reset(engine ? engine->settings() : static_cast<Settings&>(scratch));
}

// Only memory changes here, so the next Start loads the stored values again. A new static member
// needs its line here too, or it would carry over a reset.
void CharacterManager::ResetStatics() {
    SurvivalRecord = 0;
    StartBreakingChance = 0;
    UpBreakingChance = 0;
    RepairsTapCount = 0;
    CheckSeconds = 0;
    KillAllCount = BacklightCount = ParalyzerCount = AccumulatorCount = 0;
    TermsAccept = 0;
    WorldsProgress.clear();
    MaxWorldCompleted = 0;
    CombatTutorial = 0;
    TutorLevelCompleted = false;
    CombatTutorialCompleted = false;
    MenuTutorial = 0;
    LampBrokenTutorial = false;
    PowerTutorialCompleted = false;
}

// Replaces the balance in memory, so points added earlier but not yet written to "Points" are
// dropped.
void CurrencyManager::Start() {
    SetPoints(engine().settings().GetInt("Points"));
}

void CurrencyManager::ResetStatics() {
    // Restores Weight to 1 as well as Amount to 0, whereas SetPoints touches only Amount.
    _points = Currency{};
}

}  // namespace nb
