// The autoplay bot's mind: where zombies rose, what the beam showed (and did not), which one needs the
// light first, when to look, when to rest the battery, and when a power-up is the only way out.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bot/autoplay.h"
#include "bot/autoplay_geometry.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"

namespace nb {

namespace {

constexpr float kReach = 6.0f;          // the lamp's reach: what is farther is not shown by the beam
constexpr float kBite = 1.6f;           // an enemy this close is at the player's throat
constexpr float kUnknownSpeed = 0.6f;   // units a second: assume a fast one until it is seen
constexpr float kSlowest = 0.08f;       // and no zombie comes in slower than this on average
constexpr float kUnknownHealth = 150;   // and a middling one to burn
constexpr float kSameBearing = 12;      // degrees within which a sighting is the enemy heard there
constexpr double kLook = 0.25;          // seconds of light on a bearing to be sure nothing is in reach
constexpr double kRelook = 1.5;         // seconds between two looks at the same empty bearing
constexpr float kMargin = 1.0f;         // seconds kept in hand when planning
constexpr double kReaction = 0.3;       // seconds from a sound to turning for it
constexpr float kEarError = 8;          // degrees a sound's bearing may be misjudged by, either way
constexpr std::size_t kMemory = 6;      // unseen zombies a player keeps in mind at once

// An enemy a player can see: lit (its body drawn) or marked by the beacon.
bool Seen(const Enemie& e) {
    if (e.Health <= 0 || e._death) return false;
    if (e.IsShown()) return true;
    return e.BeaconPoint && e.BeaconPoint->activeInHierarchy();
}

// A battery so full that resting it gains little: the light may as well be on. Kept on down to 0.9, so it
// does not blink at the threshold.
bool Spare(float charge, const Lamp& lamp) {
    return charge >= 0.97f || (!lamp.ItsOff && charge > 0.9f);
}

float Charge(const GameUI& ui, const Lamp& lamp) {
    if (ui.Charge) return ui.Charge->fillAmount();  // what the battery bar shows
    return lamp.MaxCapacity > 0 ? std::clamp(lamp.Capacity / lamp.MaxCapacity, 0.0f, 1.0f) : 0;
}

std::string TextOf(const Ref<Text>& t) {
    return t ? t->text : std::string();
}

}  // namespace

const Autoplay::Kind& Autoplay::KindOf(const std::string& name) const {
    auto it = kinds_.find(name);
    if (it != kinds_.end()) return it->second;
    // What a player learns of a kind by meeting it: how fast it comes and how much light it takes.
    Kind k;
    if (GameObject* t = name.empty() ? nullptr : engine_.resources().LoadTemplate("Enemies/" + name))
        if (const Enemie* e = t->GetComponent<Enemie>()) {
            k.moveSpeed = std::max(0.5f, e->MoveSpeed);
            k.health = e->Health;
        }
    return kinds_.emplace(name, k).first->second;
}

float Autoplay::BeamHalfAngle(const Lamp& lamp) const {
    // Half the light's cone: the beam is as wide as it looks.
    return std::clamp((lamp.BeamWidth * 150.0f + 20.0f) / 2.0f, 5.0f, 85.0f);
}

void Autoplay::Listen(Player& player) {
    auto& audio = engine_.Service<AudioManager>();
    const double now = engine_.time().time();
    // A new kill wave starts on an empty field (the game's rule: the banner comes up on a clean ring), so
    // what was heard before it is gone.
    GameUI* ui = engine_.FindObjectOfType<GameUI>();
    if (ui) {
        // A story level's number stands beside the banner; survival's headline there is the wave's goal,
        // which moves with every kill and every second, so it says nothing of a new wave.
        const bool story = !(ui->SurvivalName && ui->SurvivalName->activeSelf());
        std::string banner = TextOf(ui->WaveNumber) + "|" + TextOf(ui->WaveName) + "|" +
                             (story ? TextOf(ui->LevelNumber) : std::string());
        if (banner != waveSeen_) {
            waveSeen_ = banner;
            if (ui->KilledEnemiesObj && ui->KilledEnemiesObj->activeSelf()) {
                tracks_.clear();
                heardSoon_.clear();
                focus_ = -1;
            }
        }
    }
    const std::size_t total = audio.droppedCount() + audio.fired().size();
    const std::size_t first = soundsSeen_ > audio.droppedCount() ? soundsSeen_ - audio.droppedCount() : 0;
    const Vector3 me = player.transform().position();
    for (std::size_t i = first; i < audio.fired().size(); ++i) {
        const FiredSound& s = audio.fired()[i];
        if (s.name != "SpawnEnemy" || s.muted) continue;
        Vector3 d = s.position - me;
        d.y = 0;
        Track t;
        t.yaw = WrapAngle(YawOf(d) + ears_.Range(-kEarError, kEarError));
        t.ring = d.Magnitude();
        t.heard = now;
        heardSoon_.push_back(t);
    }
    soundsSeen_ = total;
    for (auto it = heardSoon_.begin(); it != heardSoon_.end();) {
        if (now - it->heard < kReaction) {
            ++it;
            continue;
        }
        tracks_.push_back(*it);
        it = heardSoon_.erase(it);
    }
    // Too many at once to keep in mind: the oldest one never seen slips away.
    while (std::count_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.seenAt < 0; }) >
           static_cast<long>(kMemory)) {
        auto oldest = std::find_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.seenAt < 0; });
        EraseTrack(static_cast<int>(oldest - tracks_.begin()));
    }
}

