// The player's records held by the stored progress and the character data: their fields, and the stock
// of each power-up with its stored key.
#include "progress/player_records.h"

#include "progress/character.h"

namespace nb {

// Names the members of the ability, combo and power-up records for their field tables, and maps a
// power-up type to its counter and its settings key. PowerUpStock hands out the live static in
// CharacterManager, so a change through it affects memory only; storing it takes a separate write
// under PowerUpKey. The two switches must pair the same type with the same count.
void BeaconAbility::Fields(FieldTable<BeaconAbility>& f) {
    f.Add("Weight", &BeaconAbility::Weight);
}
// With the defaults, a radar at level 3 has a cooldown of 10 - 3 * 1 = 7.
void RadarAbility::Fields(FieldTable<RadarAbility>& f) {
    f.Add("Weight", &RadarAbility::Weight)
        .Add("Base", &RadarAbility::Base)
        .Add("Upgrade", &RadarAbility::Upgrade);
}
void BatteryAbility::Fields(FieldTable<BatteryAbility>& f) {
    f.Add("Weight", &BatteryAbility::Weight)
        .Add("Cooldown", &BatteryAbility::Cooldown)
        .Add("Charge", &BatteryAbility::Charge)
        .Add("CooldownUpgrade", &BatteryAbility::CooldownUpgrade)
        .Add("ChargeUpgrade", &BatteryAbility::ChargeUpgrade);
}
void HeadshotAbility::Fields(FieldTable<HeadshotAbility>& f) {
    f.Add("Weight", &HeadshotAbility::Weight)
        .Add("Cooldown", &HeadshotAbility::Cooldown)
        .Add("CooldownUpgrade", &HeadshotAbility::CooldownUpgrade);
}
void PowerAbility::Fields(FieldTable<PowerAbility>& f) {
    f.Add("Weight", &PowerAbility::Weight)
        .Add("Damage", &PowerAbility::Damage)
        .Add("DamageUpgrade", &PowerAbility::DamageUpgrade);
}
void SecondChanceAbility::Fields(FieldTable<SecondChanceAbility>& f) {
    f.Add("Weight", &SecondChanceAbility::Weight).Add("Radius", &SecondChanceAbility::Radius);
}
void RechargeAbility::Fields(FieldTable<RechargeAbility>& f) {
    f.Add("Weight", &RechargeAbility::Weight)
        .Add("Charge", &RechargeAbility::Charge)
        .Add("ChargeUpgrade", &RechargeAbility::ChargeUpgrade);
}

// With the defaults, three kills within half a second of the first reach the step, and 100 points
// count as 120.
void ComboStep::Fields(FieldTable<ComboStep>& f) {
    f.Add("Kills", &ComboStep::Kills)
        .Add("Time", &ComboStep::Time)
        .Add("Modifier", &ComboStep::Modifier)
        .Add("Name", &ComboStep::Name);
}

void PowerUp::Fields(FieldTable<PowerUp>& f) {
    f.Add("Name", &PowerUp::Name).Add("Description", &PowerUp::Description).Add("Price", &PowerUp::Price);
}

// The reference is to a static, so it stays valid for the whole run, and
// ++PowerUpStock(PowerUpType::paralyzer) raises CharacterManager::ParalyzerCount directly. No
// range is enforced, so a caller that spends stock has to check for 0 first. The switch has no
// default, which lets a compiler warn about an enumerator without a case.
int& PowerUpStock(PowerUpType type) {
    switch (type) {
        case PowerUpType::killAll:
            return CharacterManager::KillAllCount;
        case PowerUpType::backlight:
            return CharacterManager::BacklightCount;
        case PowerUpType::paralyzer:
            return CharacterManager::ParalyzerCount;
        case PowerUpType::accumulator:
            return CharacterManager::AccumulatorCount;
    }
    // Reached only by a value outside the four enumerators, such as a cast from 7; it then shares
    // the killAll count.
    return CharacterManager::KillAllCount;
}

// The results are string literals, so the caller has nothing to free.
const char* PowerUpKey(PowerUpType type) {
    switch (type) {
        case PowerUpType::killAll:
            return "KillAllCount";
        case PowerUpType::backlight:
            return "BacklightCount";
        case PowerUpType::paralyzer:
            return "ParalyzerCount";
        case PowerUpType::accumulator:
            return "AccumulatorCount";
    }
    return "";
}

}  // namespace nb
