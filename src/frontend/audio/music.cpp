// The music: one seamless loop per world and one for the menu, each written as a small score (chords per
// bar, a bass line, arpeggios, drums) played by the kit's instruments.
#include <cmath>
#include <vector>

#include "frontend/audio/kit.h"
#include "frontend/audio/loop_mix.h"
#include "frontend/audio/recipes.h"

namespace nb::fe::recipes {

namespace {

using Chord = std::vector<double>;  // midi notes, lowest first

// A score in beats over a loop of whole bars.
class Score {
public:
    Score(int rate, double bpm, int bars, int beatsPerBar = 4)
        : bpm_(bpm), beatsPerBar_(beatsPerBar), mix_(rate, Sec(bars * beatsPerBar)) {}

    double Sec(double beat) const { return beat * 60.0 / bpm_; }
    double Bar(int bar) const { return bar * beatsPerBar_; }
    Buffer& out() { return mix_.buffer(); }
    int rate() const { return mix_.rate(); }
    Buffer Close(double size, double feedback, double damp, float mix, float peak) {
        return mix_.Close(size, feedback, damp, mix, peak);
    }

    // A plucky synth bass: a saw whose low-pass opens on the attack and closes as it decays.
    void Bass(double beat, double beats, double note, float gain, double brightness = 1.0) {
        Buffer& b = out();
        const auto at = static_cast<std::size_t>(Sec(beat) * b.rate);
        const auto n = static_cast<std::size_t>(Sec(beats) * b.rate);
        synth::Osc saw, sub;
        synth::Svf filter;
        const double hz = synth::NoteHz(note);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / b.rate;
            const double cutoff = 120 + brightness * 1400 * std::exp(-t / 0.09);
            const float env = static_cast<float>(std::min({1.0, t / 0.004, (Sec(beats) - t) / 0.02}));
            const float x = 0.6f * saw.Saw(hz, b.rate) + 0.5f * sub.Sine(hz / 2, b.rate);
            b.AddPanned(at + i, gain * env * filter.Low(x, cutoff, 1.4, b.rate), 0);
        }
    }

    // A church organ: a few harmonics of each note, a slow swell and a gentle tremolo.
    void Organ(double beat, double beats, const Chord& notes, float gain) {
        Buffer& b = out();
        const auto at = static_cast<std::size_t>(Sec(beat) * b.rate);
        const double length = Sec(beats);
        const auto n = static_cast<std::size_t>(length * b.rate);
        static constexpr double kHarmonics[] = {1, 2, 3, 4, 6};
        static constexpr float kLevels[] = {1, 0.5f, 0.25f, 0.18f, 0.08f};
        std::vector<synth::Osc> oscs(notes.size() * 5);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / b.rate;
            const float env = static_cast<float>(std::min({1.0, t / 0.35, (length - t) / 0.4}));
            const float trem = static_cast<float>(0.85 + 0.15 * std::sin(synth::kTwoPi * 5.2 * t));
            float v = 0;
            for (std::size_t k = 0; k < notes.size(); ++k)
                for (int h = 0; h < 5; ++h)
                    v += kLevels[h] * oscs[k * 5 + h].Sine(synth::NoteHz(notes[k]) * kHarmonics[h], b.rate);
            const float pan = 0.3f * static_cast<float>(std::sin(t * 0.7));
            b.AddPanned(at + i, gain * env * trem * v / static_cast<float>(notes.size() * 2), pan);
        }
    }

    // A wordless "aah" of a distant choir singing one note.
    void Choir(double beat, double beats, double note, float gain, float pan, uint32_t seed) {
        kit::Throat t;
        const double hz = synth::NoteHz(note);
        t.pitch = [hz](double u) { return hz * (1 + 0.006 * std::sin(u * 40)); };
        t.f1 = [](double) { return 750.0; };
        t.f2 = [](double) { return 1150.0; };
        t.f3 = [](double) { return 2600.0; };
        t.loudness = [](double u) {
            return static_cast<float>(kit::Curve(u, {{0, 0}, {0.3, 1}, {0.7, 1}, {1, 0}}));
        };
        t.fry = 0;
        t.breath = 0.12f;
        t.seed = seed;
        kit::Voice(out(), Sec(beat), Sec(beats), t, gain, pan);
    }

