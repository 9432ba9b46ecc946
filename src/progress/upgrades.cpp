// The upgrades model: the "UpgradesData" asset, the six bought levels, the sum and affordability rules.
#include "progress/upgrades.h"

#include <algorithm>
#include <string>

#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "progress/character.h"

namespace nb {

namespace {
// Fills a component with upgrade bases and price lists from a data asset, loads the six bought
// levels from stored settings, and answers how much a kind's levels add up to and whether the next
// one is affordable. Awake has to run first: until then the lists hold the component's own values
// and the levels whatever was last set in the process. Bases and lists belong to each instance,
// while the levels are static and shared by all of them. Each level counts bought entries, so it
// is also the index of the next entry to buy. The initializer here exists for its side effect,
// registering the reset of those levels.
[[maybe_unused]] const bool kStaticsRegistered = statics::OnReset(&UpgradesManager::ResetStatics);

// Both the loading of levels and the affordability check walk this array, so a kind left out of it
// would keep level 0 after a reset and never count as affordable.
constexpr UpgradeKind kKindOrder[] = {UpgradeKind::Capacity,  UpgradeKind::Charging,
                                      UpgradeKind::Discharge, UpgradeKind::Power,
                                      UpgradeKind::Width,     UpgradeKind::RotationSpeed};
}  // namespace

void UpgradeValues::Fields(FieldTable<UpgradeValues>& f) {
    f.Add("value", &UpgradeValues::value).Add("points", &UpgradeValues::points);
}

void UpgradesData::Fields(FieldTable<UpgradesData>& f) {
    f.Add("CapacityBase", &UpgradesData::CapacityBase)
        .Add("ChargingBase", &UpgradesData::ChargingBase)
        .Add("DischargeBase", &UpgradesData::DischargeBase)
        .Add("PowerBase", &UpgradesData::PowerBase)
        .Add("WidthBase", &UpgradesData::WidthBase)
        .Add("RotationSpeedBase", &UpgradesData::RotationSpeedBase)
        .Add("CapacityValues", &UpgradesData::CapacityValues)
        .Add("ChargingValues", &UpgradesData::ChargingValues)
        .Add("DischargeValues", &UpgradesData::DischargeValues)
        .Add("PowerValues", &UpgradesData::PowerValues)
        .Add("WidthValues", &UpgradesData::WidthValues)
        .Add("RotationSpeedValues", &UpgradesData::RotationSpeedValues);
}

void UpgradesManager::Fields(FieldTable<UpgradesManager>& f) {
    f.Add("CapacityBase", &UpgradesManager::CapacityBase)
        .Add("ChargingBase", &UpgradesManager::ChargingBase)
        .Add("DischargeBase", &UpgradesManager::DischargeBase)
        .Add("PowerBase", &UpgradesManager::PowerBase)
        .Add("WidthBase", &UpgradesManager::WidthBase)
        .Add("RotationSpeedBase", &UpgradesManager::RotationSpeedBase)
        .Add("CapacityValues", &UpgradesManager::CapacityValues)
        .Add("ChargingValues", &UpgradesManager::ChargingValues)
        .Add("DischargeValues", &UpgradesManager::DischargeValues)
        .Add("PowerValues", &UpgradesManager::PowerValues)
        .Add("WidthValues", &UpgradesManager::WidthValues)
        .Add("RotationSpeedValues", &UpgradesManager::RotationSpeedValues);
}

// Overwrites the shared levels with the stored ones, so a level changed only in memory is lost
// when another manager awakes.
void UpgradesManager::Awake() {
    data = engine().resources().Load<UpgradesData>("UpgradesData");
    GetData();
    Settings& s = engine().settings();
    for (UpgradeKind kind : kKindOrder) Level(kind) = s.GetInt(Key(kind));
}

// Copies all or nothing: the null check comes before the first assignment, so bases and lists
// never come from different sources.
void UpgradesManager::GetData() {
    if (!data) {
        // The resources have already named the missing file; the manager keeps its own defaults.
        engine().log().Error("UpgradesManager: no \"UpgradesData\" asset; the upgrades keep their defaults");
        return;
    }
    CapacityBase = data->CapacityBase;
    ChargingBase = data->ChargingBase;
    DischargeBase = data->DischargeBase;
    PowerBase = data->PowerBase;
    WidthBase = data->WidthBase;
    RotationSpeedBase = data->RotationSpeedBase;
    CapacityValues = data->CapacityValues;
    ChargingValues = data->ChargingValues;
    DischargeValues = data->DischargeValues;
    PowerValues = data->PowerValues;
    WidthValues = data->WidthValues;
    RotationSpeedValues = data->RotationSpeedValues;
}

// The reference points into this manager, so a later GetData changes what the caller sees.
// RotationSpeed leaves the switch and shares the final return, which also gives every path a
// value.
const std::vector<UpgradeValues>& UpgradesManager::Values(UpgradeKind kind) const {
    switch (kind) {
        case UpgradeKind::Capacity:
            return CapacityValues;
        case UpgradeKind::Charging:
            return ChargingValues;
        case UpgradeKind::Discharge:
            return DischargeValues;
        case UpgradeKind::Power:
            return PowerValues;
        case UpgradeKind::Width:
            return WidthValues;
        case UpgradeKind::RotationSpeed:
            break;
    }
    return RotationSpeedValues;
}

// Returns the static itself, not a copy: Awake assigns through it.
int& UpgradesManager::Level(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Capacity:
            return CapacityLevel;
        case UpgradeKind::Charging:
            return ChargingLevel;
        case UpgradeKind::Discharge:
            return DischargeLevel;
        case UpgradeKind::Power:
            return PowerLevel;
        case UpgradeKind::Width:
            return WidthLevel;
        case UpgradeKind::RotationSpeed:
            break;
    }
    return RotationSpeedLevel;
}