// A "+points" rising from the ground is a kill: the enemy heard on that bearing is done.
void Autoplay::NoteKills(Player& player) {
    std::erase_if(killsSeen_, [](const Ref<FloatPoints>& f) { return !f; });
    const Vector3 me = player.transform().position();
    for (FloatPoints* f : engine_.FindObjectsOfType<FloatPoints>()) {
        if (std::find(killsSeen_.begin(), killsSeen_.end(), Ref<FloatPoints>(f)) != killsSeen_.end()) continue;
        killsSeen_.emplace_back(f);
        Vector3 d = f->transform().position() - me;
        d.y = 0;
        const float yaw = YawOf(d);
        int best = -1;
        float bestScore = 20;
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            if (!Could(tracks_[i], d.Magnitude())) continue;
            // Of two on the same bearing, the one in sight a moment ago is the likelier to have fallen.
            const bool justSeen = tracks_[i].seenAt >= 0 && engine_.time().time() - tracks_[i].seenAt < 0.5;
            const float score = std::fabs(WrapAngle(tracks_[i].yaw - yaw)) + (justSeen ? 0 : 4);
            if (score < bestScore) {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        if (best >= 0) EraseTrack(best);
    }
}

void Autoplay::Look(Player& player, Lamp& lamp) {
    const double now = engine_.time().time();
    const Vector3 me = player.transform().position();
    sightings_.clear();
    for (Track& t : tracks_) t.visible = false;
    for (Enemie* e : engine_.FindObjectsOfType<Enemie>()) {
        if (!Seen(*e)) continue;
        Vector3 d = e->transform().position() - me;
        d.y = 0;
        float share = 1;
        if (e->HealthBar && e->HealthBar->activeInHierarchy() && e->HealthLine)
            share = e->HealthLine->fillAmount();
        sightings_.push_back({YawOf(d), d.Magnitude(), e->PrefabName, share, Ref<Enemie>(e), -1});
    }
    // A figure still in sight is the one it was; a new one is the enemy heard on its bearing, the one that
    // rose first when several could be it (it has had longest to come in); one nobody heard starts a
    // track of its own.
    for (Sighting& s : sightings_) {
        int best = -1;
        for (std::size_t i = 0; i < tracks_.size() && best < 0; ++i)
            if (tracks_[i].who && tracks_[i].who == s.who) best = static_cast<int>(i);
        for (std::size_t i = 0; i < tracks_.size() && best < 0; ++i) {
            const Track& t = tracks_[i];
            if (t.visible || (t.who && t.who != s.who)) continue;
            if (std::fabs(WrapAngle(t.yaw - s.yaw)) < kSameBearing && Could(t, s.dist)) best = static_cast<int>(i);
        }
        if (best < 0) {
            Track t;
            t.yaw = s.yaw;
            t.ring = std::max(s.dist, kReach);
            t.heard = now;
            tracks_.push_back(t);
            best = static_cast<int>(tracks_.size()) - 1;
        }
        Track& t = tracks_[best];
        t.visible = true;
        t.who = s.who;
        t.yaw = s.yaw;  // seen, its bearing is known for sure
        t.seenAt = now;
        t.seenDist = s.dist;
        t.kind = s.kind;
        t.healthShare = s.healthShare;
        s.track = best;
    }
    if (litSince_ >= 0 && now - litSince_ >= kLook) NoteEmptyLook(lamp, YawOf(player.transform().forward()));
}

// The beam has been on for a moment: whatever was heard under it and is not shown is beyond its reach, or,
// when it was seen in reach before, no longer there at all.
void Autoplay::NoteEmptyLook(Lamp& lamp, float yaw) {
    const double now = engine_.time().time();
    const float half = BeamHalfAngle(lamp) - 4;
    for (std::size_t i = tracks_.size(); i-- > 0;) {
        Track& t = tracks_[i];
        if (t.visible || std::fabs(WrapAngle(t.yaw - yaw)) > half) continue;
        const bool crowded = std::any_of(sightings_.begin(), sightings_.end(), [&](const Sighting& s) {
            return std::fabs(WrapAngle(s.yaw - t.yaw)) < kSameBearing;
        });
        if (crowded) continue;
        // Seen in reach before, or heard so long ago that even the slowest would be in reach by now: not
        // there any more (burned unseen by a power-up, or cleared away with its wave).
        const bool longGone = now - t.heard > (t.ring - kReach) / kSlowest;
        if (t.seenAt >= 0 || longGone)
            EraseTrack(static_cast<int>(i));
        else
            t.clearAt = now - 0.1;
    }
}

// Whether the enemy of a track can be `dist` away now: not nearer than it can have come since it rose.
bool Autoplay::Could(const Track& t, float dist) const {
    const double now = engine_.time().time();
    const float speed = t.kind.empty() ? kUnknownSpeed : std::max(0.05f, (t.ring - 1.5f) / KindOf(t.kind).moveSpeed);
    const float nearest = t.ring - speed * static_cast<float>(now - t.heard);
    return dist >= nearest - 0.5f;
}

void Autoplay::EraseTrack(int i) {
    tracks_.erase(tracks_.begin() + i);
    auto shift = [i](int& index) {
        if (index == i)
            index = -1;
        else if (index > i)
            --index;
    };
    shift(focus_);
    for (Sighting& s : sightings_) shift(s.track);
}

Autoplay::Threat Autoplay::Assess(const Track& t, float yaw, Lamp& lamp, Player& player) const {
    const double now = engine_.time().time();
    const bool known = !t.kind.empty();
    const Kind& k = known ? KindOf(t.kind) : KindOf("");
    Threat th{};
    th.speed = known ? std::max(0.05f, (t.ring - 1.5f) / k.moveSpeed) : kUnknownSpeed;
    const auto since = [&](double at) { return static_cast<float>(now - at); };
    float nearest = t.ring - th.speed * since(t.heard);
    if (t.clearAt >= 0) nearest = std::max(nearest, kReach - th.speed * since(t.clearAt));
    if (t.seenAt >= 0) nearest = std::max(nearest, t.seenDist - th.speed * since(t.seenAt));
    if (t.visible) nearest = t.seenDist;
    th.nearest = std::max(nearest, kBite);
    th.bite = (th.nearest - kBite) / th.speed;
    const float health = (known ? k.health : kUnknownHealth) * t.healthShare;
    th.burn = lamp.Power > 0 ? health / lamp.Power : 99;
    if (player.Headshot && player.HeadshotReady) th.burn = 0.1f;
    const float turnRate = 360.0f / std::max(0.5f, player.RotationSpeed);
    const float off = std::max(0.0f, std::fabs(WrapAngle(t.yaw - yaw)) - (BeamHalfAngle(lamp) - 6));
    th.deadline = th.bite - th.burn;
    th.slack = th.deadline - off / turnRate - kMargin;
    return th;
}

void Autoplay::Play(Player& player, Lamp& lamp, GameUI& ui) {
    const double now = engine_.time().time();
    const float yaw = YawOf(player.transform().forward());
    const float half = BeamHalfAngle(lamp);
    const float charge = Charge(ui, lamp);
    ++framesPlayed_;
    if (charge < 0.25f) ++framesLowBattery_;
    if (UsePowerUps(player, lamp, yaw)) return;

    // 1. Something on screen: the most pressing one gets the beam until it falls. One being burned keeps
    // it unless another would bite first.
    int target = -1;
    float targetSlack = std::numeric_limits<float>::max();
    // Which comes first goes by when each must be burned by, not by how far the view is from it: that
    // would favour whichever is farther and swing the view between two.
    for (const Sighting& s : sightings_) {
        if (s.track < 0) continue;
        float slack = Assess(tracks_[s.track], yaw, lamp, player).deadline;
        if (s.track == focus_) slack -= 2;  // no dithering between two
        if (slack < targetSlack) {
            targetSlack = slack;
            target = s.track;
        }
    }
    if (target >= 0) {
        focus_ = target;
        const Track& t = tracks_[target];
        Steer(player, t.yaw);
        const bool inBeam = std::fabs(WrapAngle(t.yaw - yaw)) < half - 2;
        SetLamp(lamp, (inBeam && t.seenDist <= kReach + 0.2f) || Spare(charge, lamp));
        return;
    }

    // 2. Heard but not seen: look where one may be in reach by now, the most pressing first. The fuller
    // the battery, the sooner it is worth a look.
    const float lookAhead = 1.0f + 5.0f * charge;
    int look = -1, urgent = -1;
    float lookSlack = std::numeric_limits<float>::max(), urgentSlack = lookSlack;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const Track& t = tracks_[i];
        const Threat th = Assess(t, yaw, lamp, player);
        float order = th.deadline;
        if (static_cast<int>(i) == focus_) order -= 2;
        if (order < urgentSlack) {
            urgentSlack = order;
            urgent = static_cast<int>(i);
        }
        const bool mayBeInReach = th.nearest <= kReach + 0.2f;
        const bool rested = t.clearAt < 0 || now - t.clearAt > kRelook || th.slack < 0;
        if (mayBeInReach && rested && th.slack < lookAhead && order < lookSlack) {
            lookSlack = order;
            look = static_cast<int>(i);
        }
    }
    if (look >= 0) {
        focus_ = look;
        const Track& t = tracks_[look];
        Steer(player, t.yaw);
        const bool onIt = std::fabs(WrapAngle(t.yaw - yaw)) < half - 4;
        SetLamp(lamp, onIt || Spare(charge, lamp));
        return;
    }

    // 3. Nothing due: face the next one to come, lamp off to charge (a full battery gains nothing from
    // resting, so it lights the way). With nothing heard at all, the beam sweeps the point's arc.
    if (urgent >= 0) {
        focus_ = urgent;
        Steer(player, tracks_[urgent].yaw);
        SetLamp(lamp, Spare(charge, lamp));
        return;
    }
    focus_ = -1;
    const bool sweeping = charge >= 0.98f || (!lamp.ItsOff && charge > 0.85f);
    if (sweeping)
        SweepStep(player);
    else
        Hold(Turn::None);
    SetLamp(lamp, sweeping);
}

