// The six upgrades: bases and level lists from "UpgradesData", bought levels in stored settings.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

struct UpgradeValues {
    float value = 0;  // added to the base (subtracted, for rotation)
    int points = 0;   // price of this level
    static void Fields(FieldTable<UpgradeValues>& f);
};

struct UpgradesData {
    float CapacityBase = 100;
    float ChargingBase = 5.555555f;
    float DischargeBase = 11.111111f;
    float PowerBase = 100;
    float WidthBase = 0.2f;
    float RotationSpeedBase = 10;
    std::vector<UpgradeValues> CapacityValues, ChargingValues, DischargeValues, PowerValues, WidthValues,
        RotationSpeedValues;
    static void Fields(FieldTable<UpgradesData>& f);
};

enum class UpgradeKind : int { Capacity, Charging, Discharge, Power, Width, RotationSpeed };

class UpgradesManager : public Component {
public:
    float CapacityBase = 100, ChargingBase = 5.555555f, DischargeBase = 11.111111f, PowerBase = 100,
          WidthBase = 0.2f, RotationSpeedBase = 10;
    std::vector<UpgradeValues> CapacityValues, ChargingValues, DischargeValues, PowerValues, WidthValues,
        RotationSpeedValues;
    std::shared_ptr<const UpgradesData> data;

    static inline int CapacityLevel = 0;
    static inline int ChargingLevel = 0;
    static inline int DischargeLevel = 0;
    static inline int PowerLevel = 0;
    static inline int WidthLevel = 0;
    static inline int RotationSpeedLevel = 0;

    // Copies the six bases and six level lists from the data asset.
    void GetData();
    // Sum of the first `level` values of a kind's list, in list order; a level beyond the list counts
    // as the whole list.
    float Sum(UpgradeKind kind) const;
    // The level list of a kind.
    const std::vector<UpgradeValues>& Values(UpgradeKind kind) const;
    // The bought level of a kind (process-wide).
    static int& Level(UpgradeKind kind);
    // The stored-settings key of a kind's level ("Capacity" … "BeamWidth", "RotationSpeed").
    static const char* Key(UpgradeKind kind);
    // The next level of `kind` exists and costs at most the current points.
    bool CanBuy(UpgradeKind kind) const;
    // The first affordable kind in the order capacity, charging, discharge, power, width, rotation.
    bool AnyAffordable() const;
    // Sets the six levels back to 0, as before the first load.
    static void ResetStatics();

    static void Fields(FieldTable<UpgradesManager>& f);

protected:
    void Awake() override;
};

}  // namespace nb
