// The sound gestures of kit.h.
#include "frontend/audio/kit.h"

#include <algorithm>
#include <cmath>

namespace nb::fe::kit {

using synth::Decay;
using synth::kTwoPi;
using synth::Noise;
using synth::Osc;
using synth::Svf;

namespace {

// Rounds down to a whole frame and treats a negative start as 0, so a gesture placed before the
// buffer begins at its first frame.
std::size_t FrameAt(const Buffer& b, double seconds) {
    return static_cast<std::size_t>(std::max(0.0, seconds) * b.rate);
}

// Frames from `start` for `length` seconds, clipped to the buffer.
std::size_t Frames(const Buffer& b, double start, double length) {
    const std::size_t first = FrameAt(b, start);
    // Without this check the unsigned subtraction below would wrap to a huge count for a start
    // past the end. In a buffer of 44100 frames at 44100 Hz, a start of 0.75 s leaves 11025
    // frames, so a length of 0.5 s (22050) is cut to 11025.
    if (first >= b.frames()) return 0;
    return std::min(b.frames() - first, static_cast<std::size_t>(std::max(0.0, length) * b.rate));
}

// Called once per output sample with the pitch of that moment, which is how callers glide a tone:
// the oscillator is kept between calls and only hz changes.
float Sample(Osc& osc, Wave wave, double hz, int rate) {
    switch (wave) {
        case Wave::Sine:
            return osc.Sine(hz, rate);
        case Wave::Triangle:
            return osc.Triangle(hz, rate);
        case Wave::Saw:
            return osc.Saw(hz, rate);
        case Wave::Square:
            return osc.Pulse(hz, rate, 0.5);
    }
    return 0;
}

}  // namespace

// Points must be in ascending time. With (0, 100) and (1, 200), t = 0.25 gives 125. Two points at
// the same time make a step: the earlier value holds at that instant, the later one just after it.
double Curve(double t, std::initializer_list<std::pair<double, double>> points) {
    const auto* first = points.begin();
    if (points.size() == 0) return 0;
    if (t <= first->first) return first->second;
    for (const auto* p = first; p + 1 != points.end(); ++p) {
        const auto& [t0, v0] = *p;
        const auto& [t1, v1] = *(p + 1);
        if (t <= t1) return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
    return (points.end() - 1)->second;
}

void Tone(Buffer& b, double start, double length, double hz0, double hz1, double tau, float gain, Wave wave,
          float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    Osc osc;
    const double ratio = hz1 / hz0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        // Equal steps in time are equal pitch ratios, so halfway from 390 to 360 Hz is about
        // 374.7, not 375. Both ends must be above zero for the ratio and its power to make sense.
        const double hz = hz0 * std::pow(ratio, t / length);
        const float attack = static_cast<float>(std::min(1.0, t / 0.002));
        // The last 4 ms ramp to zero so that a tone still ringing at its end does not click. The
        // ramp is measured from length, so a tone cut off by the end of the buffer does not reach
        // it.
        const float release = static_cast<float>(std::min(1.0, (length - t) / 0.004));
        b.AddPanned(at + i, gain * attack * release * Decay(t, tau) * Sample(osc, wave, hz, b.rate), pan);
    }
}

// There is no attack ramp: the burst starts at full level, which gives drums and clicks their
// edge. The generator is made anew from seed on each call, so the same arguments give the same
// burst.
void NoiseBurst(Buffer& b, double start, double length, double hz, double q, double tau, float gain,
                uint32_t seed, float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    Noise noise(seed);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        const float release = static_cast<float>(std::min(1.0, (length - t) / 0.003));
        const float x = filter.Band(noise.White(), hz, q, b.rate);
        b.AddPanned(at + i, gain * release * Decay(t, tau) * x, pan);
    }
}

void NoiseSweep(Buffer& b, double start, double length, double hz0, double hz1, double q, float gain,
                uint32_t seed, float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    Noise noise(seed);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        // Progress is counted over the frames really written, not over length. A sweep clipped to
        // half its frames therefore runs twice as fast, yet still reaches the end of its swell.
        const double u = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(1, n));
        const double hz = hz0 * std::pow(hz1 / hz0, u);
        const float x = filter.Band(noise.White(), hz, q, b.rate);
        b.AddPanned(at + i, gain * synth::Bump(u, 0, 1) * x, pan);
    }
}

