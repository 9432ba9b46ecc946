// The upgrades window: the six lines with their value texts, and the purchase of a level.
#include "menus/upgrades_window.h"

#include <algorithm>

#include "platform/analytics.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progress/character.h"
#include "progress/stored_record.h"

namespace nb {

namespace {
// The fixed data of one upgrade: the text id of its name, and the format of the event reported
// when a level is bought.
struct KindInfo {
    UpgradeKind kind;
    const char* nameId;
    const char* eventFormat;
};
// Info uses the enum value as the row index, so the rows must stay in the order of UpgradeKind.
// The d2 pads the level to two digits: the first Capacity level reports "Upgrade_01_01".
constexpr KindInfo kKinds[] = {
    {UpgradeKind::Capacity, "ID_CAPACITY", "Upgrade_01_{0:d2}"},
    {UpgradeKind::Charging, "ID_CHARGING", "Upgrade_02_{0:d2}"},
    {UpgradeKind::Discharge, "ID_DISCARGE", "Upgrade_03_{0:d2}"},
    {UpgradeKind::Power, "ID_POWER", "Upgrade_04_{0:d2}"},
    {UpgradeKind::Width, "ID_BEAM_WIDTH", "Upgrade_05_{0:d2}"},
    {UpgradeKind::RotationSpeed, "ID_ROTATION_SPEED", "Upgrade_06_{0:d2}"},
};
// There is no range check: kind must be one of the six listed values.
const KindInfo& Info(UpgradeKind kind) {
    return kKinds[static_cast<int>(kind)];
}
}  // namespace

// Points at the window's own references for one upgrade, so that SetLine can serve all six with
// the same code. It owns nothing and must not outlive the window.
struct UpgradesWindow::Line {
    Ref<Text>* name;
    Ref<Text>* value;
    Ref<Text>* next;
    Ref<Text>* price;
    Ref<GameObject>* button;
    Ref<GameObject>* marker;
    Ref<GameObject>* maxLevel;
};

// The braces fill Line by position, so each list must keep the order name, value, next, price,
// button, marker, maxLevel. Swapping two entries of the same type would still compile and write to
// the wrong control. RotationSpeed leaves the switch and uses the return below it, which gives the
// function a result on every path.
UpgradesWindow::Line UpgradesWindow::LineOf(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Capacity:
            return {&CapacityName,     &CapacityValue,        &CapacityNextValue, &CapacityNeedPoints,
                    &CapacityUpButton, &NotificationCapacity, &CapacityMaxLevel};
        case UpgradeKind::Charging:
            return {&ChargingName,     &ChargingValue,        &ChargingNextValue, &ChargingNeedPoints,
                    &ChargingUpButton, &NotificationCharging, &ChargingMaxLevel};
        case UpgradeKind::Discharge:
            return {&DischargeName,     &DischargeValue,        &DischargeNextValue, &DischargeNeedPoints,
                    &DischargeUpButton, &NotificationDischarge, &DischargeMaxLevel};
        case UpgradeKind::Power:
            return {&PowerName,     &PowerValue,        &PowerNextValue, &PowerNeedPoints,
                    &PowerUpButton, &NotificationPower, &PowerMaxLevel};
        case UpgradeKind::Width:
            return {&BeamName,       &BeamValue,    &BeamNextValue,
                    &BeamNeedPoints, &BeamUpButton, &NotificationBeamWidth,
                    &BeamMaxLevel};
        case UpgradeKind::RotationSpeed:
            break;
    }
    return {&RotationName,       &RotationValue,    &RotationNextValue,
            &RotationNeedPoints, &RotationUpButton, &NotificationRotationSpeed,
            &RotationMaxLevel};
}

