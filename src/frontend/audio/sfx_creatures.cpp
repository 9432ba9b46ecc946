// Recipes of the living and the dead: the zombies' groan, snarl, strike and burning out, the survivor's steps
// and breath.
#include <cmath>

#include "frontend/audio/kit.h"
#include "frontend/audio/recipes.h"

namespace nb::fe::recipes {

using kit::Curve;

namespace {
// Zombie voices are throats tuned low and rattling; each recipe shapes the contour.
kit::Throat DeadThroat(double base, uint32_t seed) {
    kit::Throat t;
    t.pitch = [base](double u) { return base * Curve(u, {{0, 0.85}, {0.3, 1.1}, {0.7, 1.0}, {1, 0.7}}); };
    t.f1 = [](double u) { return Curve(u, {{0, 420}, {0.5, 650}, {1, 480}}); };
    t.f2 = [](double u) { return Curve(u, {{0, 900}, {0.5, 1100}, {1, 850}}); };
    t.f3 = [](double) { return 2400.0; };
    t.loudness = [](double u) {
        return static_cast<float>(Curve(u, {{0, 0}, {0.15, 1}, {0.75, 0.8}, {1, 0}}));
    };
    t.fry = 0.55f;
    t.breath = 0.25f;
    t.seed = seed;
    return t;
}
}  // namespace

Buffer ZombieGroan(int rate) {
    // Earth gives way (a dull thud and crumbling soil), then a long low groan rises out of it.
    Buffer b(rate, 1, 1.6);
    kit::Tone(b, 0.0, 0.35, 70, 42, 0.1, 0.8f);
    for (int k = 0; k < 14; ++k) {
        const double at = 0.02 + 0.035 * k + 0.01 * std::sin(k * 2.3);
        kit::NoiseBurst(b, at, 0.06, 500 + 120 * (k % 5), 1.5, 0.015, 0.35f * (1 - k / 16.0f), 40u + k);
    }
    kit::Throat t = DeadThroat(82, 11);
    kit::Voice(b, 0.18, 1.4, t, 0.9f);
    b.Normalize(0.9f);
    b.Declick();
    return b;
}

Buffer ZombieHiss(int rate) {
    // Caught in the light: a sharp intake, then a higher, rasping snarl and a hiss through the teeth.
    Buffer b(rate, 1, 1.0);
    kit::NoiseSweep(b, 0.0, 0.18, 1500, 4000, 1.2, 0.5f, 5);
    kit::Throat t = DeadThroat(165, 23);
    t.pitch = [](double u) { return 150 * Curve(u, {{0, 1.2}, {0.2, 1.35}, {1, 0.9}}); };
    t.f1 = [](double u) { return Curve(u, {{0, 700}, {1, 520}}); };
    t.f2 = [](double u) { return Curve(u, {{0, 1700}, {1, 1300}}); };
    t.f3 = [](double) { return 2900.0; };
    t.loudness = [](double u) {
        return static_cast<float>(Curve(u, {{0, 0}, {0.08, 1}, {0.5, 0.7}, {1, 0}}));
    };
    t.fry = 0.75f;
    t.breath = 0.5f;
    kit::Voice(b, 0.12, 0.8, t, 0.9f);
    kit::NoiseBurst(b, 0.2, 0.7, 5200, 1.0, 0.25, 0.35f, 77);
    b.Normalize(0.9f);
    b.Declick();
    return b;
}

Buffer ZombieAttack(int rate) {
    // A short roar that peaks into a strike: a heavy thump and a wet slap.
    Buffer b(rate, 1, 0.9);
    kit::Throat t = DeadThroat(120, 31);
    t.pitch = [](double u) { return 120 * Curve(u, {{0, 0.9}, {0.3, 1.25}, {1, 0.6}}); };
    t.f1 = [](double u) { return Curve(u, {{0, 600}, {0.3, 800}, {1, 500}}); };
    t.loudness = [](double u) { return static_cast<float>(Curve(u, {{0, 0}, {0.05, 1}, {0.4, 1}, {1, 0}})); };
    t.fry = 0.5f;
    t.breath = 0.35f;
    kit::Voice(b, 0.0, 0.75, t, 1.2f);
    kit::Tone(b, 0.22, 0.3, 95, 38, 0.07, 1.0f);
    kit::NoiseBurst(b, 0.22, 0.12, 1400, 1.2, 0.03, 0.9f, 91);
    kit::NoiseBurst(b, 0.23, 0.2, 350, 1.0, 0.05, 0.6f, 92);
    for (float& s : b.samples) s = synth::SoftClip(s * 1.6f);
    b.RemoveDc();  // the clipped thump leans to one side
    b.Normalize(0.95f);
    b.Declick();
    return b;
}

Buffer ZombieBurnOut(int rate) {
    // The beam finishes it: the body flares up with a soft rush, embers crackle off it, and what is left
    // crumbles to ash with a dying sizzle.
    Buffer b(rate, 1, 1.1);
    kit::NoiseSweep(b, 0.0, 0.4, 300, 2200, 0.9, 0.7f, 201);
    kit::Tone(b, 0.0, 0.3, 90, 55, 0.09, 0.45f);
    synth::Noise scatter(203);
    double at = 0.03;
    for (int k = 0; k < 26; ++k) {
        const double hz = scatter.Range(2500, 7000);
        kit::NoiseBurst(b, at, 0.01, hz, 3.0, 0.002, 0.5f * std::exp(-k / 14.0f), 300u + k);
        at += scatter.Range(0.01, 0.045);
    }
    for (int k = 0; k < 6; ++k)
        kit::NoiseBurst(b, 0.35 + 0.08 * k, 0.09, 260 + 40 * k, 1.2, 0.03, 0.35f * (1 - k / 7.0f), 400u + k);
    kit::NoiseBurst(b, 0.25, 0.8, 6000, 0.8, 0.3, 0.18f, 409);
    b.RemoveDc();
    b.Normalize(0.8f);
    b.Declick();
    return b;
}

Buffer FootstepGravel(int rate) {
    // A soft heel thud, then the crunch of small stones shifting under the sole.
    Buffer b(rate, 1, 0.22);
    kit::NoiseBurst(b, 0.0, 0.06, 180, 0.9, 0.02, 1.0f, 3);
    synth::Noise scatter(17);
    double at = 0.004;
    for (int k = 0; k < 18; ++k) {
        const double hz = scatter.Range(1800, 5200);
        kit::NoiseBurst(b, at, 0.012, hz, 2.5, 0.003, 0.55f * std::exp(-k / 9.0f), 100u + k);
        at += scatter.Range(0.002, 0.009) * (1 + k / 6.0);
    }
    b.Normalize(0.9f);
    b.Declick(0.002);
    return b;
}

Buffer BreathRun(int rate) {
    // Out of breath: a hard exhale through the mouth, then a shorter, thinner inhale.
    Buffer b(rate, 1, 0.95);
    synth::Noise noise(8);
    synth::Svf mouth, throat, lips;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float out = synth::Bump(t, 0.0, 0.42) * 1.0f;
        const float in = synth::Bump(t, 0.5, 0.38) * 0.55f;
        const float x = noise.White();
        const float exhale =
            mouth.Band(x, 900 + 300 * std::sin(t * 7), 2.2, rate) + 0.6f * throat.Band(x, 1900, 3, rate);
        b.samples[i] = out * exhale + in * lips.High(x, 2600, 0.9, rate) * 0.5f;
    }
    b.Normalize(0.85f);
    b.Declick();
    return b;
}

}  // namespace nb::fe::recipes
