// The developer panels: ability grants in a level, points in the menu, and the control that opens them.
#include "devtools/debug_window.h"

#include <algorithm>
#include <limits>
#include <string>

#include "flow/dev_mode.h"
#include "menus/menu_text.h"
#include "menus/shop_window.h"
#include "menus/upgrades_window.h"
#include "platform/format.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/stored_record.h"

namespace nb {

// Three separate components work here: DebugWindow changes ability fields on the live Player and
// Lamp, DebugAddpoints changes the stored point balance, and DeveloperToggle flips the visibility
// of a list of objects. The Fields and Methods tables bind string names to members. In
// DebugWindow, Start finds the Player and Lamp, and a grant then runs in a fixed order: Have
// checks that it may go ahead, the fields change, any dependent value is set again, and SetStats
// redraws the labels.
void DebugWindow::Fields(FieldTable<DebugWindow>& f) {
    f.Add("Content", &DebugWindow::Content).Add("Stats", &DebugWindow::Stats);
}

void DebugWindow::Methods(MethodTable<DebugWindow>& m) {
    m.Add("OpenDebug", &DebugWindow::OpenDebug)
        .Add("CloseDebug", &DebugWindow::CloseDebug)
        .Add("SetStats", &DebugWindow::SetStats)
        .Add("SetBeacon", &DebugWindow::SetBeacon)
        .Add("SetRadar", &DebugWindow::SetRadar)
        .Add("SetBattery", &DebugWindow::SetBattery)
        .Add("SetHeadshot", &DebugWindow::SetHeadshot)
        .Add("SetPower", &DebugWindow::SetPower)
        .Add("SetSecondChance", &DebugWindow::SetSecondChance)
        .Add("SetRecharge", &DebugWindow::SetRecharge);
}

// Both lookups come before SetStats, which reads them. If one finds nothing, its labels keep their
// text, and a later grant to it stops in Have.
void DebugWindow::Start() {
    player = engine().FindObjectOfType<Player>();
    lamp = engine().FindObjectOfType<Lamp>();
    SetStats();
}

void DebugWindow::OpenDebug() {
    if (!devtools::Allowed(*this, "OpenDebug")) return;
    // The scale is saved only on the first opening. A second OpenDebug while the panel is up would
    // read the 0 set below, and CloseDebug would then put back 0 and leave the game frozen.
    if (!open_) pausedFrom_ = engine().time().timeScale();
    open_ = true;
    Show(Content, true);
    engine().time().SetTimeScale(0);
}

// Hiding needs no check, but the time scale is touched only after a real opening; otherwise a
// stray close would write pausedFrom_ over a pause held elsewhere.
void DebugWindow::CloseDebug() {
    Show(Content, false);
    if (!open_) return;
    open_ = false;
    engine().time().SetTimeScale(pausedFrom_);
}

// Player and lamp abilities interleave in Stats: the player fills 0, 1, 3 and 5, the lamp 2, 4 and
// 6. Slots 0 and 5 are flags, shown as "True" or "False"; the others read like "Lvl:2".
void DebugWindow::SetStats() {
    const Player* p = player.get();
    const Lamp* l = lamp.get();
    auto level = [](int v) { return "Lvl:" + std::to_string(v); };
    auto flag = [](bool v) { return std::string(v ? "True" : "False"); };
    if (p) {
        SetLabel(Stats[0], flag(p->Baacon));
        SetLabel(Stats[1], level(p->RadarLevel));
        SetLabel(Stats[3], level(p->HeadshotLevel));
        SetLabel(Stats[5], flag(p->SecondChance));
    }
    if (l) {
        SetLabel(Stats[2], level(l->BatteryLevel));
        SetLabel(Stats[4], level(l->PowerLevel));
        SetLabel(Stats[6], level(l->RechargeLevel));
    }
}

// Every grant calls this before it dereferences player or lamp, so the argument must match the
// object that the grant changes.
bool DebugWindow::Have(bool forPlayer) {
    if (!devtools::Allowed(*this, "a grant")) return false;
    if (forPlayer ? static_cast<bool>(player) : static_cast<bool>(lamp)) return true;
    engine().log().Error(std::string("DebugWindow: no ") + (forPlayer ? "Player" : "Lamp") + " to grant to");
    return false;
}

void DebugWindow::SetBeacon() {
    if (!Have(true)) return;
    player->Baacon = true;
    SetStats();
}

void DebugWindow::SetRadar() {
    if (!Have(true)) return;
    player->RadarLevel += 1;
    player->Radar = true;
    // Runs once the new level and the flag are both in place.
    player->SetRadarCooldown();
    SetStats();
}

void DebugWindow::SetBattery() {
    if (!Have(false)) return;
    lamp->BatteryLevel += 1;
    lamp->SetBatteryCooldownCharge();
    SetStats();
}

void DebugWindow::SetHeadshot() {
    if (!Have(true)) return;
    player->Headshot = true;
    player->HeadshotLevel += 1;
    player->SetHeadshotCooldown();
    SetStats();
}

void DebugWindow::SetPower() {
    if (!Have(false)) return;
    lamp->PowerLevel += 1;
    lamp->SetValuePower();
    SetStats();
}

void DebugWindow::SetSecondChance() {
    if (!Have(true)) return;
    player->SecondChance = true;
    SetStats();
}

void DebugWindow::SetRecharge() {
    if (!Have(false)) return;
    lamp->RechargeLevel += 1;
    lamp->SetValueCharging();
    SetStats();
}

// ---------------------------------------------------------------------------------------------------------

void DebugAddpoints::Fields(FieldTable<DebugAddpoints>& f) {
    f.Add("upgradesWindow", &DebugAddpoints::upgradesWindow)
        .Add("shopWindow", &DebugAddpoints::shopWindow)
        .Add("NotifValue", &DebugAddpoints::NotifValue);
}

void DebugAddpoints::Methods(MethodTable<DebugAddpoints>& m) {
    m.Add("AddPoints", &DebugAddpoints::AddPoints).Add("SendTestNotif", &DebugAddpoints::SendTestNotif);
}

// A result outside the int range is clamped, not refused: with 100 points, a value of -250 sums to
// -150 and stores 0.
void DebugAddpoints::AddPoints(int value) {
    if (!devtools::Allowed(*this, "AddPoints")) return;
    // Summed in 64 bits: a large grant must not wrap the balance round to a negative number.
    const long long sum = static_cast<long long>(CurrencyManager::Points()) + value;
    record::SetBalance(engine().settings(),
                       static_cast<int>(std::clamp<long long>(sum, 0, std::numeric_limits<int>::max())));
    // Read again after the store, so the labels show the clamped balance and not the raw sum.
    const std::string points = Format("{0}", CurrencyManager::Points());
    if (UpgradesWindow* u = upgradesWindow.get()) SetLabel(u->Points, points);
    if (ShopWindow* s = shopWindow.get()) SetLabel(s->Points, points);
}

void DebugAddpoints::SendTestNotif() {
    const std::string typed = NotifValue ? NotifValue->text() : std::string();
    engine().log().Info("DebugAddpoints: test notification value '" + typed + "'");
}

// ---------------------------------------------------------------------------------------------------------

void DeveloperToggle::Fields(FieldTable<DeveloperToggle>& f) {
    f.Add("Targets", &DeveloperToggle::Targets);
}

void DeveloperToggle::Methods(MethodTable<DeveloperToggle>& m) {
    m.Add("Toggle", &DeveloperToggle::Toggle);
}

void DeveloperToggle::OnEnable() {
    // In a player's run the control takes itself away before anybody can see or press it.
    if (!devtools::Enabled()) gameObject().SetActive(false);
}

void DeveloperToggle::Toggle() {
    if (!devtools::Allowed(*this, "Toggle") || Targets.empty()) return;
    // The first target decides for the whole list, so mixed states fall into step: with the first
    // hidden and the second shown, one press shows both. The empty check above must stay ahead of
    // front().
    const bool show = !(Targets.front() && Targets.front()->activeSelf());
    for (const Ref<GameObject>& t : Targets) Show(t, show);
}

}  // namespace nb
