// The upgrades window: one line per upgrade (name with level, value, price, buy control, affordable
// marker), the points, and buying the next level of an upgrade.
#pragma once

#include <string>

#include "menus/menu_text.h"
#include "menus/popup.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "progress/upgrades.h"

namespace nb {

class Text;

class UpgradesWindow : public Component {
public:
    Prefab PopUp;                   // the refused-purchase pop-up
    Ref<UpgradesManager> Upgrades;  // looked up
    Ref<Text> Points;               // current points

    // One group per upgrade: name with level, level (not written), value, the value the next level gives,
    // price of the next level, buy control, affordable marker, marker icon (not used), and the mark shown
    // once the last level is bought.
    Ref<Text> CapacityName, CapacityLevel, CapacityValue, CapacityNextValue, CapacityNeedPoints;
    Ref<GameObject> CapacityUpButton, NotificationCapacity, NotificationIconCapacity, CapacityMaxLevel;
    Ref<Text> ChargingName, ChargingLevel, ChargingValue, ChargingNextValue, ChargingNeedPoints;
    Ref<GameObject> ChargingUpButton, NotificationCharging, NotificationIconCharging, ChargingMaxLevel;
    Ref<Text> DischargeName, DischargeLevel, DischargeValue, DischargeNextValue, DischargeNeedPoints;
    Ref<GameObject> DischargeUpButton, NotificationDischarge, NotificationIconDischarge, DischargeMaxLevel;
    Ref<Text> PowerName, PowerLevel, PowerValue, PowerNextValue, PowerNeedPoints;
    Ref<GameObject> PowerUpButton, NotificationPower, NotificationIconPower, PowerMaxLevel;
    Ref<Text> BeamName, BeamLevel, BeamValue, BeamNextValue, BeamNeedPoints;
    Ref<GameObject> BeamUpButton, NotificationBeamWidth, NotificationIconBeamWidth, BeamMaxLevel;
    Ref<Text> RotationName, RotationLevel, RotationValue, RotationNextValue, RotationNeedPoints;
    Ref<GameObject> RotationUpButton, NotificationRotationSpeed, NotificationIconRotationSpeed,
        RotationMaxLevel;

    // Refreshes the six lines and the points label; nothing without an UpgradesManager.
    void SetValues();
    // Refresh one line each.
    void SetCapacityValue();
    void SetChargingValue();
    void SetDischargeValue();
    void SetPowerValue();
    void SetBeamWidthValue();
    void SetRotationSpeedValue();
    // Buy the next level of one upgrade, or refuse with the pop-up and the no-money sound.
    void UpgradeCapacity();
    void UpgradeCharging();
    void UpgradeDischarge();
    void UpgradePower();
    void UpgradeBeamWidth();
    void UpgradeRotationSpeed();
    // Shows a pop-up of that type over the window.
    void OpenPopUp(PopUpType type);
    // The sound events "BuyUpgrade", "NoMoney" and "Button" at the window.
    void PlayBuyUpgrade();
    void PlayNoMoney();
    void PlayButton();

    // The value text of an upgrade at its current level, as the line shows it ("120", "5.56/s", "36°").
    static std::string ValueText(UpgradeKind kind, const UpgradesManager& upgrades);
    // The same at level `level` (at most the list's length).
    static std::string ValueTextAt(UpgradeKind kind, const UpgradesManager& upgrades, int level);

    static void Fields(FieldTable<UpgradesWindow>& f);
    static void Methods(MethodTable<UpgradesWindow>& m);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Line;
    Line LineOf(UpgradeKind kind);
    void SetLine(UpgradeKind kind);
    void Upgrade(UpgradeKind kind);
    void WriteLanguageTexts();
    LanguageWatch language_;
};

}  // namespace nb