// These strings address levels already in the settings, so changing one would orphan its stored
// level. Width is stored under a key unlike its enumerator.
const char* UpgradesManager::Key(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Capacity:
            return "Capacity";
        case UpgradeKind::Charging:
            return "Charging";
        case UpgradeKind::Discharge:
            return "Discharge";
        case UpgradeKind::Power:
            return "Power";
        case UpgradeKind::Width:
            return "BeamWidth";
        case UpgradeKind::RotationSpeed:
            break;
    }
    return "RotationSpeed";
}

// The base is not included. With values 5, 7 and 9, level 2 gives 12, level 5 is clamped to 3 and
// gives 21, and level -1 gives 0.
float UpgradesManager::Sum(UpgradeKind kind) const {
    const std::vector<UpgradeValues>& list = Values(kind);
    // Stored levels are not validated: one beyond the list (an edited store, a shortened list) counts as
    // the whole list, and a negative one as nothing bought.
    const int level = std::clamp(Level(kind), 0, static_cast<int>(list.size()));
    float sum = 0;
    for (int i = 0; i < level; ++i) sum += list[i].value;
    return sum;
}

// With three entries, level 2 prices the last one, list[2], and level 3 has nothing left to buy.
// Points equal to the price are enough.
bool UpgradesManager::CanBuy(UpgradeKind kind) const {
    const std::vector<UpgradeValues>& list = Values(kind);
    // A negative stored level prices the first entry, matching a sum of nothing bought.
    const int level = std::max(Level(kind), 0);
    // Must precede the indexing below; it also covers an empty list.
    if (level >= static_cast<int>(list.size())) return false;
    return list[level].points <= CurrencyManager::Points();
}

// Stops at the first match and reports only that one exists, not which.
bool UpgradesManager::AnyAffordable() const {
    for (UpgradeKind kind : kKindOrder)
        if (CanBuy(kind)) return true;
    return false;
}

// Leaves the stored settings alone, so the next Awake reads the levels back.
void UpgradesManager::ResetStatics() {
    CapacityLevel = ChargingLevel = DischargeLevel = PowerLevel = WidthLevel = RotationSpeedLevel = 0;
}

}  // namespace nb