// Upgrades is not registered because the window finds it itself. The Width upgrade goes by the
// name Beam in most of its keys.
void UpgradesWindow::Fields(FieldTable<UpgradesWindow>& f) {
    f.Add("PopUp", &UpgradesWindow::PopUp).Add("Points", &UpgradesWindow::Points);
    f.Add("CapacityName", &UpgradesWindow::CapacityName)
        .Add("CapacityLevel", &UpgradesWindow::CapacityLevel)
        .Add("CapacityValue", &UpgradesWindow::CapacityValue)
        .Add("CapacityNextValue", &UpgradesWindow::CapacityNextValue)
        .Add("CapacityNeedPoints", &UpgradesWindow::CapacityNeedPoints)
        .Add("CapacityUpButton", &UpgradesWindow::CapacityUpButton)
        .Add("NotificationCapacity", &UpgradesWindow::NotificationCapacity)
        .Add("NotificationIconCapacity", &UpgradesWindow::NotificationIconCapacity)
        .Add("CapacityMaxLevel", &UpgradesWindow::CapacityMaxLevel);
    f.Add("ChargingName", &UpgradesWindow::ChargingName)
        .Add("ChargingLevel", &UpgradesWindow::ChargingLevel)
        .Add("ChargingValue", &UpgradesWindow::ChargingValue)
        .Add("ChargingNextValue", &UpgradesWindow::ChargingNextValue)
        .Add("ChargingNeedPoints", &UpgradesWindow::ChargingNeedPoints)
        .Add("ChargingUpButton", &UpgradesWindow::ChargingUpButton)
        .Add("NotificationCharging", &UpgradesWindow::NotificationCharging)
        .Add("NotificationIconCharging", &UpgradesWindow::NotificationIconCharging)
        .Add("ChargingMaxLevel", &UpgradesWindow::ChargingMaxLevel);
    f.Add("DischargeName", &UpgradesWindow::DischargeName)
        .Add("DischargeLevel", &UpgradesWindow::DischargeLevel)
        .Add("DischargeValue", &UpgradesWindow::DischargeValue)
        .Add("DischargeNextValue", &UpgradesWindow::DischargeNextValue)
        .Add("DischargeNeedPoints", &UpgradesWindow::DischargeNeedPoints)
        .Add("DischargeUpButton", &UpgradesWindow::DischargeUpButton)
        .Add("NotificationDischarge", &UpgradesWindow::NotificationDischarge)
        .Add("NotificationIconDischarge", &UpgradesWindow::NotificationIconDischarge)
        .Add("DischargeMaxLevel", &UpgradesWindow::DischargeMaxLevel);
    f.Add("PowerName", &UpgradesWindow::PowerName)
        .Add("PowerLevel", &UpgradesWindow::PowerLevel)
        .Add("PowerValue", &UpgradesWindow::PowerValue)
        .Add("PowerNextValue", &UpgradesWindow::PowerNextValue)
        .Add("PowerNeedPoints", &UpgradesWindow::PowerNeedPoints)
        .Add("PowerUpButton", &UpgradesWindow::PowerUpButton)
        .Add("NotificationPower", &UpgradesWindow::NotificationPower)
        .Add("NotificationIconPower", &UpgradesWindow::NotificationIconPower)
        .Add("PowerMaxLevel", &UpgradesWindow::PowerMaxLevel);
    f.Add("BeamName", &UpgradesWindow::BeamName)
        .Add("BeamLevel", &UpgradesWindow::BeamLevel)
        .Add("BeamValue", &UpgradesWindow::BeamValue)
        .Add("BeamNextValue", &UpgradesWindow::BeamNextValue)
        .Add("BeamNeedPoints", &UpgradesWindow::BeamNeedPoints)
        .Add("BeamUpButton", &UpgradesWindow::BeamUpButton)
        .Add("NotificationBeamWidth", &UpgradesWindow::NotificationBeamWidth)
        .Add("NotificationIconBeamWidth", &UpgradesWindow::NotificationIconBeamWidth)
        .Add("BeamMaxLevel", &UpgradesWindow::BeamMaxLevel);
    f.Add("RotationName", &UpgradesWindow::RotationName)
        .Add("RotationLevel", &UpgradesWindow::RotationLevel)
        .Add("RotationValue", &UpgradesWindow::RotationValue)
        .Add("RotationNextValue", &UpgradesWindow::RotationNextValue)
        .Add("RotationNeedPoints", &UpgradesWindow::RotationNeedPoints)
        .Add("RotationUpButton", &UpgradesWindow::RotationUpButton)
        .Add("NotificationRotationSpeed", &UpgradesWindow::NotificationRotationSpeed)
        .Add("NotificationIconRotationSpeed", &UpgradesWindow::NotificationIconRotationSpeed)
        .Add("RotationMaxLevel", &UpgradesWindow::RotationMaxLevel);
}

