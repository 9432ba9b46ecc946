// The flashlight: derived values from upgrades and abilities, the battery, the darkness masks, the beam's
// geometry, spare batteries and random breaking.
#include "player/lamp.h"

#include "platform/audio.h"
#include "platform/format.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/abilities.h"
#include "player/player_hud.h"
#include "progress/character.h"
#include "progress/upgrades.h"

namespace nb {

namespace {
// Ability records as a new character data asset makes them, for a scene without a progress record.
const BatteryAbility kDefaultBattery;
// Stands in when the scene has no CharacterManager or its rechargeAbility is unset, so
// SetValueCharging still has a factor to multiply with.
const RechargeAbility kDefaultRecharge;
const PowerAbility kDefaultPower;
}  // namespace

// _upgrades, _characterManager and UI are left out because LookUp finds them in the running scene.
// WidthCurve goes through its own read and write pair instead of a plain Add.
void Lamp::Fields(FieldTable<Lamp>& f) {
    f.Custom(
         "WidthCurve", [](Lamp& l, const DataNode& n, LoadContext& ctx) { data::Read(n, l.WidthCurve, ctx); },
         [](const Lamp& l, DataWriter& w, SaveContext&) { data::Write(l.WidthCurve, w); })
        .Add("BeamMask", &Lamp::BeamMask)
        .Add("OffMask", &Lamp::OffMask)
        .Add("RadarMaskImage", &Lamp::RadarMaskImage)
        .Add("LampImages", &Lamp::LampImages)
        .Add("Mask", &Lamp::Mask)
        .Add("RadarMask", &Lamp::RadarMask)
        .Add("BacklightObj", &Lamp::BacklightObj)
        .Add("LampBeamObj", &Lamp::LampBeamObj)
        .Add("ItsOff", &Lamp::ItsOff)
        .Add("BatteryReady", &Lamp::BatteryReady)
        .Add("Backlight", &Lamp::Backlight)
        .Add("IsBroken", &Lamp::IsBroken)
        .Add("BatteryLevel", &Lamp::BatteryLevel)
        .Add("RechargeLevel", &Lamp::RechargeLevel)
        .Add("PowerLevel", &Lamp::PowerLevel)
        .Add("BatteryCooldown", &Lamp::BatteryCooldown)
        .Add("BatteryValue", &Lamp::BatteryValue)
        .Add("Capacity", &Lamp::Capacity)
        .Add("MaxCapacity", &Lamp::MaxCapacity)
        .Add("ChargingSpeed", &Lamp::ChargingSpeed)
        .Add("DischargingeSpeed", &Lamp::DischargingeSpeed)
        .Add("Power", &Lamp::Power)
        .Add("BeamWidth", &Lamp::BeamWidth)
        .Add("leftBorder", &Lamp::leftBorder)
        .Add("RightBorder", &Lamp::RightBorder)
        .Add("LampMask", &Lamp::LampMask)
        .Add("BeamLight", &Lamp::BeamLight)
        .Add("startChance", &Lamp::startChance)
        .Add("UpChance", &Lamp::UpChance);
}

// The entries here take no arguments; BatteryStep, which needs two, is called directly.
void Lamp::Methods(MethodTable<Lamp>& m) {
    m.Add("Initialize", &Lamp::Initialize)
        .Add("ToggleLamp", &Lamp::ToggleLamp)
        .Add("SetBeamWidth", &Lamp::SetBeamWidth)
        .Add("StartBrokenCheck", &Lamp::StartBrokenCheck)
        .Add("StopBrokenCheck", &Lamp::StopBrokenCheck)
        .Add("SetBatteryCooldownCharge", &Lamp::SetBatteryCooldownCharge)
        .Add("SetValueBeamWidth", &Lamp::SetValueBeamWidth)
        .Add("SetValueCharging", &Lamp::SetValueCharging)
        .Add("SetValueDischarge", &Lamp::SetValueDischarge)
        .Add("SetValueCapacity", &Lamp::SetValueCapacity)
        .Add("SetValuePower", &Lamp::SetValuePower);
}

void Lamp::Start() {
    LookUp();
    // Replaces whatever startChance was loaded. CheckBroken reads the field after its first wait,
    // so a check begun by Initialize before Start still rolls with this value once Start has run.
    startChance = CharacterManager::StartBreakingChance;
}

// Searches the scene just for references that are still empty, so repeated calls cost little and a
// manager that appears late is still found.
void Lamp::LookUp() {
    if (!_upgrades) _upgrades = engine().FindObjectOfType<UpgradesManager>();
    if (!_characterManager) _characterManager = engine().FindObjectOfType<CharacterManager>();
    if (!UI) UI = engine().FindObjectOfType<PlayerHud>();
}

// Returns null after reporting a missing manager. The setters that call this then leave their
// field at its earlier value.
UpgradesManager* Lamp::Upgrades() {
    LookUp();
    return errors_.Need(*this, _upgrades, "UpgradesManager in the scene");
}

CharacterManager* Lamp::Characters() {
    LookUp();
    return errors_.Need(*this, _characterManager, "CharacterManager in the scene");
}

void Lamp::Fire(const char* event) {
    engine().Service<AudioManager>().FireCustomEvent(event, transform().position());
}

// --- derived values

void Lamp::SetBatteryCooldownCharge() {
    // A missing manager is reported but does not stop the calculation: the default record takes
    // over, so cooldown and charge are always written.
    const CharacterManager* cm = Characters();
    const BatteryAbility& rec = cm && cm->batteryAbility ? *cm->batteryAbility : kDefaultBattery;
    // Level by level, as the record's own steps add up in play, not as a product.
    float cooldown = rec.Cooldown;
    float charge = rec.Charge;
    // Runs zero times at level 0, leaving the record's base values. For example, a cooldown of 10
    // with a step of 1.5 gives 7 at level 2.
    for (int i = 0; i < BatteryLevel; ++i) {
        cooldown -= rec.CooldownUpgrade;
        charge += rec.ChargeUpgrade;
    }
    BatteryCooldown = cooldown;
    BatteryValue = charge;
}

void Lamp::SetValueBeamWidth() {
    if (const UpgradesManager* up = Upgrades()) BeamWidth = up->WidthBase + up->Sum(UpgradeKind::Width);
}

void Lamp::SetValueCharging() {
    const UpgradesManager* up = Upgrades();
    // Without upgrades there is no base to multiply, so ChargingSpeed keeps its earlier value; a
    // missing character record merely falls back to the default.
    if (!up) return;
    const CharacterManager* cm = Characters();
    const RechargeAbility& rec = cm && cm->rechargeAbility ? *cm->rechargeAbility : kDefaultRecharge;
    float c = rec.Charge;
    for (int i = 0; i < RechargeLevel; ++i) c += rec.ChargeUpgrade;
    // The ability scales the whole sum, bought levels included: a factor of 1.5 with base 2 and
    // bought 1 gives 1.5 × 3 = 4.5 units per second.
    ChargingSpeed = c * (up->ChargingBase + up->Sum(UpgradeKind::Charging));
}

void Lamp::SetValueDischarge() {
    if (const UpgradesManager* up = Upgrades())
        DischargingeSpeed = up->DischargeBase + up->Sum(UpgradeKind::Discharge);
}

void Lamp::SetValueCapacity() {
    if (const UpgradesManager* up = Upgrades()) {
        MaxCapacity = up->CapacityBase + up->Sum(UpgradeKind::Capacity);
        // Calling this in the middle of a level also refills the battery, so it is more than a
        // recalculation of the maximum.
        Capacity = MaxCapacity;
    }
}

void Lamp::SetValuePower() {
    const UpgradesManager* up = Upgrades();
    if (!up) return;
    const CharacterManager* cm = Characters();
    const PowerAbility& rec = cm && cm->powerAbility ? *cm->powerAbility : kDefaultPower;
    // PowerLevel here is the damage-up ability of this run, not the bought power upgrade.
    float d = rec.Damage;
    for (int i = 0; i < PowerLevel; ++i) d += rec.DamageUpgrade;
    // With a factor of 1.2, base 10 and bought 5, Power becomes 1.2 × 15 = 18.
    Power = d * (up->PowerBase + up->Sum(UpgradeKind::Power));
}

// --- level start

void Lamp::Initialize() {
    // The derived values come before the lamp is lit because Capacity starts at 0: Update would
    // treat that as an empty battery and switch the lamp off. BatteryCooldown must likewise be set
    // before AutoUseBattery waits on it.
    SetBatteryCooldownCharge();
    SetValueBeamWidth();
    SetValueCharging();
    SetValueDischarge();
    SetValueCapacity();
    SetValuePower();
    // The handles of these two routines are not kept, so nothing here can stop one of them singly.
    // AutoUseBattery loops without end, so a second Initialize would start another loop beside it.
    StartRoutine(AutoUseBattery());
    StartRoutine(InitializeLamp());
    ItsOff = false;
    ToggleLamp();
    if (CharacterManager::CombatTutorialCompleted) StartBrokenCheck();
}

void Lamp::ToggleLamp() {
    // Lit: the overlay is cut away inside the beam's shape; dark: only the small "off" shape shows.
    const std::string& sprite = ItsOff ? OffMask : BeamMask;
    const bool invert = !ItsOff;
    // A missing reference is reported and skipped on its own; the remaining masks and the light
    // still follow ItsOff.
    if (SoftMask* m = errors_.Need(*this, Mask, "Mask")) {
        m->sprite = sprite;
        m->invertMask = invert;
    }
    if (Image* radarImage = errors_.Need(*this, RadarMaskImage, "RadarMaskImage"))
        radarImage->sprite = sprite;
    if (SoftMask* radar = errors_.Need(*this, RadarMask, "RadarMask")) radar->invertMask = invert;
    // A dark lamp gives no light: its beam would otherwise still show through the darkness it leaves.
    if (Light* light = errors_.Need(*this, BeamLight, "BeamLight")) light->SetEnabled(!ItsOff);
}

// --- every frame

void Lamp::BatteryStep(bool levelRunning, Image* chargeBar) {
    // A broken lamp has ItsOff set and would otherwise recharge while waiting for repair; the
    // IsBroken test freezes its charge instead.
    if (levelRunning && !IsBroken) {
        const float dt = engine().time().deltaTime();
        if (ItsOff)
            Capacity += ChargingSpeed * dt;
        else
            Capacity -= DischargingeSpeed * dt;
    }
    // Only the top is cut: an empty battery may read slightly below zero for a frame.
    if (Capacity > MaxCapacity) Capacity = MaxCapacity;
    // MaxCapacity is the divisor and starts at 0, so SetValueCapacity has to run before the first
    // step that has a bar. A charge of 30 out of 40 fills it to 0.75.
    if (chargeBar) chargeBar->SetFillAmount(Capacity / MaxCapacity);
}

void Lamp::Update() {
    if (Capacity <= 0) {
        if (BatteryReady) {
            // Clearing the flag is also the signal AutoUseBattery polls for: it ends that
            // routine's wait and starts the cooldown for the next spare.
            BatteryReady = false;
            // Added rather than assigned, so a small overshoot is paid back: -0.3 plus a
            // BatteryValue of 40 gives 39.7. The next BatteryStep cuts off whatever exceeds
            // MaxCapacity.
            Capacity += BatteryValue;
            Fire("Battery");
        } else {
            // Charging can now lift Capacity above zero again, but Update never clears ItsOff, so
            // the lamp stays dark until another caller relights it.
            ItsOff = true;
            ToggleLamp();
            Fire("BatteryOff");
        }
    }
    // Applied every frame, so a change to BeamWidth shows without an extra call from whoever
    // changed it.
    SetBeamWidth();
}

void Lamp::SetBeamWidth() {
    // The two borders mirror each other and close in as the width grows. A width of 0.2 puts them
    // at 72 and -72 degrees with a spot angle of 50; a width of 1 puts both at 0 with a spot angle
    // of 170.
    const float w = BeamWidth;
    if (Transform* left = errors_.Need(*this, leftBorder, "leftBorder"))
        left->SetLocalEulerAngles({0, 0, 90 - w * 90});
    if (Transform* right = errors_.Need(*this, RightBorder, "RightBorder"))
        right->SetLocalEulerAngles({0, 0, w * 90 - 90});
    if (Transform* mask = errors_.Need(*this, LampMask, "LampMask"))
        mask->SetLocalScale({WidthCurve.Evaluate(w) * 10, 2, 1});
    if (Light* light = errors_.Need(*this, BeamLight, "BeamLight")) light->spotAngle = w * 150 + 20;
}

// --- timed routines

Routine Lamp::AutoUseBattery() {
    // Works hand in hand with Update: this routine offers a spare by setting BatteryReady, Update
    // uses it up. The first spare is offered without a cooldown as soon as BatteryLevel is above
    // 0, even if the level rises mid-run.
    for (;;) {
        while (BatteryLevel <= 0) co_await Wait::Frame();
        BatteryReady = true;
        // The empty-battery rule takes the spare out; only then does the cooldown start.
        while (BatteryReady) co_await Wait::Frame();
        // The cooldown is read when the wait begins, so an upgrade taken during the wait counts
        // from the next spare on.
        co_await Wait::Seconds(BatteryCooldown);
    }
}

Routine Lamp::InitializeLamp() {
    float alpha = 0;
    // Steps of 0.02 from 0 make 0.78 the last alpha painted, on the 40th pass; 0.8 ends the loop.
    // The fade advances per frame rather than by time, so its length follows the frame rate.
    while (alpha < 0.785f) {
        for (const Ref<Image>& image : LampImages)
            if (Image* i = image.get()) i->color = Color::Black(alpha);
        alpha += 0.02f;
        co_await Wait::Frame();
    }
    co_await Wait::Frame();
}

Routine Lamp::CheckBroken() {
    // Local to the routine, so a fresh check starts from startChance again and forgets the growth
    // of the one before.
    float extra = 0;
    while (!IsBroken) {
        // The wait comes before the roll, so the lamp cannot break within the first CheckSeconds
        // of a check.
        co_await Wait::Seconds(CharacterManager::CheckSeconds);
        const float chance = startChance + extra;
        engine().log().Info(Format("Chance = {0}", chance));
        // A dark lamp cannot break, and its chance does not grow while it is off.
        if (ItsOff) continue;
        const float r = engine().random().Range(0.0f, 1.0f);
        // With a startChance of 0.1 and an UpChance of 0.05, successive lit checks roll against
        // 0.1, 0.15 and 0.2. From 1 upwards the lamp is certain to break.
        if (r <= chance) {
            // Ends the loop and also stops the battery step from charging the lamp, which is dark
            // from here on.
            IsBroken = true;
            ItsOff = true;
            ToggleLamp();
            Fire("BatteryOff");
            LookUp();
            if (PlayerHud* ui = errors_.Need(*this, UI, "GameUI in the scene")) ui->OpenBrokenButton();
        } else {
            extra += UpChance;
        }
    }
}

void Lamp::StartBrokenCheck() {
    // IsBroken is not cleared here, and CheckBroken ends at once while it is set, so a repair must
    // clear it before calling this.
    LookUp();
    if (PlayerHud* ui = errors_.Need(*this, UI, "GameUI in the scene")) ui->CloseBrokenButton();
    // One check at a time: a second one would roll its own dice with its own growing chance.
    if (_brokenCheck) StopRoutine(_brokenCheck);
    _brokenCheck = StartRoutine(CheckBroken());
}

void Lamp::StopBrokenCheck() {
    // StartBrokenCheck does not bring these chances back; a later check rolls with zeros until
    // they are set again.
    startChance = 0;
    UpChance = 0;
    if (_brokenCheck) StopRoutine(_brokenCheck);
    // Emptied so that the next StartBrokenCheck does not try to stop a routine that is already
    // stopped.
    _brokenCheck = {};
}

}  // namespace nb
