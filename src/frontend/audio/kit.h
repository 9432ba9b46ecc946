// Small sound gestures the recipes are assembled from (private to src/frontend/audio): tones with a glide,
// filtered noise bursts, bells, plucked strings, drums and a formant voice. Each adds into a buffer at a
// start time; on a stereo buffer at a pan in [-1, 1]. Times and lengths are seconds.
#pragma once

#include <cstdint>
#include <functional>

#include "frontend/audio/synth.h"

namespace nb::fe::kit {

using synth::Buffer;

enum class Wave { Sine, Triangle, Saw, Square };

// A tone gliding exponentially from hz0 to hz1 over its length, with a short attack and an exponential decay
// of time constant tau.
void Tone(Buffer& b, double start, double length, double hz0, double hz1, double tau, float gain,
          Wave wave = Wave::Sine, float pan = 0);

// A burst of noise through a band-pass at hz (resonance q), decaying with tau.
void NoiseBurst(Buffer& b, double start, double length, double hz, double q, double tau, float gain,
                uint32_t seed, float pan = 0);

// A band-passed noise whose centre sweeps from hz0 to hz1 under a raised-cosine swell.
void NoiseSweep(Buffer& b, double start, double length, double hz0, double hz1, double q, float gain,
                uint32_t seed, float pan = 0);

// A struck bell or chime: frequency modulation at `ratio` with a decaying index, so it starts bright and
// rings pure. `note` is a midi note.
void Bell(Buffer& b, double start, double note, double length, float gain, double ratio = 3.5,
          double index = 2.5, float pan = 0);

// A plucked string (Karplus-Strong); brightness in (0, 1].
void Pluck(Buffer& b, double start, double note, double length, float gain, double brightness, uint32_t seed,
           float pan = 0);

// A mechanical click: a sharp transient with a short resonant ring at `hz`.
void Click(Buffer& b, double start, double hz, float gain, uint32_t seed, float pan = 0);

// Drums: a kick with a falling pitch, a noise snare, a closed hat.
void Kick(Buffer& b, double start, float gain, double hz = 55, float pan = 0);
void Snare(Buffer& b, double start, float gain, uint32_t seed, float pan = 0);
void Hat(Buffer& b, double start, float gain, uint32_t seed, double length = 0.05, float pan = 0);

// A detuned-saw pad chord through a low-pass, swelling in and out over its length.
void Pad(Buffer& b, double start, double length, const std::vector<double>& notes, float gain, double cutoff,
         float pan = 0, double detune = 0.12);

// A throat: a buzzing glottal source (pitch in Hz over normalised time 0..1) through three formants (Hz
// over time), with vocal fry (0..1, the rattle of a dead throat) and breath noise (0..1).
struct Throat {
    std::function<double(double)> pitch;
    std::function<double(double)> f1, f2, f3;
    std::function<float(double)> loudness;
    float fry = 0.3f;
    float breath = 0.2f;
    uint32_t seed = 1;
};
void Voice(Buffer& b, double start, double length, const Throat& throat, float gain, float pan = 0);

// Piecewise-linear curve through (time, value) points, flat beyond the ends.
double Curve(double t, std::initializer_list<std::pair<double, double>> points);

}  // namespace nb::fe::kit
