// The HUD's battery bar as the player reads it at a glance: its colour for a charged, a low and a broken
// lamp, the low bar's pulse, and one warning sound each time the charge falls under the low mark.
#pragma once

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class Image;
class Lamp;

class BatteryBar : public Component {
public:
    // --- editor-set
    Ref<Image> Charge;  // the fill the lamp's battery step sizes
    Ref<Image> Frame;   // optional: tinted with the fill while the bar warns
    Color ChargedColor{0.95f, 0.85f, 0.25f, 1};
    Color LowColor{0.95f, 0.2f, 0.15f, 1};
    Color BrokenColor{0.42f, 0.42f, 0.46f, 1};
    Color FrameColor{0.2f, 0.2f, 0.22f, 0.9f};
    float LowShare = 0.2f;     // of the full charge: under it the bar is low
    float RearmShare = 0.25f;  // the warning sounds again only once the charge has climbed back to this
    float PulseSeconds = 0.7f;
    float PulseScale = 0.06f;  // how much larger the bar grows at the top of a pulse

    // --- state
    Ref<Lamp> lamp;       // looked up on first frame
    bool Low = false;     // showing the low look
    bool Armed = true;    // the next fall under LowShare sounds the warning
    float PulseTime = 0;  // game seconds into the current low spell

    // How far through its pulse the low bar is: 0 at rest, 1 at its largest and brightest.
    float PulsePhase() const;
    static void Fields(FieldTable<BatteryBar>& f);

protected:
    void Start() override;
    // After the HUD's battery step, so the look follows this frame's charge.
    void LateUpdate() override;

private:
    SetupErrors errors_;
};

}  // namespace nb