void UpgradesWindow::Methods(MethodTable<UpgradesWindow>& m) {
    m.Add("SetValues", &UpgradesWindow::SetValues)
        .Add("SetCapacityValue", &UpgradesWindow::SetCapacityValue)
        .Add("SetChargingValue", &UpgradesWindow::SetChargingValue)
        .Add("SetDischargeValue", &UpgradesWindow::SetDischargeValue)
        .Add("SetPowerValue", &UpgradesWindow::SetPowerValue)
        .Add("SetBeamWidthValue", &UpgradesWindow::SetBeamWidthValue)
        .Add("SetRotationSpeedValue", &UpgradesWindow::SetRotationSpeedValue)
        .Add("UpgradeCapacity", &UpgradesWindow::UpgradeCapacity)
        .Add("UpgradeCharging", &UpgradesWindow::UpgradeCharging)
        .Add("UpgradeDischarge", &UpgradesWindow::UpgradeDischarge)
        .Add("UpgradePower", &UpgradesWindow::UpgradePower)
        .Add("UpgradeBeamWidth", &UpgradesWindow::UpgradeBeamWidth)
        .Add("UpgradeRotationSpeed", &UpgradesWindow::UpgradeRotationSpeed)
        .Add("OpenPopUp", &UpgradesWindow::OpenPopUp)
        .Add("PlayBuyUpgrade", &UpgradesWindow::PlayBuyUpgrade)
        .Add("PlayNoMoney", &UpgradesWindow::PlayNoMoney)
        .Add("PlayButton", &UpgradesWindow::PlayButton);
}

// Start fills the lines before it begins to watch the language; from then on a language change
// goes through WriteLanguageTexts.
void UpgradesWindow::Start() {
    Upgrades = engine().FindObjectOfType<UpgradesManager>();
    SetValues();
    // The lines are composed texts: a language chosen while the window is open rewrites them.
    language_.Watch(*this, &UpgradesWindow::WriteLanguageTexts);
}

void UpgradesWindow::OnEnable() {
    // A window shown for the first time has not had its first frame yet; its lines are wanted now.
    if (!Upgrades) Upgrades = engine().FindObjectOfType<UpgradesManager>();
    // Points and levels may have changed while the window was hidden, so every showing rewrites
    // all the lines.
    SetValues();
}

// Retries the lookup on each frame while the reference is empty; once it is set, the cost is a
// single test.
void UpgradesWindow::Update() {
    if (!Upgrades) Upgrades = engine().FindObjectOfType<UpgradesManager>();
}

// The watch holds a callback into this window, so it has to end with the window.
void UpgradesWindow::OnDestroy() {
    language_.Stop();
}

// A hidden window can skip the rewrite because OnEnable refreshes everything when it is shown
// again.
void UpgradesWindow::WriteLanguageTexts() {
    if (isActiveAndEnabled()) SetValues();
}

namespace {

// A unit as the worksheet writes it in the current language ("/с" in Russian); without a worksheet (a value
// formatted before the text is loaded) the international one.
std::string Unit(std::string_view id, std::string_view international) {
    const LocalizationManager* words = LocalizationManager::Instance();
    if (!words || !words->Initialized()) return std::string(international);
    return words->GetString(id)->stringValue();
}

}  // namespace

// Level(kind) is shared by all windows, being static, while the base values and the lists come
// from the manager passed in.
std::string UpgradesWindow::ValueText(UpgradeKind kind, const UpgradesManager& u) {
    return ValueTextAt(kind, u, UpgradesManager::Level(kind));
}

