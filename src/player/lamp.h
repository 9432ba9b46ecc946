// The flashlight: battery, spare batteries, power and width from upgrades and abilities, darkness, breaking.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class Image;
class SoftMask;
class Light;
class UpgradesManager;
class CharacterManager;
class PlayerHud;

class Lamp : public Component {
public:
    // --- scene references (editor-set)
    Curve WidthCurve;               // beam width → horizontal scale factor of the beam mask
    std::string BeamMask, OffMask;  // mask sprites of the lit and of the dark lamp
    Ref<Image> RadarMaskImage;
    std::vector<Ref<Image>> LampImages;  // the darkness overlay
    Ref<SoftMask> Mask, RadarMask;
    Ref<GameObject> BacklightObj, LampBeamObj;
    Ref<Transform> leftBorder, RightBorder;
    Ref<Transform> LampMask;
    Ref<Light> BeamLight;

    // --- state
    bool ItsOff = false;
    bool BatteryReady = false;
    bool Backlight = false;
    bool IsBroken = false;
    int BatteryLevel = 0, RechargeLevel = 0, PowerLevel = 0;  // ability levels of this run

    // --- derived values
    float BatteryCooldown = 10;
    float BatteryValue = 40;
    float Capacity = 0;
    float MaxCapacity = 0;
    float ChargingSpeed = 1;
    float DischargingeSpeed = 1;
    float Power = 10;
    float BeamWidth = 0.2f;

    // --- found on first frame
    Ref<UpgradesManager> _upgrades;
    Ref<CharacterManager> _characterManager;
    Ref<PlayerHud> UI;

    float startChance = 0;  // breaking chance at the first check
    float UpChance = 0;     // added after every check that does not break the lamp

    // Prepares the lamp for a level: derived values (refilling it), spare-battery and fade-in routines,
    // lit, and a break check once the combat tutorial is done.
    void Initialize();
    // BatteryCooldown and BatteryValue from the battery ability record and BatteryLevel.
    void SetBatteryCooldownCharge();
    // BeamWidth = width base + bought width levels.
    void SetValueBeamWidth();
    // ChargingSpeed = recharge ability factor × (charging base + bought levels).
    void SetValueCharging();
    // DischargingeSpeed = discharge base + bought levels.
    void SetValueDischarge();
    // MaxCapacity = capacity base + bought levels; Capacity is refilled to it.
    void SetValueCapacity();
    // Power = damage-up ability factor × (power base + bought levels).
    void SetValuePower();
    // Shows the masks of the current ItsOff and lights the beam's light only while lit; callers set ItsOff
    // first.
    void ToggleLamp();
    // Applies BeamWidth to the borders, the mask's scale and the spot angle.
    void SetBeamWidth();
    // Hides the repair button and starts a fresh break check, stopping one that is still running.
    void StartBrokenCheck();
    // Sets both chances to 0 and stops the running break check.
    void StopBrokenCheck();
    // The battery step the HUD runs every frame (charge while dark, drain while lit, clamp, fill the bar).
    void BatteryStep(bool levelRunning, Image* chargeBar);

    static void Fields(FieldTable<Lamp>& f);
    static void Methods(MethodTable<Lamp>& m);

protected:
    void Start() override;
    void Update() override;

private:
    Routine CheckBroken();
    Routine AutoUseBattery();
    Routine InitializeLamp();
    // Finds whichever of the first-frame references is still none (Initialize may come before Start).
    void LookUp();
    // The scene's upgrades manager and progress record, reporting their absence once.
    UpgradesManager* Upgrades();
    CharacterManager* Characters();
    // Fires a custom sound event at the lamp.
    void Fire(const char* event);
    RoutineHandle _brokenCheck;
    SetupErrors errors_;
};

}  // namespace nb