void Bell(Buffer& b, double start, double note, double length, float gain, double ratio, double index,
          float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    const double hz = synth::NoteHz(note);
    double carrier = 0, modulator = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        // The modulation depth falls by a factor of e every 0.15 s whatever the note's length: an
        // index of 2.5 is about 0.92 after 0.15 s. The overtones fade first and leave nearly a
        // plain sine.
        const double mod = index * std::exp(-t / 0.15) * std::sin(kTwoPi * modulator);
        const double v = std::sin(kTwoPi * carrier + mod);
        carrier += hz / b.rate;
        modulator += hz * ratio / b.rate;
        // Phases are counted in cycles, so dropping the whole part changes nothing audible and
        // keeps precision in long notes.
        carrier -= std::floor(carrier);
        modulator -= std::floor(modulator);
        const float attack = static_cast<float>(std::min(1.0, t / 0.003));
        const float release = static_cast<float>(std::min(1.0, (length - t) / 0.02));
        // A time constant of length / 3.5 leaves about 3 percent of the level at the end, which
        // the 20 ms release then takes to zero.
        b.AddPanned(at + i, gain * attack * release * Decay(t, length / 3.5) * static_cast<float>(v), pan);
    }
}

void Pluck(Buffer& b, double start, double note, double length, float gain, double brightness, uint32_t seed,
           float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    const double hz = synth::NoteHz(note);
    // The delay line holds one cycle in whole samples: 440 Hz at 44100 Hz gives 100.2, cut to 100.
    // The rounding error grows with pitch, and the floor of 2 keeps a neighbour to average with.
    const auto period = std::max<std::size_t>(2, static_cast<std::size_t>(b.rate / hz));
    std::vector<float> line(period);
    Noise noise(seed);
    synth::OnePole shape;
    // The starting noise is the pluck itself. Its cutoff rises with brightness, 5300 Hz at 0.5, so
    // a dull string starts with fewer highs as well as losing them sooner.
    for (float& s : line) s = shape.LowPass(noise.White(), 800 + 9000 * brightness, b.rate);
    std::size_t pos = 0;
    // Averaging two neighbours is the string's low-pass; `damping` is how long it rings.
    const float damping = static_cast<float>(std::clamp(0.985 + 0.0135 * brightness, 0.9, 0.9995));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        const std::size_t next = (pos + 1) % period;
        const float out = line[pos];
        // The old value was read into out first, so the first lap plays the shaped noise unchanged
        // and each later lap is smoother and quieter.
        line[pos] = 0.5f * (line[pos] + line[next]) * damping;
        pos = next;
        const float release = static_cast<float>(std::min(1.0, (length - t) / 0.03));
        b.AddPanned(at + i, gain * release * out, pan);
    }
}

// Layers a 12 ms wide-band snap, a narrow ring at hz and a sine thump near half of it. The offset
// seed keeps the two noise layers from sharing one sequence.
void Click(Buffer& b, double start, double hz, float gain, uint32_t seed, float pan) {
    NoiseBurst(b, start, 0.012, 6000, 0.7, 0.0012, gain * 1.4f, seed, pan);
    NoiseBurst(b, start, 0.03, hz, 8, 0.005, gain * 2.5f, seed + 7, pan);
    Tone(b, start, 0.02, hz * 0.5, hz * 0.45, 0.004, gain * 0.4f, Wave::Sine, pan);
}

void Kick(Buffer& b, double start, float gain, double hz, float pan) {
    const std::size_t n = Frames(b, start, 0.45), at = FrameAt(b, start);
    Osc osc;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        // The pitch starts at 3.2 times hz and settles towards it: with 55 Hz it is 176 at the
        // start and about 99.5 after 30 ms.
        const double f = hz + hz * 2.2 * std::exp(-t / 0.03);
        const float attack = static_cast<float>(std::min(1.0, t / 0.001));
        b.AddPanned(at + i, gain * attack * Decay(t, 0.12) * osc.Sine(f, b.rate), pan);
    }
    // The seed comes from the start time in milliseconds, so kicks at different times get
    // different snaps while a repeated render stays identical: 1.5 s gives 1503.
    NoiseBurst(b, start, 0.02, 2500, 0.8, 0.004, gain * 0.25f, static_cast<uint32_t>(start * 1000) + 3, pan);
}

// The triangle body decays twice as fast as the noise, so the tail is noise alone.
void Snare(Buffer& b, double start, float gain, uint32_t seed, float pan) {
    NoiseBurst(b, start, 0.25, 1800, 0.6, 0.06, gain, seed, pan);
    Tone(b, start, 0.12, 210, 180, 0.03, gain * 0.5f, Wave::Triangle, pan);
}