std::string UpgradesWindow::ValueTextAt(UpgradeKind kind, const UpgradesManager& u, int level) {
    // The sum of the first `level` entries, in list order and in floats, as the lamp and the player add them.
    const auto& list = u.Values(kind);
    // Keeps the loop inside the list: with five entries, level 7 adds five of them and level -1
    // adds none, which leaves the base value.
    const int n = std::clamp(level, 0, static_cast<int>(list.size()));
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += list[i].value;
    switch (kind) {
        case UpgradeKind::Capacity:
            return Format("{0}", u.CapacityBase + sum);
        case UpgradeKind::Charging:
        case UpgradeKind::Discharge: {
            const float v = (kind == UpgradeKind::Charging ? u.ChargingBase : u.DischargeBase) + sum;
            // The test below looks at the tenths digit. "5.56" has a 5 there and stays as it is;
            // "11.00" has a 0, so the value is formatted again without fixed decimals and reads
            // "11".
            std::string text = Format("{0:F2}", v);
            // A whole-looking value ("11.00/s") drops its decimals.
            if (text.size() >= 2 && text[text.size() - 2] == '0') text = Format("{0}", v);
            return text + Unit("ID_UNIT_PER_SECOND", "/s");
        }
        case UpgradeKind::Power:
            return Format("{0}", u.PowerBase + sum) + Unit("ID_UNIT_PER_SECOND", "/s");
        case UpgradeKind::Width:
            // A width of 1 stands for 180 degrees. The cast cuts off the fraction instead of
            // rounding: 0.2 gives 36, and 0.21 gives 37.8, shown as 37.
            return Format("{0:D}", static_cast<int>((u.WidthBase + sum) * 180.0f)) + Unit("ID_UNIT_DEGREES", "°");
        case UpgradeKind::RotationSpeed:
            break;
    }
    // The stored value is the seconds one full turn takes, so every level bought lowers it; shown as such
    // it reads as a downgrade ("10/s → 9/s"). A player reads how fast they turn: degrees a second, which
    // rises with each level. Content that gives no time for a turn shows the base figure rather than a
    // division by zero.
    const float seconds = u.RotationSpeedBase - sum;
    // Written as a negation so that NaN is caught along with zero and negative times; a test for
    // seconds <= 0 would let NaN through to the division.
    if (!(seconds > 0)) return Format("{0}", seconds);
    // With a base of 10 seconds and bought entries adding up to 1, a turn takes 9 seconds: 360 / 9
    // is "40.0", cut to "40". A turn of 7 seconds gives "51.4" and keeps its decimal.
    std::string text = Format("{0:F1}", 360.0f / seconds);
    // The size test must come first, because compare throws when its start position lies past the
    // end of the string.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text + Unit("ID_UNIT_DEGREES", "°") + Unit("ID_UNIT_PER_SECOND", "/s");
}

// Rewrites one line from the stored level, the upgrade's list and the current points. The level
// counts the entries bought, so it is also the index of the next one to buy: at level 2 the name
// shows 3, and the price is that of list[2].
void UpgradesWindow::SetLine(UpgradeKind kind) {
    UpgradesManager* u = Upgrades.get();
    if (!u) return;
    const Line line = LineOf(kind);
    const int level = UpgradesManager::Level(kind);
    const auto& list = u->Values(kind);
    SetLabel(*line.name,
             Format("{0} - {1} {2}", MenuText(Info(kind).nameId), MenuText("ID_LEVEL"), level + 1));
    SetLabel(*line.value, ValueText(kind, *u));
    // A damaged store may hold a negative level; it prices the first entry, as nothing bought.
    const int at = std::max(level, 0);
    // Guards each use of list[at] below. With five entries, level 4 still offers the last one; at
    // level 5 the buy control gives way to the maximum mark.
    const bool more = at < static_cast<int>(list.size());
    Show(*line.button, more);
    Show(*line.maxLevel, !more);
    // What the purchase would give, beside what the player has.
    if (Text* next = line.next->get()) {
        // The label's whole object is switched, so nothing of the preview remains at the last
        // level. While more holds, at + 1 is at most the list's length, as ValueTextAt expects.
        next->gameObject().SetActive(more);
        if (more) next->text = "→ " + ValueTextAt(kind, *u, at + 1);
    }
    if (more) {
        SetLabel(*line.price, Format("{0}", list[at].points));
        // The same comparison that Upgrade makes before selling: the marker shows exactly when the
        // points cover the price, equality included.
        Show(*line.marker, CurrencyManager::Points() >= list[at].points);
    } else {
        // With no entry left there is no price to compare against, so the marker is hidden however
        // many points the player has.
        Show(*line.marker, false);
    }
}

// Each line's marker depends on the common points, so any change of points calls for all six lines
// and not just the one concerned.
void UpgradesWindow::SetValues() {
    if (!Upgrades) return;
    for (const KindInfo& k : kKinds) SetLine(k.kind);
    SetLabel(Points, Format("{0}", CurrencyManager::Points()));
}

