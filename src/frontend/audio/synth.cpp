// The synthesizer's building blocks: buffer helpers, band-limited oscillators, envelopes, filters, reverb.
#include "frontend/audio/synth.h"

#include <algorithm>
#include <array>

namespace nb::fe::synth {

// Rounds to the nearest frame and starts silent: 0.01 s at 44100 Hz is 441 frames, or 882 samples
// in stereo. A negative length gives an empty buffer.
Buffer::Buffer(int rate_, int channels_, double seconds) : rate(rate_), channels(channels_) {
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * rate_ + 0.5);
    samples.assign(frames * static_cast<std::size_t>(channels_), 0.0f);
}

void Buffer::AddPanned(std::size_t i, float v, float pan) {
    if (channels == 1) {
        Add(i, 0, v);
        return;
    }
    // Equal power: a centred sound is as loud as a hard-panned one.
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kTwoPi / 8;
    // The angle runs from 0 (left) to a quarter turn (right). The factor √2 makes a centred sound
    // reach both sides at v itself; a hard-panned one reaches its side at 1.41 v, so it needs more
    // headroom.
    Add(i, 0, v * static_cast<float>(std::cos(angle) * 1.41421356));
    Add(i, 1, v * static_cast<float>(std::sin(angle) * 1.41421356));
}

float Buffer::Peak() const {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

void Buffer::Normalize(float peak) {
    const float current = Peak();
    // Silence has no peak to scale from; dividing by it would fill the buffer with infinities or
    // NaNs.
    if (current <= 1e-9f) return;
    const float k = peak / current;
    for (float& s : samples) s *= k;
}

void Buffer::Declick(double seconds) {
    // Capped at half the clip so the two fades never overlap. The default 0.004 s at 44100 Hz is
    // 176 frames, and the very first and last frames become zero.
    const auto n = std::min(frames() / 2, static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        for (int c = 0; c < channels; ++c) {
            samples[i * channels + c] *= k;
            samples[(frames() - 1 - i) * channels + c] *= k;
        }
    }
}

void Buffer::RemoveDc(double hz) {
    // One-pole DC blocker, y[n] = x[n] - x[n-1] + r y[n-1]; its corner sits near hz.
    const double r = std::exp(-kTwoPi * hz / rate);
    for (int c = 0; c < channels; ++c) {
        double x1 = 0, y1 = 0;
        for (std::size_t i = 0; i < frames(); ++i) {
            float& s = samples[i * channels + c];
            const double y = s - x1 + r * y1;
            // Keeps the input, not the output: s refers to the sample in the buffer and is
            // overwritten two lines down.
            x1 = s;
            y1 = y;
            s = static_cast<float>(y);
        }
    }
}

namespace {
// The polyBLEP correction around a phase wrap; t is the phase in [0, 1), dt the step per sample.
double PolyBlep(double t, double dt) {
    // Only the samples within one step of the wrap are changed. The correction goes from 0 up to 1
    // just before it and from -1 back to 0 just after, rounding off a jump of height 2.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

float Osc::Saw(double hz, int rate) {
    // The cap keeps the zones before and after the wrap from overlapping. dt must match the step
    // taken by Step, which returns the phase before advancing it.
    const double dt = std::min(0.5, std::fabs(hz) / rate);
    const double p = Step(hz, rate);
    return static_cast<float>(2.0 * p - 1.0 - PolyBlep(p, dt));
}

float Osc::Pulse(double hz, int rate, double width) {
    const double dt = std::min(0.5, std::fabs(hz) / rate);
    const double p = Step(hz, rate);
    double v = p < width ? 1.0 : -1.0;
    v += PolyBlep(p, dt);
    // q is the phase counted from the falling edge at `width`, wrapped into [0, 1): p = 0.2 with
    // width 0.5 gives 0.7. The rise at 0 and this fall jump in opposite directions, hence the
    // opposite signs.
    double q = p - width;
    q -= std::floor(q);
    v -= PolyBlep(q, dt);
    return static_cast<float>(v);
}

// `decay` and `release` are time constants, not lengths: after one of them about 37% of the way is
// left, so the release fades towards zero without a fixed end.
float Adsr(double t, double attack, double decay, float sustain, double release, double hold) {
    if (t < 0) return 0;
    auto held = [&](double u) -> double {
        if (u < attack) return attack > 0 ? u / attack : 1.0;
        return sustain + (1.0 - sustain) * std::exp(-(u - attack) / std::max(1e-4, decay));
    };
    if (t <= hold) return static_cast<float>(held(t));
    // Release starts from the level actually reached, so a note let go mid-attack does not jump:
    // attack 0.1 and hold 0.05 release from 0.5.
    const double atRelease = held(hold);
    return static_cast<float>(atRelease * std::exp(-(t - hold) / std::max(1e-4, release)));
}

float Bump(double t, double start, double length) {
    if (t < start || t > start + length || length <= 0) return 0;
    return static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * (t - start) / length));
}

// Moves the state a fraction k of the way to the input. HighPass calls this too, so one object
// should serve one signal, with one call per sample.
float OnePole::LowPass(float x, double hz, int rate) {
    const double k = 1.0 - std::exp(-kTwoPi * std::max(1.0, hz) / rate);
    y_ += static_cast<float>(k) * (x - y_);
    return y_;
}

Svf::Out Svf::Process(float x, double hz, double q, int rate) {
    // The trapezoidal (zero-delay feedback) form: stable at any cutoff and resonance, unlike the classic
    // Chamberlin filter, which blows up at low resonance near a sixth of the rate.
    const double g = std::tan(kTwoPi / 2 * std::clamp(hz, 10.0, 0.49 * rate) / rate);
    // Damping is the inverse of resonance, at most 2. Low, Band and High each run this whole step
    // and advance the state, so take several outputs from a single Process call.
    const double k = 1.0 / std::max(0.5, q);
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k * v1 - v2)};
}

