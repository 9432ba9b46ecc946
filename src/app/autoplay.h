// The autoplay bot: plays a level like a decent player, through the same controls, with what a player has:
// what is on screen (lit, marked or radar-revealed enemies; the battery bar; prompts and buttons) and what
// can be heard (a zombie rising out of the dark at the ring, an enemy caught by the light).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/math.h"

namespace nb {

class Engine;
class Enemie;
class GameObject;

class Autoplay {
public:
    explicit Autoplay(Engine& engine) : engine_(engine) {}

    // Looks and listens, then presses or releases controls for the coming frame.
    void BeforeFrame();

    // What the bot did, for tests and reports.
    int taps() const { return taps_; }
    int powerUpsUsed() const { return powerUps_; }
    int abilitiesTaken() const { return abilities_; }

private:
    enum class Turn { None, Left, Right };
    // A direction an enemy is coming from: heard at its spawn, it keeps it, since enemies walk straight in.
    struct Lead {
        float yaw;     // degrees, as YawOf
        double heard;  // game time it was heard
    };

    void Listen();
    void Hold(Turn turn);
    bool Tap(const char* control);
    void HandleAbilityWindow();
    void Steer(float wantYaw, bool haveTarget);
    void SetLamp(bool on);
    void UsePowerUps(int close, float nearest, float charge, bool lit);
    void Forget(float yaw);

    Engine& engine_;
    Turn holding_ = Turn::None;
    Turn sweep_ = Turn::Right;
    float lastYaw_ = 0;
    int stillFrames_ = 0;
    int promptFrames_ = 0;
    int abilityFrames_ = 0;
    bool abilityPicked_ = false;
    int repairFrames_ = 0;
    double lastPowerUp_ = -100;
    double lastLampTap_ = -100;
    double facingSince_ = -1;  // since when the beam has pointed at the current lead
    std::size_t soundsSeen_ = 0;
    std::vector<Lead> leads_;
    int taps_ = 0, powerUps_ = 0, abilities_ = 0;
};

}  // namespace nb
