// The autoplay bot: plays a level like a good player, through the same controls, with what a player has:
// what is on screen (lit, marked or radar-revealed enemies and what they are; the "+points" of a kill; the
// battery bar; prompts and buttons; its own lamp and turning speed) and what can be heard (a zombie rising
// out of the dark at the ring). Where an enemy is while unseen is never read: the bot remembers where each
// one rose, since zombies walk straight in, and reasons about how far it can have come since.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/random.h"
#include "platform/scene.h"

namespace nb {

class Engine;
class Enemie;
class FloatPoints;
class GameUI;
class Lamp;
class Player;
class SelectAbilityWindow;

class Autoplay {
public:
    explicit Autoplay(Engine& engine);

    // Looks and listens, then presses or releases controls for the coming frame.
    void BeforeFrame();

    // What the bot did, for tests and reports.
    int taps() const { return taps_; }
    int powerUpsUsed() const { return powerUps_; }
    int abilitiesTaken() const { return abilities_; }

private:
    enum class Turn { None, Left, Right };

    // What a player knows of one enemy: where it rose (its bearing never changes, it walks straight in),
    // when the beam last showed nothing there, and what it looked like when last seen.
    struct Track {
        float yaw = 0;         // bearing from the player, degrees (YawOf)
        float ring = 7;        // how far away it rose
        double heard = 0;      // game time it rose (or was first seen)
        double clearAt = -1;   // last time the beam showed nothing on its bearing: it was beyond reach
        double seenAt = -1;    // last time it was seen
        float seenDist = 0;    // and how far away
        float healthShare = 1; // its health bar then (1 while unburned)
        std::string kind;      // what it is, once seen
        bool visible = false;  // seen this frame
        Ref<Enemie> who;       // the figure on screen it was last seen as, followed while in sight
    };
    // One enemy on screen this frame.
    struct Sighting {
        float yaw, dist;
        std::string kind;
        float healthShare;
        Ref<Enemie> who;
        int track = -1;  // index into tracks_
    };
    // What a player knows of a kind of zombie from having met it before.
    struct Kind {
        float moveSpeed = 11;  // seconds from the ring to the player's side, while it walks
        float health = 150;
    };
    // How a track stands: how far it may have come, and how much time is left to deal with it.
    struct Threat {
        float nearest;  // the nearest it can be now
        float speed;    // units per second, at most
        float bite;     // seconds until it can bite, at the earliest
        float burn;     // seconds of beam it needs
        float deadline; // seconds until it must be burning, at the latest (bite - burn)
        float slack;    // seconds to spare once turned to it and burned, with a margin
    };

    // --- perception (autoplay_mind.cpp)
    void Listen(Player& player);
    void Look(Player& player, Lamp& lamp);
    void NoteKills(Player& player);
    void NoteEmptyLook(Lamp& lamp, float yaw);
    bool Could(const Track& t, float dist) const;
    // Forgets a track, keeping the focus and the sightings pointing at the right ones.
    void EraseTrack(int i);
    Threat Assess(const Track& t, float yaw, Lamp& lamp, Player& player) const;
    const Kind& KindOf(const std::string& name) const;
    float BeamHalfAngle(const Lamp& lamp) const;

    // --- decisions (autoplay_mind.cpp)
    void Play(Player& player, Lamp& lamp, GameUI& ui);
    bool UsePowerUps(Player& player, Lamp& lamp, float yaw);

    // --- hands (autoplay.cpp)
    bool Tap(const char* control);
    void Hold(Turn turn);
    void Steer(Player& player, float wantYaw);
    void SweepStep(Player& player);
    void SetLamp(Lamp& lamp, bool on);
    void HandlePrompt();
    void HandleAbilityWindow(Lamp* lamp, Player* player);
    float AbilityValue(int type, const Lamp* lamp, const Player* player) const;
    void Repair(Lamp& lamp);
    void ResetForNewPoint(Vector3 at);

    Engine& engine_;
    // hands
    Turn holding_ = Turn::None;
    Turn released_ = Turn::None;  // the turn last let go of, and when (unscaled seconds)
    double releasedAt_ = -100;
    Turn sweep_ = Turn::Right;
    float lastYaw_ = 0;
    int stillFrames_ = 0;
    float limitLeft_ = 0, limitRight_ = 0;  // where turning was found blocked at this point
    bool hasLimitLeft_ = false, hasLimitRight_ = false;
    int promptFrames_ = 0;
    int abilityFrames_ = 0;
    bool abilityPicked_ = false;
    int repairFrames_ = 0;
    double lastLampTap_ = -100;
    double litSince_ = -1;  // game time the lamp was last lit
    double quietUntil_ = -100;  // no power-up before this game time
    // mind
    Vector3 standing_{};
    bool standingKnown_ = false;
    std::size_t soundsSeen_ = 0;
    std::vector<Track> heardSoon_;  // sounds not yet reacted to (a player needs a moment)
    Random ears_;                   // how well a sound's bearing is placed; the bot's own, not the game's
    std::vector<Track> tracks_;
    std::vector<Sighting> sightings_;
    std::vector<Ref<FloatPoints>> killsSeen_;
    mutable std::map<std::string, Kind> kinds_;
    int focus_ = -1;           // index into tracks_ being dealt with
    std::string waveSeen_;     // the wave banner last read, to notice a new kill wave
    long framesPlayed_ = 0, framesLowBattery_ = 0;
    int taps_ = 0, powerUps_ = 0, abilities_ = 0;
};

}  // namespace nb