void Hat(Buffer& b, double start, float gain, uint32_t seed, double length, float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    Noise noise(seed);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        const float x = filter.High(noise.White(), 7000, 0.8, b.rate);
        // The decay scales with length, leaving about 5 percent at the end; a longer hat rings
        // longer instead of being cut off loud.
        b.AddPanned(at + i, gain * Decay(t, length / 3) * x, pan);
    }
}

void Pad(Buffer& b, double start, double length, const std::vector<double>& notes, float gain, double cutoff,
         float pan, double detune) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    // Three detuned saws per note, spread across the stereo field when there is one.
    std::vector<Osc> oscs;
    std::vector<double> hz;
    std::vector<float> pans;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        for (int d = -1; d <= 1; ++d) {
            oscs.emplace_back(0.31 * static_cast<double>(k * 3 + static_cast<std::size_t>(d + 1)));
            // The detune is in semitones, so it is the same musical distance at any pitch: 0.12
            // around 440 Hz gives about 437 and 443 Hz.
            hz.push_back(synth::NoteHz(notes[k] + detune * d));
            // Pushed in the order left, centre, right for each note, so index modulo 3 names the
            // lane. The loops below rely on that order. A pan of 0.7 gives 0.25, 0.7 and 1.0 after
            // the clamp.
            pans.push_back(std::clamp(pan + 0.45f * static_cast<float>(d), -1.0f, 1.0f));
        }
    }
    Svf filters[3];
    const float level = gain / static_cast<float>(std::max<std::size_t>(1, notes.size()));
    // At most a third of the length, so the rise and the fall cannot overlap: 1.2 s swells for 0.4
    // s, and 1.8 s or more for 0.6 s.
    const double swell = std::min(0.6, length / 3);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        const double env = std::min({1.0, t / swell, std::max(0.0, (length - t) / swell)});
        float lanes[3] = {0, 0, 0};
        for (std::size_t k = 0; k < oscs.size(); ++k) lanes[k % 3] += oscs[k].Saw(hz[k], b.rate);
        // The cutoff drifts between 0.6 and 1.0 of its setting. Using start + t ties the drift to
        // buffer time, so one pad following another carries on the same movement rather than
        // restarting it.
        const double c = cutoff * (0.8 + 0.2 * std::sin(kTwoPi * 0.15 * (start + t)));
        for (int l = 0; l < 3; ++l) {
            // Filtering the summed lane needs three filters however many notes there are, and each
            // keeps its own state from sample to sample.
            const float y = filters[l].Low(lanes[l], c, 0.9, b.rate);
            b.AddPanned(at + i, level * static_cast<float>(env) * y * 0.5f,
                        pans[static_cast<std::size_t>(l)]);
        }
    }
}

// The throat's five functions are called for each frame, so all must be set; an empty
// std::function throws. There is no built-in fade either: loudness has to start and end near zero
// to avoid clicks.
void Voice(Buffer& b, double start, double length, const Throat& throat, float gain, float pan) {
    const std::size_t n = Frames(b, start, length), at = FrameAt(b, start);
    Osc glottis, fryOsc;
    Noise noise(throat.seed);
    Svf formants[3], breathFilter;
    synth::OnePole jitter;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / b.rate;
        const double u = t / length;
        // Jitter keeps the pitch from sounding like a machine's.
        const double wobble = 1.0 + 0.04 * jitter.LowPass(noise.White(), 12, b.rate) * 8;
        // The curves take time as a fraction of length, so one throat can be spoken at different
        // speeds.
        const double hz = throat.pitch(u) * wobble;
        float source = 0.7f * glottis.Saw(hz, b.rate);
        // Vocal fry: the voice breaks into irregular pulses at a low rate.
        const float fry =
            1.0f - throat.fry * (0.5f + 0.5f * fryOsc.Pulse(28 + 10 * noise.White(), b.rate, 0.35));
        source *= fry;
        // Breath is added after the fry has chopped the buzz, so the air keeps flowing between the
        // pulses. Jitter, fry and breath draw in turn from one generator, so adding or reordering
        // a draw changes all three.
        const float breath = breathFilter.Band(noise.White(), 1800, 0.7, b.rate) * throat.breath * 2.0f;
        const float x = source + breath;
        // The formants run side by side on the same input, and the higher ones are narrower and
        // quieter. Their centres are read anew for each sample, which lets a vowel glide.
        const float y = formants[0].Band(x, throat.f1(u), 6, b.rate) +
                        0.7f * formants[1].Band(x, throat.f2(u), 7, b.rate) +
                        0.35f * formants[2].Band(x, throat.f3(u), 8, b.rate);
        b.AddPanned(at + i, gain * throat.loudness(u) * y, pan);
    }
}

}  // namespace nb::fe::kit
