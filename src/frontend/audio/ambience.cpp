// The night's ambience under the music: wind in slow gusts, two crickets answering each other across the
// stereo field, and a distant owl once a loop. Quiet by design.
#include <cmath>

#include "frontend/audio/kit.h"
#include "frontend/audio/loop_mix.h"
#include "frontend/audio/recipes.h"

namespace nb::fe::recipes {

namespace {

// One cricket chirp: a few rapid pulses of a high, almost pure tone.
void Chirp(Buffer& b, double at, double hz, int pulses, float gain, float pan) {
    for (int p = 0; p < pulses; ++p)
        kit::Tone(b, at + p * 0.028, 0.018, hz, hz * 0.99, 0.01, gain, kit::Wave::Sine, pan);
}

}  // namespace

Buffer AmbienceNight(int rate) {
    constexpr double kLoop = 24.0;
    LoopMix mix(rate, kLoop, 3.0);
    Buffer& b = mix.buffer();

    // Wind: noise through a slowly wandering low-pass, its gusts a whole number of cycles per loop. The
    // noise itself never repeats, so it runs a second past the end and the mix folds that overhang onto the
    // start under an equal-power cross-fade: the loop's last sample flows into its first with no step.
    synth::Noise noise(1234);
    synth::Svf left, right;
    const auto loopFrames = static_cast<std::size_t>(kLoop * rate);
    const auto fadeFrames = static_cast<std::size_t>(1.0 * rate);
    for (std::size_t i = 0; i < loopFrames + fadeFrames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double gust = 0.55 + 0.3 * std::sin(synth::kTwoPi * 2 * t / kLoop) +
                            0.15 * std::sin(synth::kTwoPi * 5 * t / kLoop + 1.3);
        const double cutoff = 250 + 500 * gust;
        const float l = left.Low(noise.White(), cutoff, 1.1, rate);
        const float r = right.Low(noise.White(), cutoff * 1.07, 1.1, rate);
        double fade = 1;
        if (i < fadeFrames)
            fade = std::sin(synth::kTwoPi / 4 * static_cast<double>(i) / fadeFrames);
        else if (i >= loopFrames)
            fade = std::cos(synth::kTwoPi / 4 * static_cast<double>(i - loopFrames) / fadeFrames);
        const auto g = static_cast<float>(0.5 * gust * fade);
        b.Add(i, 0, g * l);
        b.Add(i, 1, g * r);
    }

    // Crickets: each keeps its own rhythm with small deterministic irregularities and the odd pause.
    synth::Noise rhythm(77);
    for (int cricket = 0; cricket < 2; ++cricket) {
        const double hz = cricket == 0 ? 4400 : 4950;
        const float pan = cricket == 0 ? -0.6f : 0.55f;
        for (double at = 0.3 * cricket; at < kLoop; at += rhythm.Range(0.55, 0.95)) {
            if (rhythm.Below(7) == 0) at += 1.2;
            Chirp(b, at, hz, 3 + rhythm.Below(2), 0.05f, pan);
        }
    }

    // The owl: two soft, low hoots far away on the left.
    for (double at : {9.0, 9.55}) {
        kit::Tone(b, at, 0.45, 390, 360, 0.3, 0.06f, kit::Wave::Sine, -0.4f);
        kit::Tone(b, at, 0.45, 780, 720, 0.15, 0.01f, kit::Wave::Sine, -0.4f);
    }
    kit::Tone(b, 10.3, 0.8, 380, 330, 0.5, 0.05f, kit::Wave::Sine, -0.4f);

    return mix.Close(1.3, 0.8, 0.6, 0.3f, 0.5f);
}

}  // namespace nb::fe::recipes