Reverb::Reverb(int rate, double size, double feedback, double damp, int channels)
    : feedback_(static_cast<float>(feedback)), damp_(static_cast<float>(damp)) {
    // Freeverb's tunings (at 44.1 kHz), with a spread between the two channels for width.
    static constexpr std::array<int, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllpasses = {556, 441, 341, 225};
    const double scale = size * rate / 44100.0;
    // Each channel gets its own delay lines, the second from tunings 23 samples longer. The
    // minimum of 8 samples keeps every line non-empty, which Process relies on when it reads at
    // pos.
    for (int c = 0; c < std::min(channels, 2); ++c) {
        const int spread = c * 23;
        for (int n : kCombs)
            combs_[c].push_back(
                {std::vector<float>(static_cast<std::size_t>(std::max(8.0, (n + spread) * scale))), 0, 0});
        for (int n : kAllpasses)
            allpasses_[c].push_back(
                {std::vector<float>(static_cast<std::size_t>(std::max(8.0, (n + spread) * scale))), 0, 0});
    }
}

float Reverb::Process(float in, int channel) {
    auto& combs = combs_[channel & 1];
    auto& allpasses = allpasses_[channel & 1];
    float out = 0;
    for (Line& l : combs) {
        float y = l.data[l.pos];
        // Low-passes what is fed back, so highs die sooner than lows; the weights sum to 1,
        // leaving `feedback_` to set how long the lows ring.
        l.store = y * (1 - damp_) + l.store * damp_;
        l.data[l.pos] = in + l.store * feedback_;
        if (++l.pos == l.data.size()) l.pos = 0;
        out += y;
    }
    out *= 0.125f;
    for (Line& l : allpasses) {
        float buffered = l.data[l.pos];
        l.data[l.pos] = out + buffered * 0.5f;
        if (++l.pos == l.data.size()) l.pos = 0;
        out = buffered - out;
    }
    return out;
}

void AddReverb(Buffer& buffer, double size, double feedback, double damp, float mix) {
    Reverb reverb(buffer.rate, size, feedback, damp, buffer.channels);
    const std::size_t frames = buffer.frames();
    const int ch = buffer.channels;
    for (std::size_t i = 0; i < frames; ++i) {
        float send = 0;
        for (int c = 0; c < ch; ++c) send += buffer.samples[i * ch + c];
        // The send is averaged before either channel is written; otherwise the second would be fed
        // the first one's wet signal. The buffer is not lengthened, so the tail is cut at its end.
        send /= static_cast<float>(ch);
        for (int c = 0; c < ch; ++c) buffer.samples[i * ch + c] += mix * reverb.Process(send, c);
    }
}

}  // namespace nb::fe::synth
