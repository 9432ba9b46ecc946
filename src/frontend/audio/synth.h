// The building blocks the game's sounds are synthesized from: oscillators, noise, envelopes, filters, a
// reverb and a sample buffer. Plain deterministic DSP (no SDL, no engine): the same call gives the same
// samples on every run, so the clips need no files.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace nb::fe::synth {

inline constexpr double kTwoPi = 6.283185307179586;

// Interleaved float samples in [-1, 1] at a sample rate; one or two channels.
struct Buffer {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;

    Buffer() = default;
    Buffer(int rate_, int channels_, double seconds);
    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0; }
    // Adds `v` to channel `c` of frame `i`; frames outside the buffer are ignored.
    void Add(std::size_t i, int c, float v) {
        if (i < frames()) samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] += v;
    }
    // Adds a mono value to every channel at an equal-power pan in [-1 (left), 1 (right)].
    void AddPanned(std::size_t i, float v, float pan);
    // The loudest absolute sample.
    float Peak() const;
    // Scales so the loudest sample reaches `peak` (nothing for a silent buffer).
    void Normalize(float peak);
    // Short fades at both ends, so a clip never starts or stops with a click.
    void Declick(double seconds = 0.004);
    // A gentle high-pass below `hz` on every channel: an asymmetric shape (a soft-clipped thump, a pulse
    // wave) leaves a constant offset that eats headroom and thumps when the clip starts and stops.
    void RemoveDc(double hz = 20);
};

// Midi note number → frequency in hertz (69 = A4 = 440 Hz).
inline double NoteHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// A small fast generator (xorshift32) for noise and seeded variation; the same seed, the same sequence.
class Noise {
public:
    explicit Noise(uint32_t seed = 1) : state_(seed ? seed : 0x9e3779b9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [-1, 1].
    float White() { return static_cast<float>(Next() >> 8) * (2.0f / 16777215.0f) - 1.0f; }
    // Uniform in [lo, hi].
    float Range(float lo, float hi) { return lo + (hi - lo) * (0.5f + 0.5f * White()); }
    // 0 .. n-1 (n > 0).
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t state_;
};

// A phase accumulator; each call advances by one sample at the given frequency.
class Osc {
public:
    explicit Osc(double phase = 0) : phase_(phase) {}
    float Sine(double hz, int rate) { return static_cast<float>(std::sin(kTwoPi * Step(hz, rate))); }
    float Triangle(double hz, int rate) {
        double p = Step(hz, rate);
        return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    }
    // Band-limited (polyBLEP) sawtooth and pulse: bright without the aliasing whistle of the naive ones.
    float Saw(double hz, int rate);
    float Pulse(double hz, int rate, double width = 0.5);
    double phase() const { return phase_; }

private:
    double Step(double hz, int rate) {
        double p = phase_;
        phase_ += hz / rate;
        phase_ -= std::floor(phase_);
        return p;
    }
    double phase_;
};

// Attack-decay-sustain-release amplitude at time t for a note held `hold` seconds (linear attack,
// exponential-shaped decay and release).
float Adsr(double t, double attack, double decay, float sustain, double release, double hold);

// exp(-t / tau) for t ≥ 0, 0 before.
inline float Decay(double t, double tau) {
    return t < 0 ? 0.0f : static_cast<float>(std::exp(-t / tau));
}

// A smooth 0 → 1 → 0 bump over [start, start + length] (raised cosine).
float Bump(double t, double start, double length);

// One-pole low-pass; cutoff in hertz.
class OnePole {
public:
    float LowPass(float x, double hz, int rate);
    float HighPass(float x, double hz, int rate) { return x - LowPass(x, hz, rate); }

private:
    float y_ = 0;
};

// State-variable filter: low, band and high outputs of one input; resonance q ≥ 0.5 (the band output peaks
// at about q times the input).
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out Process(float x, double hz, double q, int rate);
    float Low(float x, double hz, double q, int rate) { return Process(x, hz, q, rate).low; }
    float Band(float x, double hz, double q, int rate) { return Process(x, hz, q, rate).band; }
    float High(float x, double hz, double q, int rate) { return Process(x, hz, q, rate).high; }

private:
    double ic1_ = 0, ic2_ = 0;
};

// A Schroeder-Moorer reverb (parallel damped combs, then allpasses), one or two channels.
class Reverb {
public:
    // `size` scales the delay lengths (0.5 small room .. 1.5 hall); `damp` in [0, 1] darkens the tail.
    Reverb(int rate, double size, double feedback, double damp, int channels);
    // One input sample (mono send) → the wet output of channel c (call for each channel in turn).
    float Process(float in, int channel);

private:
    struct Line {
        std::vector<float> data;
        std::size_t pos = 0;
        float store = 0;
    };
    std::vector<Line> combs_[2], allpasses_[2];
    float feedback_, damp_;
};

// Applies a reverb send to a buffer in place: dry + wet × mix, the send taken from the mono sum.
void AddReverb(Buffer& buffer, double size, double feedback, double damp, float mix);

// Soft saturation: roughly linear for small x, never beyond ±1.
inline float SoftClip(float x) {
    return std::tanh(x);
}

}  // namespace nb::fe::synth