// This and the next five methods bind one kind each, which gives every line a refresh without
// arguments that can be registered by name in Methods. They leave the points label alone;
// SetValues writes it too.
void UpgradesWindow::SetCapacityValue() {
    SetLine(UpgradeKind::Capacity);
}
void UpgradesWindow::SetChargingValue() {
    SetLine(UpgradeKind::Charging);
}
void UpgradesWindow::SetDischargeValue() {
    SetLine(UpgradeKind::Discharge);
}
void UpgradesWindow::SetPowerValue() {
    SetLine(UpgradeKind::Power);
}
void UpgradesWindow::SetBeamWidthValue() {
    SetLine(UpgradeKind::Width);
}
void UpgradesWindow::SetRotationSpeedValue() {
    SetLine(UpgradeKind::RotationSpeed);
}

// The common path of the six purchase methods. It checks the level and the price, then either
// refuses with pop-up and sound or stores the purchase, reports it and plays the buy sound. Both
// outcomes end in a full refresh; only a missing manager returns early.
void UpgradesWindow::Upgrade(UpgradeKind kind) {
    UpgradesManager* u = Upgrades.get();
    if (!u) {
        // Without the manager there are no prices: nothing can be bought, and nothing is taken.
        engine().log().Error("UpgradesWindow: no UpgradesManager; the purchase is not made");
        return;
    }
    const auto& list = u->Values(kind);
    // Raised to 0 just as in SetLine, so the entry charged is the one whose price the line shows.
    const int level = std::max(UpgradesManager::Level(kind), 0);
    // The length test has to stand first: at the last level list[level] would lie past the end,
    // and the || stops before reading it. A finished upgrade is refused with the same pop-up and
    // sound as a lack of points.
    if (level >= static_cast<int>(list.size()) || CurrencyManager::Points() < list[level].points) {
        OpenPopUp(PopUpType::no_star);
        PlayNoMoney();
    } else {
        // Writes the corrected level back before the purchase. A stored level of -2 becomes 0
        // here, so the purchase starts from the level that was just priced.
        UpgradesManager::Level(kind) = level;
        record::BuyUpgradeLevel(engine().settings(), kind, list[level].points);
        SetLine(kind);
        SetLabel(Points, Format("{0}", CurrencyManager::Points()));
        // The local level still holds the value from before the purchase, so level + 1 is the
        // number of the level just bought: going from 2 to 3 on Power reports "Upgrade_04_03".
        const std::string event = Format(Info(kind).eventFormat, level + 1);
        engine().analytics().ReportEvent(event);
        engine().log().Info(event);
        PlayBuyUpgrade();
    }
    // Spending points can put other upgrades out of reach, so all markers are worked out again.
    // With 100 points, buying for 60 leaves 40, and a line priced at 50 loses its marker.
    SetValues();
}

// This and the next five methods fix the kind for Upgrade, so that a buy control can call its
// purchase by a registered name without passing an argument.
void UpgradesWindow::UpgradeCapacity() {
    Upgrade(UpgradeKind::Capacity);
}
void UpgradesWindow::UpgradeCharging() {
    Upgrade(UpgradeKind::Charging);
}
void UpgradesWindow::UpgradeDischarge() {
    Upgrade(UpgradeKind::Discharge);
}
void UpgradesWindow::UpgradePower() {
    Upgrade(UpgradeKind::Power);
}
void UpgradesWindow::UpgradeBeamWidth() {
    Upgrade(UpgradeKind::Width);
}
void UpgradesWindow::UpgradeRotationSpeed() {
    Upgrade(UpgradeKind::RotationSpeed);
}

void UpgradesWindow::OpenPopUp(PopUpType type) {
    OpenPopUpOn(*this, PopUp, type);
}

// Upgrade calls this one and PlayNoMoney for its two outcomes. All three sound methods are also
// registered by name in Methods, so their names there must stay in step with whatever content uses
// them.
void UpgradesWindow::PlayBuyUpgrade() {
    PlayMenuSound(*this, "BuyUpgrade");
}
void UpgradesWindow::PlayNoMoney() {
    PlayMenuSound(*this, "NoMoney");
}
void UpgradesWindow::PlayButton() {
    PlayMenuSound(*this, "Button");
}

}  // namespace nb
