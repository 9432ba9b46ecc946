// Recipes of the interface: button, purchases, refusal, and the jingles that close a wave or a level.
#include <cmath>
#include <vector>

#include "frontend/audio/kit.h"
#include "frontend/audio/recipes.h"

namespace nb::fe::recipes {

using kit::Wave;

Buffer UiClick(int rate) {
    // A soft, short tick with a little pitch, so it reads as a button and not as the flashlight.
    Buffer b(rate, 1, 0.08);
    kit::NoiseBurst(b, 0.0, 0.01, 5000, 0.8, 0.0015, 0.6f, 1);
    kit::Tone(b, 0.0, 0.07, 1750, 1600, 0.014, 0.8f, Wave::Sine);
    kit::Tone(b, 0.0, 0.05, 880, 860, 0.01, 0.3f, Wave::Triangle);
    b.Normalize(0.75f);
    b.Declick(0.001);
    return b;
}

Buffer PointsPop(int rate) {
    // A kill's points land in the counter: a round bubble pop rising in pitch, then a small bright ding. It
    // comes with every kill, so it stays short and soft.
    Buffer b(rate, 1, 0.32);
    kit::Tone(b, 0.0, 0.06, 520, 1250, 0.025, 0.8f, Wave::Sine);
    kit::Bell(b, 0.035, 93, 0.28, 0.35f, 2.0, 1.2);
    b.RemoveDc();
    b.Normalize(0.6f);
    b.Declick(0.001);
    return b;
}

Buffer UiBuyUpgrade(int rate) {
    // Three chimes climbing a major triad, then a sparkle: something got better.
    Buffer b(rate, 1, 0.9);
    const double notes[] = {76, 81, 85, 88};
    for (int k = 0; k < 4; ++k) kit::Bell(b, 0.07 * k, notes[k], 0.6, k == 3 ? 0.7f : 0.5f, 2.0, 1.5);
    kit::NoiseSweep(b, 0.2, 0.4, 6000, 11000, 1.0, 0.12f, 3);
    synth::AddReverb(b, 0.8, 0.7, 0.3, 0.2f);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer UiBuyPowerup(int rate) {
    // A coin: two quick square notes a fourth apart.
    Buffer b(rate, 1, 0.5);
    kit::Tone(b, 0.0, 0.08, synth::NoteHz(83), synth::NoteHz(83), 0.2, 0.5f, Wave::Square);
    kit::Tone(b, 0.075, 0.4, synth::NoteHz(88), synth::NoteHz(88), 0.12, 0.5f, Wave::Square);
    synth::OnePole soften;
    for (float& s : b.samples) s = soften.LowPass(s, 6000, rate);
    b.Normalize(0.75f);
    b.Declick();
    return b;
}

Buffer UiDenied(int rate) {
    // Refused: two short, low, muted notes, the second lower. It answers a tap like the click does, so it
    // sits at the click's loudness: a "no", not an alarm.
    Buffer b(rate, 1, 0.4);
    kit::Tone(b, 0.0, 0.13, 155, 150, 0.09, 0.6f, Wave::Triangle);
    kit::Tone(b, 0.0, 0.13, 310, 300, 0.05, 0.15f, Wave::Square);
    kit::Tone(b, 0.17, 0.17, 116, 110, 0.11, 0.6f, Wave::Triangle);
    kit::Tone(b, 0.17, 0.17, 232, 220, 0.06, 0.15f, Wave::Square);
    synth::OnePole soften;
    for (float& s : b.samples) s = soften.LowPass(s, 1100, rate);
    b.Normalize(0.5f);
    b.Declick();
    return b;
}

Buffer JingleWaveComplete(int rate) {
    // A brief lift out of the dark: a rising A-major arpeggio of plucks over a swelling chord.
    Buffer b(rate, 1, 1.8);
    const double arp[] = {64, 69, 73, 76, 81};
    for (int k = 0; k < 5; ++k)
        kit::Pluck(b, 0.09 * k, arp[k], 1.4 - 0.09 * k, k == 4 ? 0.9f : 0.7f, 0.7, 10u + k);
    kit::Pad(b, 0.05, 1.6, {57, 61, 64, 69}, 0.5f, 2200);
    kit::Bell(b, 0.36, 93, 1.2, 0.2f, 2.0, 1.0);
    synth::AddReverb(b, 1.0, 0.8, 0.35, 0.3f);
    b.RemoveDc();  // plucked strings settle off centre
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer JingleLevelComplete(int rate) {
    // The level is won: a short brass-like cadence (A minor → F → G → A major) with a melody on top.
    Buffer b(rate, 1, 3.4);
    struct Step {
        double at, length;
        std::vector<double> chord;
        double melody;
    };
    const Step steps[] = {{0.0, 0.5, {57, 60, 64}, 76},
                          {0.45, 0.5, {53, 57, 60}, 77},
                          {0.9, 0.5, {55, 59, 62}, 79},
                          {1.35, 1.9, {57, 61, 64, 69}, 81}};
    for (const Step& s : steps) {
        kit::Pad(b, s.at, s.length + 0.1, s.chord, 0.9f, 1600 + 700 * s.at, 0, 0.08);
        kit::Tone(b, s.at, s.length, synth::NoteHz(s.melody), synth::NoteHz(s.melody), 0.6, 0.3f,
                  Wave::Triangle);
        kit::Pluck(b, s.at, s.melody - 12, s.length, 0.4f, 0.6, static_cast<uint32_t>(s.melody));
    }
    kit::Kick(b, 1.35, 0.6f, 50);
    kit::Bell(b, 1.35, 93, 1.8, 0.25f, 2.0, 1.2);
    synth::AddReverb(b, 1.3, 0.84, 0.35, 0.35f);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

Buffer JingleLevelFail(int rate) {
    // The level is lost: a slow chromatic descent over a low drone, the last note left to waver and die.
    Buffer b(rate, 1, 3.6);
    const double notes[] = {64, 63, 62, 61};
    for (int k = 0; k < 4; ++k) {
        const double at = 0.42 * k;
        const double length = k == 3 ? 2.6 : 0.5;
        const double hz = synth::NoteHz(notes[k]);
        kit::Tone(b, at, length, hz, k == 3 ? hz * 0.97 : hz, k == 3 ? 1.0 : 0.5, 0.45f, Wave::Triangle);
        kit::Pad(b, at, length, {notes[k] - 12}, 0.35f, 900);
    }
    kit::Pad(b, 0.0, 3.5, {33, 40}, 0.7f, 380);
    kit::Tone(b, 0.0, 3.5, 55, 52, 1.5, 0.35f, Wave::Sine);
    kit::Bell(b, 1.26, 49, 2.3, 0.3f, 1.4, 2.0);
    synth::AddReverb(b, 1.4, 0.85, 0.5, 0.35f);
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

}  // namespace nb::fe::recipes