    // Arpeggiated plucks through a chord: `steps` per beat, cycling up the chord (and an octave above).
    void Arpeggio(double beat, double beats, const Chord& chord, int steps, float gain, double brightness,
                  uint32_t seed) {
        const int count = static_cast<int>(beats * steps);
        for (int k = 0; k < count; ++k) {
            const std::size_t idx = static_cast<std::size_t>(k) % (chord.size() * 2);
            const double note = chord[idx % chord.size()] + (idx >= chord.size() ? 12 : 0);
            const float accent = k % steps == 0 ? 1.0f : 0.7f;
            kit::Pluck(out(), Sec(beat + static_cast<double>(k) / steps), note, Sec(2.0), gain * accent,
                       brightness, seed + static_cast<uint32_t>(k), k % 2 ? 0.35f : -0.35f);
        }
    }

private:
    double bpm_;
    int beatsPerBar_;
    LoopMix mix_;
};

}  // namespace

Buffer MusicNeighborhood(int rate) {
    // Suburban dread: a driving eighth-note bass under cold pads, plucked arpeggios creeping in, a heartbeat
    // kick, and a bell that answers in the last phrase. A minor with the raised seventh for unease.
    Score s(rate, 96, 16);
    const Chord chords[] = {{57, 60, 64}, {57, 60, 64}, {53, 57, 60}, {52, 56, 59},
                            {57, 60, 64}, {60, 64, 67}, {50, 53, 57}, {52, 56, 59}};
    for (int bar = 0; bar < 16; ++bar) {
        const Chord& c = chords[bar % 8];
        const double b0 = s.Bar(bar);
        s.out();
        kit::Pad(s.out(), s.Sec(b0), s.Sec(4.2), c, 0.55f, 900 + 250 * (bar / 4));
        for (int e = 0; e < 8; ++e)
            s.Bass(b0 + e * 0.5, 0.45, c[0] - 24, e % 4 == 0 ? 0.55f : 0.4f, 0.6 + 0.1 * (e % 2));
        if (bar >= 4) s.Arpeggio(b0, 4, {c[0] + 12, c[1] + 12, c[2] + 12}, 4, 0.22f, 0.5, 100u + bar);
        if (bar >= 4) {
            kit::Kick(s.out(), s.Sec(b0), 0.5f);
            kit::Kick(s.out(), s.Sec(b0 + 2), 0.4f);
        }
        if (bar >= 8)
            for (int e = 0; e < 8; ++e)
                kit::Hat(s.out(), s.Sec(b0 + e * 0.5 + 0.25), 0.12f, 300u + bar * 8 + e);
        if (bar % 4 == 3) kit::Snare(s.out(), s.Sec(b0 + 3.5), 0.25f, 500u + bar);
    }
    const double bells[] = {76, 74, 72, 71};
    for (int k = 0; k < 4; ++k)
        kit::Bell(s.out(), s.Sec(s.Bar(12 + k)), bells[k], s.Sec(4), 0.22f, 3.5, 2.0, 0.4f);
    return s.Close(1.2, 0.82, 0.45, 0.28f, 0.6f);
}

