// The autoplay bot's hands: the frame's order of business, turning without jitter (and without pushing
// against a point's blockers), the lamp without flicker, repairs, prompts and the ability choice.
#include "bot/autoplay.h"

#include <algorithm>
#include <cmath>

#include "bot/autoplay_geometry.h"
#include "hud/game_ui.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "player/abilities.h"
#include "player/lamp.h"
#include "player/player.h"

namespace nb {

namespace {

// Seconds the lamp stays as switched before the next switch: a beam that blinks reads as a glitch.
constexpr double kMinLit = 0.5, kMinDark = 0.4;
constexpr int kTurnFinger = 1;      // the turning thumb is a finger of its own
constexpr double kThumbMove = 0.25; // seconds from letting go of one turn button to pressing the other

}  // namespace

Autoplay::Autoplay(Engine& engine) : engine_(engine), ears_(engine.config().seed ^ 0x9e3779b97f4a7c15ULL) {}

void Autoplay::BeforeFrame() {
    auto* ui = engine_.FindObjectOfType<GameUI>();
    auto* player = engine_.FindObjectOfType<Player>();
    // An attacking enemy hides the lamp's object; the player still holds the lamp.
    Lamp* lamp = player ? player->lamp.get() : nullptr;
    HandleAbilityWindow(lamp, player);
    if (!ui || !player || !lamp) return;

    // Prompts first: a player taps to continue after a short look.
    if (engine_.Service<UISystem>().FindControl("TapToContinue")) {
        Hold(Turn::None);
        HandlePrompt();
        return;
    }
    promptFrames_ = 0;

    const Vector3 at = player->transform().position();
    if (!standingKnown_ || Vector3::Distance(at, standing_) > 0.3f) ResetForNewPoint(at);
    const double now = engine_.time().time();
    if (lamp->ItsOff)
        litSince_ = -1;
    else if (litSince_ < 0)
        litSince_ = now;

    Listen(*player);
    if (engine_.time().timeScale() == 0 || ui->GameOver || ui->Completed) {
        Hold(Turn::None);
        return;
    }
    Repair(*lamp);
    NoteKills(*player);
    Look(*player, *lamp);
    Play(*player, *lamp, *ui);
}

bool Autoplay::Tap(const char* control) {
    auto& ui = engine_.Service<UISystem>();
    GameObject* c = ui.FindControl(control);
    if (!c) return false;
    if (ui.Press(*c)) ++taps_;
    return true;
}

void Autoplay::Hold(Turn turn) {
    if (turn == holding_) return;
    auto& ui = engine_.Service<UISystem>();
    auto control = [&](Turn t) { return ui.FindControl(t == Turn::Left ? "RotateLeft" : "RotateRight"); };
    const double now = engine_.time().unscaledTime();
    if (holding_ != Turn::None) {
        if (GameObject* c = control(holding_)) ui.Release(*c, kTurnFinger);
        released_ = holding_;
        releasedAt_ = now;
        holding_ = Turn::None;
        stillFrames_ = 0;
        return;  // a turn the other way is pressed once the thumb is over there
    }
    // The thumb takes a moment to move over to the other button.
    if (turn != released_ && now - releasedAt_ < kThumbMove) return;
    if (GameObject* c = control(turn); c && ui.Hold(*c, kTurnFinger)) holding_ = turn;
}

void Autoplay::ResetForNewPoint(Vector3 at) {
    standing_ = at;
    standingKnown_ = true;
    hasLimitLeft_ = hasLimitRight_ = false;
    tracks_.clear();
    heardSoon_.clear();
    sightings_.clear();
    focus_ = -1;
    Hold(Turn::None);
}

// Turns towards wantYaw: starts only for a difference worth a turn and stops within a frame's step of it,
// so the view settles instead of twitching. A turn found blocked at this point is not pushed again: the
// bot stops at the blocker, which is as near to the bearing as the point allows.
void Autoplay::Steer(Player& player, float wantYaw) {
    const float yaw = YawOf(player.transform().forward());
    const float step = 360.0f / std::max(0.5f, player.RotationSpeed) * engine_.time().deltaTime();
    // The two ways round, and how far each may go before a blocker found earlier stops it.
    const float right = WrapAngle(wantYaw - yaw) >= 0 ? WrapAngle(wantYaw - yaw) : WrapAngle(wantYaw - yaw) + 360;
    const float left = 360 - right;
    auto ahead = [](float toLimit) {  // degrees to a limit in the turning direction, 0 when at it
        if (toLimit < 0 && toLimit > -1.5f) return 0.0f;
        return toLimit < 0 ? toLimit + 360 : toLimit;
    };
    const float roomRight = hasLimitRight_ ? ahead(WrapAngle(limitRight_ - yaw)) : 360;
    const float roomLeft = hasLimitLeft_ ? ahead(WrapAngle(yaw - limitLeft_)) : 360;
    // A bearing just past a blocker is lit from the blocker: the beam is wide. Going all the way round for
    // it is for when it is well out of the beam from there.
    const float reach = player.lamp ? BeamHalfAngle(*player.lamp) - 6 : 10;
    float diff;
    if (right <= left && right > roomRight && right - roomRight < reach) {
        diff = roomRight;
    } else if (left < right && left > roomLeft && left - roomLeft < reach) {
        diff = -roomLeft;
    } else if (right <= roomRight && (right <= left || left > roomLeft)) {
        diff = right;
    } else if (left <= roomLeft) {
        diff = -left;
    } else {
        // Out of the point's arc both ways: go to the blocker nearer the bearing.
        const float pastRight = right - roomRight, pastLeft = left - roomLeft;
        diff = pastRight <= pastLeft ? roomRight : -roomLeft;
    }
    const float start = std::max(2.0f, 2.5f * step), stop = std::max(0.3f, 0.75f * step);
    Turn want = holding_;
    if (holding_ == Turn::None) {
        if (std::fabs(diff) > start) want = diff > 0 ? Turn::Right : Turn::Left;
    } else if (std::fabs(diff) < stop || (holding_ == Turn::Right) != (diff > 0)) {
        want = Turn::None;
    }
    // Held but not turning: a blocker. Remember where, and let go.
    if (holding_ != Turn::None && want == holding_ && step > 0) {
        if (std::fabs(WrapAngle(yaw - lastYaw_)) < 0.01f) {
            if (++stillFrames_ >= 3) {
                if (holding_ == Turn::Right) {
                    limitRight_ = yaw;
                    hasLimitRight_ = true;
                } else {
                    limitLeft_ = yaw;
                    hasLimitLeft_ = true;
                }
                want = Turn::None;
            }
        } else {
            stillFrames_ = 0;
        }
    }
    Hold(want);
    lastYaw_ = yaw;
}

// With nothing to look for and a full battery, the beam goes over the whole arc of the point, back and
// forth between its blockers.
void Autoplay::SweepStep(Player& player) {
    const float yaw = YawOf(player.transform().forward());
    if (hasLimitRight_ && sweep_ == Turn::Right && std::fabs(WrapAngle(limitRight_ - yaw)) < 1.0f)
        sweep_ = Turn::Left;
    if (hasLimitLeft_ && sweep_ == Turn::Left && std::fabs(WrapAngle(limitLeft_ - yaw)) < 1.0f)
        sweep_ = Turn::Right;
    Steer(player, yaw + (sweep_ == Turn::Right ? 30.0f : -30.0f));
    if (holding_ == Turn::None) sweep_ = sweep_ == Turn::Right ? Turn::Left : Turn::Right;
}

void Autoplay::SetLamp(Lamp& lamp, bool on) {
    if (lamp.IsBroken || on == !lamp.ItsOff) return;
    // Lighting an empty lamp only makes it click off again.
    if (on && lamp.MaxCapacity > 0 && lamp.Capacity / lamp.MaxCapacity < 0.02f) return;
    const double now = engine_.time().time();
    if (now - lastLampTap_ < (on ? kMinDark : kMinLit)) return;
    if (Tap("LampButton")) lastLampTap_ = now;
}

// A broken lamp: tap the repair control quickly (about eight taps a second).
void Autoplay::Repair(Lamp& lamp) {
    if (!lamp.IsBroken) {
        repairFrames_ = 0;
        return;
    }
    const int every = std::max(1, static_cast<int>(0.125 / std::max(1e-3f, engine_.time().unscaledDeltaTime())));
    if (++repairFrames_ >= every) {
        Tap("RepairButton");
        repairFrames_ = 0;
    }
}

void Autoplay::HandlePrompt() {
    // Half a second to read the prompt, counted in frames: the game is paused behind it.
    const float dt = std::max(1e-3f, engine_.time().unscaledDeltaTime());
    if (++promptFrames_ >= static_cast<int>(0.5f / dt)) {
        Tap("TapToContinue");
        promptFrames_ = 0;
    }
}

// What an offered ability is worth to this run: the second chance is a life; damage, recharge and the
// spare battery are worth more the more the battery ran low; each level of a stacking ability is worth a
// little less than the one before.
float Autoplay::AbilityValue(int type, const Lamp* lamp, const Player* player) const {
    const float lowBattery =
        framesPlayed_ > 0 ? static_cast<float>(framesLowBattery_) / static_cast<float>(framesPlayed_) : 0;
    auto stacked = [](float value, int level) { return value * std::pow(0.85f, static_cast<float>(level)); };
    switch (static_cast<AbilityType>(type)) {
        case AbilityType::secondChanceAbility:
            return 100;
        case AbilityType::powerAbility:
            return stacked(60 + 20 * lowBattery, lamp ? lamp->PowerLevel : 0);
        case AbilityType::rechargeAbility:
            return stacked(45 + 50 * lowBattery, lamp ? lamp->RechargeLevel : 0);
        case AbilityType::batteryAbility:
            return stacked(40 + 50 * lowBattery, lamp ? lamp->BatteryLevel : 0);
        case AbilityType::headshotAbility:
            return stacked(55, player ? player->HeadshotLevel : 0);
        case AbilityType::radarAbility:
            return stacked(35, player ? player->RadarLevel : 0);
        case AbilityType::beaconAbility:
            return 15;
    }
    return 0;
}

void Autoplay::HandleAbilityWindow(Lamp* lamp, Player* player) {
    auto* window = engine_.FindObjectOfType<SelectAbilityWindow>();
    if (!window) {
        abilityFrames_ = 0;
        abilityPicked_ = false;
        return;
    }
    // A player reads the offer for a moment, taps the best one, reads its text and confirms.
    const float dt = std::max(1e-3f, engine_.time().unscaledDeltaTime());
    ++abilityFrames_;
    if (abilityFrames_ < static_cast<int>(0.7f / dt)) return;
    if (!abilityPicked_) {
        AbilityIcon* best = nullptr;
        float bestValue = -1;
        for (AbilityIcon* icon : window->gameObject().GetComponentsInChildren<AbilityIcon>()) {
            const float v = AbilityValue(static_cast<int>(icon->Type), lamp, player);
            if (v > bestValue) {
                bestValue = v;
                best = icon;
            }
        }
        if (best) engine_.Service<UISystem>().Press(best->gameObject());
        abilityPicked_ = true;
        return;
    }
    if (abilityFrames_ >= static_cast<int>(1.0f / dt) && Tap("ConfirmAbility")) {
        ++abilities_;
        framesPlayed_ = framesLowBattery_ = 0;
    }
}

}  // namespace nb
