// The battery bar's looks and its low-battery warning.
#include "player/battery_bar.h"

#include <cmath>

#include "platform/audio.h"
#include "platform/ui.h"
#include "player/lamp.h"

namespace nb {

namespace {

// Blends each channel linearly, alpha included. t is not clamped, so callers keep it within 0 to
// 1.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void BatteryBar::Fields(FieldTable<BatteryBar>& f) {
    f.Add("Charge", &BatteryBar::Charge)
        .Add("Frame", &BatteryBar::Frame)
        .Add("ChargedColor", &BatteryBar::ChargedColor)
        .Add("LowColor", &BatteryBar::LowColor)
        .Add("BrokenColor", &BatteryBar::BrokenColor)
        .Add("FrameColor", &BatteryBar::FrameColor)
        .Add("LowShare", &BatteryBar::LowShare)
        .Add("RearmShare", &BatteryBar::RearmShare)
        .Add("PulseSeconds", &BatteryBar::PulseSeconds)
        .Add("PulseScale", &BatteryBar::PulseScale)
        .Add("lamp", &BatteryBar::lamp);
}

void BatteryBar::Start() {
    if (!lamp) lamp = engine().FindObjectOfType<Lamp>();
}

// Follows a raised cosine: with PulseSeconds at 0.7 it gives 0 at 0 s, 1 at 0.35 s and 0 again at
// 0.7 s. A PulseSeconds of zero or less gives a steady low look instead of a division by zero.
float BatteryBar::PulsePhase() const {
    if (!Low || PulseSeconds <= 0) return 0;
    // Starts at rest and swells at once, so the first moment of the warning is already moving.
    return 0.5f - 0.5f * std::cos(6.2831853f * PulseTime / PulseSeconds);
}

void BatteryBar::LateUpdate() {
    Lamp* l = errors_.Need(*this, lamp, "Lamp in the scene");
    if (!l) return;
    // A lamp with no capacity counts as full, which avoids dividing by zero and keeps the warning
    // quiet.
    const float share = l->MaxCapacity > 0 ? l->Capacity / l->MaxCapacity : 1.0f;
    // A broken lamp neither drains nor charges: its bar goes grey and still, whatever the charge.
    Low = !l->IsBroken && share < LowShare;
    // The gap between the two marks stops repeats: with the defaults, 0.19 sounds, 0.22 and back
    // to 0.19 stays silent, and 0.25 rearms.
    if (share >= RearmShare) Armed = true;
    if (Low && Armed) {
        Armed = false;
        PulseTime = 0;
        engine().Service<AudioManager>().FireCustomEvent("BatteryLow", transform().position());
    }
    // Advanced before PulsePhase reads it; clearing it outside a low spell makes the next one
    // start from rest, even without the sound.
    if (Low)
        PulseTime += engine().time().deltaTime();
    else
        PulseTime = 0;

    const float phase = PulsePhase();
    const Color fill = l->IsBroken ? BrokenColor
                       : Low       ? Mix(LowColor, Color{1, 0.55f, 0.45f, 1}, phase)
                                   : ChargedColor;
    if (Image* charge = errors_.Need(*this, Charge, "Charge")) charge->color = fill;
    if (Image* frame = Frame.get())
        frame->color = Low ? Mix(FrameColor, LowColor, 0.5f + 0.5f * phase) : FrameColor;
    // Runs from 1 to 1.06 by default and replaces any other local scale on this object every
    // frame.
    const float s = 1 + PulseScale * phase;
    transform().SetLocalScale({s, s, 1});
}

}  // namespace nb
