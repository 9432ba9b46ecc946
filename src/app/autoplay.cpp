// The autoplay bot: listening for where zombies rise, turning the beam onto them, sparing the battery,
// repairs, prompts, the ability choice and power-ups when overrun.
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "hud/game_ui.h"
#include "level/enemy.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "player/abilities.h"
#include "player/lamp.h"
#include "player/player.h"
#include "player/powerups.h"
#include "progress/character.h"

namespace nb {

namespace {

// Yaw of a horizontal direction in degrees: 0 along +z, positive towards +x (a turn to the right).
float YawOf(Vector3 d) {
    return std::atan2(d.x, d.z) * kRad2Deg;
}

float WrapAngle(float a) {
    while (a > 180) a -= 360;
    while (a <= -180) a += 360;
    return a;
}

// An enemy a player can see: lit (its body drawn) or marked by the beacon.
bool Seen(const Enemie& e) {
    if (e.Health <= 0 || e._death) return false;
    if (e.IsShown()) return true;
    return e.BeaconPoint && e.BeaconPoint->activeInHierarchy();
}

// The order in which the bot takes abilities when it has a choice.
int Preference(AbilityType t) {
    switch (t) {
        case AbilityType::secondChanceAbility:
            return 0;
        case AbilityType::powerAbility:
            return 1;
        case AbilityType::batteryAbility:
            return 2;
        case AbilityType::rechargeAbility:
            return 3;
        case AbilityType::radarAbility:
            return 4;
        case AbilityType::headshotAbility:
            return 5;
        case AbilityType::beaconAbility:
            return 6;
    }
    return 7;
}

constexpr float kFacing = 12;        // degrees: the beam is on a lead
constexpr double kArrival = 2.5;     // seconds after a rise before a walker can be within the lamp's reach
constexpr double kLookFor = 2.0;     // seconds of light on an empty lead before trying another
constexpr double kForgetAfter = 40;  // seconds after which a lead is stale

}  // namespace

bool Autoplay::Tap(const char* control) {
    auto& ui = engine_.Service<UISystem>();
    GameObject* c = ui.FindControl(control);
    if (!c) return false;
    if (ui.Press(*c)) ++taps_;
    return true;
}

void Autoplay::Hold(Turn turn) {
    if (turn == holding_) return;
    // The turning thumb is a finger of its own, so taps elsewhere do not lift it.
    constexpr int kTurnFinger = 1;
    auto& ui = engine_.Service<UISystem>();
    auto control = [&](Turn t) { return ui.FindControl(t == Turn::Left ? "RotateLeft" : "RotateRight"); };
    if (holding_ != Turn::None)
        if (GameObject* c = control(holding_)) ui.Release(*c, kTurnFinger);
    holding_ = Turn::None;
    if (turn != Turn::None)
        if (GameObject* c = control(turn); c && ui.Hold(*c, kTurnFinger)) holding_ = turn;
}

void Autoplay::SetLamp(bool on) {
    auto* player = engine_.FindObjectOfType<Player>();
    Lamp* lamp = player ? player->lamp.get() : nullptr;
    if (!lamp || lamp->IsBroken || on == !lamp->ItsOff) return;
    double now = engine_.time().time();
    if (now - lastLampTap_ < 0.3) return;  // no flicker
    if (Tap("LampButton")) lastLampTap_ = now;
}

void Autoplay::Forget(float yaw) {
    auto best = leads_.end();
    float bestDiff = 25;
    for (auto it = leads_.begin(); it != leads_.end(); ++it) {
        float d = std::fabs(WrapAngle(it->yaw - yaw));
        if (d < bestDiff) {
            bestDiff = d;
            best = it;
        }
    }
    if (best != leads_.end()) leads_.erase(best);
}

void Autoplay::Listen() {
    auto& audio = engine_.Service<AudioManager>();
    auto* player = engine_.FindObjectOfType<Player>();
    std::size_t total = audio.droppedCount() + audio.fired().size();
    std::size_t first = soundsSeen_ > audio.droppedCount() ? soundsSeen_ - audio.droppedCount() : 0;
    for (std::size_t i = first; i < audio.fired().size(); ++i) {
        const FiredSound& s = audio.fired()[i];
        if (s.name == "SpawnEnemy" && player) {
            Vector3 d = s.position - player->transform().position();
            leads_.push_back({YawOf(d), engine_.time().time()});
        }
    }
    soundsSeen_ = total;
    double now = engine_.time().time();
    std::erase_if(leads_, [&](const Lead& l) { return now - l.heard > kForgetAfter; });
}

void Autoplay::HandleAbilityWindow() {
    auto* window = engine_.FindObjectOfType<SelectAbilityWindow>();
    if (!window) {
        abilityFrames_ = 0;
        abilityPicked_ = false;
        return;
    }
    // A player reads the offer for a moment before tapping.
    if (++abilityFrames_ < 40) return;
    if (!abilityPicked_) {
        AbilityIcon* best = nullptr;
        for (AbilityIcon* icon : window->gameObject().GetComponentsInChildren<AbilityIcon>())
            if (!best || Preference(icon->Type) < Preference(best->Type)) best = icon;
        if (best) engine_.Service<UISystem>().Press(best->gameObject());
        abilityPicked_ = true;
        return;
    }
    if (abilityFrames_ >= 60 && Tap("ConfirmAbility")) ++abilities_;
}

void Autoplay::BeforeFrame() {
    HandleAbilityWindow();
    auto* ui = engine_.FindObjectOfType<GameUI>();
    auto* player = engine_.FindObjectOfType<Player>();
    // An attacking enemy hides the lamp's object; the player still holds the lamp.
    Lamp* lamp = player ? player->lamp.get() : nullptr;
    Listen();
    if (!ui || !player || !lamp) return;

    // Prompts first: a player taps to continue after a short look. A finished wave leaves no one behind.
    if (engine_.Service<UISystem>().FindControl("TapToContinue")) {
        Hold(Turn::None);
        leads_.clear();
        if (++promptFrames_ >= 30) {
            Tap("TapToContinue");
            promptFrames_ = 0;
        }
        return;
    }
    promptFrames_ = 0;
    if (engine_.time().timeScale() == 0 || ui->GameOver || ui->Completed) {
        Hold(Turn::None);
        if (ui->Completed) leads_.clear();
        return;
    }

    // A broken lamp: tap the repair control quickly (about eight taps a second).
    if (lamp->IsBroken && ++repairFrames_ >= 7) {
        Tap("RepairButton");
        repairFrames_ = 0;
    }

    Vector3 me = player->transform().position();
    const Enemie* target = nullptr;
    float nearest = 1e9f;
    int close = 0;
    for (Enemie* e : engine_.FindObjectsOfType<Enemie>()) {
        Vector3 d = e->transform().position() - me;
        d.y = 0;
        if (e->_death && e->IsShown()) Forget(YawOf(d));  // it fell in the light: that lead is done
        if (!Seen(*e)) continue;
        float dist = d.Magnitude();
        if (dist < 3.0f) ++close;
        if (dist < nearest) {
            nearest = dist;
            target = e;
        }
    }

    float charge = ui->Charge ? ui->Charge->fillAmount() : 1.0f;  // what the battery bar shows
    bool lit = !lamp->ItsOff;
    UsePowerUps(close, nearest, charge, lit);

    double now = engine_.time().time();
    float yaw = YawOf(player->transform().forward());
    if (target) {
        // Something in sight: keep the beam on it until it falls.
        Steer(YawOf(target->transform().position() - me), true);
        SetLamp(true);
        facingSince_ = -1;
    } else if (!leads_.empty()) {
        // The oldest rise is the nearest walker; turn to it dark, light up once it can be in reach.
        auto lead = std::min_element(leads_.begin(), leads_.end(),
                                     [](const Lead& a, const Lead& b) { return a.heard < b.heard; });
        float diff = std::fabs(WrapAngle(lead->yaw - yaw));
        Steer(lead->yaw, true);
        if (diff < kFacing && now - lead->heard > kArrival && charge > 0.05f) {
            if (facingSince_ < 0) facingSince_ = now;
            SetLamp(true);
            if (now - facingSince_ > kLookFor) {
                // Nothing there yet: look elsewhere and come back to it later.
                lead->heard = now;
                facingSince_ = -1;
                SetLamp(false);
            }
        } else {
            // Turning towards it: dark, unless the battery is full anyway (with a margin against flicker).
            facingSince_ = -1;
            if (charge > 0.95f) SetLamp(true);
            if (charge < 0.8f) SetLamp(false);
        }
    } else {
        // Nothing heard: sweep with the light while the battery allows.
        Steer(0, false);
        facingSince_ = -1;
        if (charge > 0.45f) SetLamp(true);
        if (charge < 0.2f) SetLamp(false);
    }
}

void Autoplay::Steer(float wantYaw, bool haveTarget) {
    Player* player = engine_.FindObjectOfType<Player>();
    float yaw = YawOf(player->transform().forward());
    if (haveTarget) {
        float diff = WrapAngle(wantYaw - yaw);
        Hold(std::fabs(diff) < 3.0f ? Turn::None : diff > 0 ? Turn::Right : Turn::Left);
        if (holding_ != Turn::None) sweep_ = holding_;
    } else {
        // Sweep the dark; a blocker at the point's edge stops the turn, so go back the other way.
        Hold(sweep_);
        if (std::fabs(WrapAngle(yaw - lastYaw_)) < 0.01f) {
            if (++stillFrames_ >= 3) {
                sweep_ = sweep_ == Turn::Left ? Turn::Right : Turn::Left;
                stillFrames_ = 0;
            }
        } else {
            stillFrames_ = 0;
        }
    }
    lastYaw_ = yaw;
}

void Autoplay::UsePowerUps(int close, float nearest, float charge, bool lit) {
    double now = engine_.time().time();
    if (now - lastPowerUp_ < 2.0) return;
    auto use = [&](const char* control, int stock) {
        if (stock <= 0 || !Tap(control)) return false;
        lastPowerUp_ = now;
        ++powerUps_;
        return true;
    };
    bool overrun = close >= 3 || (nearest < 2.2f && !lit);
    if (overrun) {
        if (use("PowerKillAll", CharacterManager::KillAllCount)) return;
        if (use("PowerParalyzer", CharacterManager::ParalyzerCount)) return;
        if (use("PowerBacklight", CharacterManager::BacklightCount)) return;
    }
    if (lit && charge < 0.15f && nearest < 5.0f) use("PowerAccumulator", CharacterManager::AccumulatorCount);
}

}  // namespace nb