Buffer MusicCemetery(int rate) {
    // A dirge among the graves: organ chords, a bell tolling each bar, a slow march on the drum, and a
    // distant choir from the second half on. E minor.
    Score s(rate, 66, 12);
    const Chord chords[] = {{52, 55, 59}, {48, 52, 55}, {52, 55, 59}, {47, 51, 54, 57},
                            {52, 55, 59}, {45, 48, 52}, {48, 52, 55}, {47, 51, 54}};
    const double choir[] = {64, 64, 67, 66, 64, 60, 64, 63};
    for (int bar = 0; bar < 12; ++bar) {
        const Chord& c = chords[bar % 8];
        const double b0 = s.Bar(bar);
        s.Organ(b0, 4.1, c, 0.5f);
        kit::Bell(s.out(), s.Sec(b0), c[0] - 12, s.Sec(4), 0.35f, 1.41, 3.0, -0.2f);
        kit::Tone(s.out(), s.Sec(b0), s.Sec(4), synth::NoteHz(c[0] - 24), synth::NoteHz(c[0] - 24),
                  s.Sec(2.5), 0.35f);
        if (bar >= 4) {
            kit::Kick(s.out(), s.Sec(b0), 0.45f, 45);
            kit::Kick(s.out(), s.Sec(b0 + 2), 0.35f, 45);
            kit::Snare(s.out(), s.Sec(b0 + 3.5), 0.08f, 700u + bar);
        }
        if (bar >= 6) s.Choir(b0, 4, choir[bar % 8], 0.35f, 0.3f * ((bar % 2) ? 1.0f : -1.0f), 900u + bar);
    }
    return s.Close(1.5, 0.86, 0.55, 0.38f, 0.6f);
}

Buffer MusicMenu(int rate) {
    // Waiting in the dark: a slow heartbeat, soft pads in D minor and a lonely bell melody.
    Score s(rate, 72, 12);
    const Chord chords[] = {{50, 53, 57}, {46, 50, 53}, {43, 46, 50}, {45, 49, 52}};
    const double melody[] = {74, 77, 76, 73, 74, 72, 70, 69, 74, 77, 79, 76};
    for (int bar = 0; bar < 12; ++bar) {
        const Chord& c = chords[bar % 4];
        const double b0 = s.Bar(bar);
        kit::Pad(s.out(), s.Sec(b0), s.Sec(4.3), c, 0.6f, 700);
        kit::Kick(s.out(), s.Sec(b0), 0.3f, 48);
        kit::Kick(s.out(), s.Sec(b0 + 0.35), 0.2f, 48);
        kit::Kick(s.out(), s.Sec(b0 + 2), 0.28f, 48);
        kit::Kick(s.out(), s.Sec(b0 + 2.35), 0.18f, 48);
        if (bar >= 2) kit::Bell(s.out(), s.Sec(b0 + 1), melody[bar], s.Sec(3), 0.2f, 3.5, 1.6, 0.25f);
        if (bar >= 4) s.Arpeggio(b0, 4, {c[0] + 12, c[1] + 12, c[2] + 12}, 2, 0.14f, 0.35, 40u + bar);
    }
    return s.Close(1.4, 0.85, 0.5, 0.35f, 0.55f);
}

Buffer MusicTraining(int rate) {
    // Practice in the backyard: steadier and less grim, a full beat, bass and arpeggio. C minor.
    Score s(rate, 104, 8);
    const Chord chords[] = {{48, 51, 55}, {44, 48, 51}, {51, 55, 58}, {46, 50, 53}};
    for (int bar = 0; bar < 8; ++bar) {
        const Chord& c = chords[bar % 4];
        const double b0 = s.Bar(bar);
        kit::Pad(s.out(), s.Sec(b0), s.Sec(4.2), {c[0] + 12, c[1] + 12, c[2] + 12}, 0.4f, 1400);
        for (int e = 0; e < 8; ++e) s.Bass(b0 + e * 0.5, 0.4, c[0] - 12, e % 2 ? 0.35f : 0.5f, 0.9);
        s.Arpeggio(b0, 4, {c[0] + 24, c[1] + 24, c[2] + 24}, 4, 0.16f, 0.7, 200u + bar);
        for (int q = 0; q < 4; ++q) {
            if (q % 2 == 0) kit::Kick(s.out(), s.Sec(b0 + q), 0.55f);
            if (q % 2 == 1) kit::Snare(s.out(), s.Sec(b0 + q), 0.3f, 600u + bar * 4 + q);
        }
        for (int e = 0; e < 8; ++e)
            kit::Hat(s.out(), s.Sec(b0 + e * 0.5), e % 2 ? 0.13f : 0.08f, 800u + bar * 8 + e);
    }
    return s.Close(1.0, 0.78, 0.4, 0.22f, 0.6f);
}

}  // namespace nb::fe::recipes
