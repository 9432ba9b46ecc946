// The player's records that the stored progress and the character data hold: the ability records, the
// combo steps and the power-ups with their stock.
#pragma once

#include <string>

#include "platform/scene.h"

namespace nb {

struct BeaconAbility {
    int Weight = 0;
    static void Fields(FieldTable<BeaconAbility>& f);
};
struct RadarAbility {
    int Weight = 0;
    float Base = 10;    // radar cooldown at level 0
    float Upgrade = 1;  // cooldown saved per level
    static void Fields(FieldTable<RadarAbility>& f);
};
struct BatteryAbility {
    int Weight = 0;
    float Cooldown = 20;
    float Charge = 40;
    float CooldownUpgrade = 2;
    float ChargeUpgrade = 5;
    static void Fields(FieldTable<BatteryAbility>& f);
};
struct HeadshotAbility {
    int Weight = 0;
    float Cooldown = 10;
    float CooldownUpgrade = 1;
    static void Fields(FieldTable<HeadshotAbility>& f);
};
struct PowerAbility {
    int Weight = 0;
    float Damage = 1;
    float DamageUpgrade = 0.1f;
    static void Fields(FieldTable<PowerAbility>& f);
};
struct SecondChanceAbility {
    int Weight = 0;
    float Radius = 2.5f;
    static void Fields(FieldTable<SecondChanceAbility>& f);
};
struct RechargeAbility {
    int Weight = 0;
    float Charge = 1;
    float ChargeUpgrade = 0.1f;
    static void Fields(FieldTable<RechargeAbility>& f);
};

// One step of the kill-combo chain (held by the character data).
struct ComboStep {
    int Kills = 3;
    float Time = 0.5f;                // seconds from the chain's first kill
    float Modifier = 1.2f;            // point multiplier
    std::string Name = "ULTRAKILL!";  // localization id of the title
    static void Fields(FieldTable<ComboStep>& f);
};

enum class PowerUpType : int { killAll = 0, backlight = 1, paralyzer = 2, accumulator = 3 };
NB_ENUM_NAMES(PowerUpType, "killAll", "backlight", "paralyzer", "accumulator");

struct PowerUp {
    std::string Name;
    std::string Description;
    int Price = 0;
    static void Fields(FieldTable<PowerUp>& f);
};

// The stock of a power-up type (the progress record's count) and its stored-settings key.
int& PowerUpStock(PowerUpType type);
const char* PowerUpKey(PowerUpType type);

}  // namespace nb