// A power-up is spent only when the run would otherwise end: an enemy in sight that will bite before the
// beam can burn it (the paralyzer buys five seconds, the kill-all clears the field), a battery too low for
// the burn in hand, or too many heard at once to look at in time (the backlight shows them all).
bool Autoplay::UsePowerUps(Player& player, Lamp& lamp, float yaw) {
    const double now = engine_.time().time();
    if (now < quietUntil_) return false;
    // After a paralyzer the frozen ones look doomed still; give it the seconds it buys.
    auto use = [&](const char* control, int stock, double quiet = 1.0) {
        if (stock <= 0 || !Tap(control)) return false;
        quietUntil_ = now + quiet;
        ++powerUps_;
        return true;
    };
    int doomed = 0, overdue = 0;
    float burnInHand = 0;
    for (const Track& t : tracks_) {
        const Threat th = Assess(t, yaw, lamp, player);
        if (t.seenAt >= 0 && now - t.seenAt < 2.0) {
            if (th.slack + kMargin < 0) ++doomed;
            if (t.visible) burnInHand += th.burn;
        } else if (t.seenAt < 0 && th.slack < -3 && th.nearest <= 2.5f) {
            ++overdue;
        }
    }
    const float lightLeft =
        lamp.DischargingeSpeed > 0 ? std::max(0.0f, lamp.Capacity) / lamp.DischargingeSpeed : 99;
    if (burnInHand > 0 && lightLeft < 0.5f * burnInHand && !lamp.IsBroken &&
        use("PowerAccumulator", CharacterManager::AccumulatorCount))
        return true;
    if (doomed >= 2 && use("PowerKillAll", CharacterManager::KillAllCount)) return true;
    if (doomed >= 1) {
        if (use("PowerParalyzer", CharacterManager::ParalyzerCount, 4.5)) return true;
        if (use("PowerKillAll", CharacterManager::KillAllCount)) return true;
    }
    if (overdue >= 2 && use("PowerBacklight", CharacterManager::BacklightCount)) return true;
    return false;
}

}  // namespace nb
