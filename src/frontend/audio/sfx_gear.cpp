// Recipes of the survivor's gear: the flashlight's switch, its battery and its death, the abilities and the
// four power-ups.
#include <algorithm>
#include <cmath>

#include "frontend/audio/kit.h"
#include "frontend/audio/recipes.h"

namespace nb::fe::recipes {

using kit::Wave;

namespace {

// Takes the edge off a click: two one-pole low-passes in a row.
void Soften(Buffer& b, double hz) {
    synth::OnePole a, c;
    for (float& s : b.samples) s = c.LowPass(a.LowPass(s, hz, b.rate), hz, b.rate);
}

}  // namespace

Buffer FlashlightClickOn(int rate) {
    // A thumb switch: press and latch, followed by the faint hum of the bulb. A player flicks it dozens of
    // times a minute, so it stays soft and rounded: a tick under the mix, not a snap over it.
    Buffer b(rate, 1, 0.2);
    kit::Click(b, 0.0, 1700, 0.7f, 1);
    kit::Click(b, 0.014, 2200, 1.0f, 2);
    kit::Tone(b, 0.02, 0.17, 120, 120, 0.08, 0.05f, Wave::Saw);
    Soften(b, 3200);
    b.Normalize(0.45f);
    b.Declick(0.001);
    return b;
}

Buffer FlashlightClickOff(int rate) {
    // The same switch released: one duller click, lower, and no hum.
    Buffer b(rate, 1, 0.12);
    kit::Click(b, 0.0, 1300, 1.0f, 3);
    kit::Click(b, 0.01, 1000, 0.45f, 4);
    Soften(b, 2600);
    b.Normalize(0.4f);
    b.Declick(0.001);
    return b;
}

Buffer BatterySwap(int rate) {
    // The spare slides in, clacks home twice, and the lamp answers with a rising charge blip.
    Buffer b(rate, 1, 0.7);
    kit::NoiseSweep(b, 0.0, 0.18, 700, 1800, 2.0, 0.6f, 9);
    kit::Click(b, 0.19, 1300, 1.0f, 10);
    kit::Click(b, 0.27, 1700, 0.8f, 11);
    kit::Tone(b, 0.36, 0.16, 600, 1250, 0.2, 0.4f, Wave::Square);
    kit::Tone(b, 0.52, 0.16, 1250, 1250, 0.06, 0.3f, Wave::Sine);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer FlashlightDie(int rate) {
    // The bulb sputters: irregular bursts of electric buzz, each lower and weaker, then a dead click.
    Buffer b(rate, 1, 0.8);
    const double starts[] = {0.0, 0.09, 0.16, 0.27, 0.36, 0.48};
    for (int k = 0; k < 6; ++k) {
        const double hz = 140 - 14 * k;
        const float gain = 0.7f * std::pow(0.82f, static_cast<float>(k));
        kit::Tone(b, starts[k], 0.05 + 0.01 * (k % 3), hz, hz * 0.9, 0.05, gain, Wave::Saw);
        kit::NoiseBurst(b, starts[k], 0.05, 3000, 0.8, 0.02, gain * 0.6f, 20u + k);
    }
    kit::Click(b, 0.62, 900, 0.7f, 30);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer BatteryLow(int rate) {
    // The battery's warning: two soft beeps falling a fourth, the second longer, with a faint flicker of the
    // bulb under them. It says "running out" once, beside the fight, so it stays a murmur under the button's
    // click rather than an alarm.
    Buffer b(rate, 1, 0.62);
    // Each beep dies away inside its length, so neither ends on a click.
    kit::Tone(b, 0.0, 0.16, synth::NoteHz(88), synth::NoteHz(88), 0.045, 0.55f, Wave::Triangle);
    kit::Tone(b, 0.0, 0.16, synth::NoteHz(100), synth::NoteHz(100), 0.03, 0.08f, Wave::Sine);
    kit::Tone(b, 0.19, 0.42, synth::NoteHz(83), synth::NoteHz(82), 0.1, 0.55f, Wave::Triangle);
    kit::Tone(b, 0.19, 0.42, synth::NoteHz(95), synth::NoteHz(94), 0.06, 0.08f, Wave::Sine);
    for (int k = 0; k < 3; ++k) kit::NoiseBurst(b, 0.22 + 0.09 * k, 0.03, 2600, 0.9, 0.01, 0.05f, 25u + k);
    synth::OnePole soften;
    for (float& s : b.samples) s = soften.LowPass(s, 5000, rate);
    b.Normalize(0.5f);
    b.Declick();
    return b;
}

Buffer RadarPing(int rate) {
    // A sonar pulse: a pure, slightly falling ping and its echo off the dark.
    Buffer b(rate, 1, 1.4);
    kit::Tone(b, 0.0, 0.9, 1480, 1400, 0.22, 0.9f);
    kit::Tone(b, 0.0, 0.9, 2960, 2800, 0.08, 0.15f);
    kit::Tone(b, 0.38, 0.8, 1480, 1400, 0.2, 0.3f);
    synth::AddReverb(b, 1.2, 0.8, 0.3, 0.35f);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer HeadshotCrack(int rate) {
    // A hard crack, a hollow pop, and a small bright ding that says "well aimed".
    Buffer b(rate, 1, 0.7);
    kit::NoiseBurst(b, 0.0, 0.03, 4500, 0.6, 0.004, 1.2f, 41);
    kit::Tone(b, 0.0, 0.09, 900, 180, 0.025, 0.9f, Wave::Triangle);
    kit::Bell(b, 0.06, 96, 0.6, 0.35f, 2.0, 1.2);
    b.Normalize(0.9f);
    b.Declick(0.001);
    return b;
}

Buffer SecondChanceBurst(int rate) {
    // Breath drawn in (a rising whoosh), then a shock wave: a deep boom under a bright, shimmering chord.
    Buffer b(rate, 1, 1.6);
    kit::NoiseSweep(b, 0.0, 0.5, 250, 4500, 1.8, 0.8f, 51);
    kit::Tone(b, 0.45, 1.0, 110, 38, 0.25, 1.0f);
    kit::NoiseBurst(b, 0.45, 0.6, 600, 0.6, 0.12, 0.7f, 52);
    for (double note : {81.0, 88.0, 93.0}) kit::Bell(b, 0.46, note, 1.1, 0.25f, 1.0, 0.8);
    synth::AddReverb(b, 1.3, 0.82, 0.4, 0.3f);
    b.Normalize(0.92f);
    b.Declick();
    return b;
}

Buffer PowerupKillAll(int rate) {
    // The blinding flash: a bright crack, then a long rolling blast that darkens as it fades.
    Buffer b(rate, 1, 2.0);
    kit::NoiseBurst(b, 0.0, 0.05, 5000, 0.5, 0.01, 1.0f, 61);
    synth::Noise noise(62);
    synth::Svf body;
    synth::Osc sub;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double cutoff = 200 + 4800 * std::exp(-t / 0.25);
        const float env = synth::Decay(t, 0.45) * static_cast<float>(std::min(1.0, t / 0.01));
        const float rumble = body.Low(noise.White(), cutoff, 0.8, rate);
        const float drop = sub.Sine(30 + 60 * std::exp(-t / 0.3), rate) * synth::Decay(t, 0.6);
        b.samples[i] += env * rumble * 1.2f + drop * 0.9f;
    }
    synth::AddReverb(b, 1.5, 0.85, 0.5, 0.35f);
    for (float& s : b.samples) s = synth::SoftClip(s * 1.3f);
    b.Normalize(0.95f);
    b.Declick();
    return b;
}

Buffer PowerupBacklight(int rate) {
    // Light floods in the moment it is tapped: a glassy ping, then a major-seventh chord swelling up with a
    // sparkle on top. The swell must not hold the sound back: the light is already on.
    Buffer b(rate, 1, 1.4);
    kit::Bell(b, 0.0, 96, 0.5, 0.35f, 2.0, 1.2);
    synth::Osc oscs[4];
    const double notes[] = {84, 88, 91, 95};
    synth::Noise noise(71);
    synth::Svf air;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float env = static_cast<float>(0.35 + 0.65 * std::min(1.0, t / 0.12)) *
                          synth::Decay(std::max(0.0, t - 0.12), 0.5);
        float chord = 0;
        for (int k = 0; k < 4; ++k)
            chord += oscs[k].Sine(synth::NoteHz(notes[k]), rate) *
                     static_cast<float>(0.7 + 0.3 * std::sin(t * (9 + 2 * k)));
        const float sparkle = air.High(noise.White(), 8000, 0.7, rate) * 0.25f;
        b.samples[i] += env * (chord * 0.25f + sparkle);
    }
    synth::AddReverb(b, 1.2, 0.8, 0.2, 0.3f);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer PowerupParalyzer(int rate) {
    // A stun gun: a buzzing arc that crackles and stutters, then snaps off.
    Buffer b(rate, 1, 1.0);
    synth::Noise noise(81);
    synth::Osc buzz, wobble;
    synth::Svf crackle;
    float gate = 1;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        if (i % static_cast<std::size_t>(rate / 60) == 0) gate = noise.White() > -0.5f ? 1.0f : 0.2f;
        const double hz = 70 + 25 * wobble.Sine(7, rate);
        const float arc = buzz.Pulse(hz, rate, 0.2) * 0.5f + crackle.High(noise.White(), 3500, 0.7, rate);
        const float env = static_cast<float>(std::min(1.0, t / 0.01) * std::min(1.0, (0.85 - t) / 0.02));
        b.samples[i] = t < 0.85 ? env * gate * synth::SoftClip(arc * 1.5f) : 0.0f;
    }
    kit::Click(b, 0.85, 2500, 0.6f, 82);
    b.RemoveDc();  // the narrow pulse of the arc sits off centre
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer PowerupAccumulator(int rate) {
    // A charge-up whine climbing ever faster, a latch click, and a full-charge ding.
    Buffer b(rate, 1, 1.1);
    synth::Osc whine, tremolo;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        if (t > 0.7) break;
        const double u = t / 0.7;
        const double hz = 200 * std::pow(8.0, u);
        const float trem = 0.6f + 0.4f * tremolo.Sine(6 + 30 * u, rate);
        b.samples[i] =
            0.4f * trem * static_cast<float>(std::min(1.0, (0.7 - t) / 0.01)) * whine.Saw(hz, rate) * 0.4f;
    }
    kit::Tone(b, 0.0, 0.7, 200, 1600, 10, 0.25f, Wave::Sine);
    kit::Click(b, 0.7, 2200, 0.8f, 91);
    kit::Bell(b, 0.74, 88, 0.36, 0.45f, 2.0, 1.0);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

}  // namespace nb::fe::recipes
