// The built-in clips: each renders as a clean, audible sound of its kind, the same every time; loops join
// without a seam; the WAV encoding is what SDL_mixer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/audio/loop_mix.h"
#include "frontend/audio/sound_bank.h"

namespace nb::fe {
namespace {

constexpr int kRate = 22050;  // lower than the device's, so the table stays quick in sanitizer builds

TEST(SoundBank, EveryClipRendersCleanAndAudible) {
    for (const ClipInfo& info : BuiltInClips()) {
        SCOPED_TRACE(std::string(info.name));
        auto clip = RenderBuiltInClip(info.name, kRate);
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->rate, kRate);
        EXPECT_EQ(clip->channels, info.kind == ClipKind::Loop ? 2 : 1);
        bool finite = true;
        for (float s : clip->samples) finite = finite && std::isfinite(s);
        ASSERT_TRUE(finite);
        // Normalised for headroom: loud enough to hear, never clipping.
        EXPECT_GT(clip->Peak(), 0.3f);
        EXPECT_LE(clip->Peak(), 0.96f);
        if (info.kind == ClipKind::Effect) {
            EXPECT_GT(clip->seconds(), 0.05);
            EXPECT_LT(clip->seconds(), 4.0);  // a cue, not a track
            // No click at either end.
            EXPECT_LT(std::fabs(clip->samples.front()), 0.01f);
            EXPECT_LT(std::fabs(clip->samples.back()), 0.01f);
        } else {
            EXPECT_GT(clip->seconds(), 15.0);
        }
    }
}

// What a listener hears of a clip: how loud it is, whether it leans off centre, how soon it speaks and, for a
// loop, how rough its seam is against its own busiest moments.
struct ClipMeasure {
    double rmsDb = -200;  // loudness of the whole clip, dB of full scale
    double dc = 0;        // mean sample of the first channel
    double onsetMs = 0;   // time until the clip first reaches 1% of full scale
    double seamStep = 0;  // largest step between the last frame and the first, over the channels
    double busyStep = 0;  // the step that only 1 in 10,000 of the clip's own steps exceeds
};

ClipMeasure Measure(const synth::Buffer& b) {
    ClipMeasure m;
    const std::size_t frames = b.frames(), ch = static_cast<std::size_t>(b.channels);
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        sum += b.samples[i * ch];
        for (std::size_t c = 0; c < ch; ++c) squares += double(b.samples[i * ch + c]) * b.samples[i * ch + c];
    }
    m.dc = sum / static_cast<double>(frames);
    m.rmsDb = 10 * std::log10(squares / static_cast<double>(frames * ch) + 1e-20);
    std::size_t onset = 0;
    while (onset < frames && std::fabs(b.samples[onset * ch]) < 0.01f) ++onset;
    m.onsetMs = 1000.0 * static_cast<double>(onset) / b.rate;
    std::vector<float> steps;
    for (std::size_t i = 0; i + 1 < frames; ++i)
        steps.push_back(std::fabs(b.samples[(i + 1) * ch] - b.samples[i * ch]));
    std::sort(steps.begin(), steps.end());
    m.busyStep = steps[steps.size() * 9999 / 10000];
    for (std::size_t c = 0; c < ch; ++c)
        m.seamStep = std::max<double>(m.seamStep, std::fabs(b.samples[c] - b.samples[(frames - 1) * ch + c]));
    return m;
}

TEST(SoundBank, EveryClipIsCentredPromptAndLoopsWithoutASeam) {
    for (const ClipInfo& info : BuiltInClips()) {
        SCOPED_TRACE(std::string(info.name));
        auto clip = RenderBuiltInClip(info.name, kRate);
        ASSERT_TRUE(clip.has_value());
        const ClipMeasure m = Measure(*clip);
        EXPECT_LT(std::fabs(m.dc), 0.01);  // an offset thumps at start and stop and wastes headroom
        if (info.kind == ClipKind::Effect) {
            EXPECT_LT(m.onsetMs, 80);  // a cue answers what caused it, not a moment later
        } else {
            EXPECT_LE(m.seamStep, m.busyStep) << "a click where the loop starts again";
        }
    }
}

TEST(SoundBank, CuesHeardOftenSitUnderTheMix) {
    auto rms = [](const char* name) {
        auto clip = RenderBuiltInClip(name, kRate);
        return clip ? Measure(*clip).rmsDb : 0.0;
    };
    const double click = rms("ui_click");
    // Refusing a tap is as quiet as accepting one.
    EXPECT_LE(rms("ui_denied"), click + 1.5);
    // The lamp is switched dozens of times a minute: its clicks stay well under a button's.
    EXPECT_LE(rms("flashlight_click_on"), click - 6);
    EXPECT_LE(rms("flashlight_click_off"), click - 6);
    for (const char* lamp : {"flashlight_click_on", "flashlight_click_off"}) {
        auto clip = RenderBuiltInClip(lamp, kRate);
        ASSERT_TRUE(clip);
        EXPECT_LE(clip->Peak(), 0.5f) << lamp;
    }
}

// Where a cue sits against a button's click: loud enough to be heard over the fight, never louder than it
// should be. One row per cue whose place in the mix was set by ear and measured.
struct MixPlace {
    const char* clip;
    double lowestDb, highestDb;  // RMS, against ui_click's
    float highestPeak;
};

TEST(SoundBank, CuesSitAtTheirPlaceInTheMix) {
    auto click = RenderBuiltInClip("ui_click", kRate);
    ASSERT_TRUE(click);
    const double clickDb = Measure(*click).rmsDb;
    const MixPlace places[] = {
        // Told once per fall under a fifth of the charge, beside the fight: heard, but a murmur.
        {"battery_low", -6, 0, 0.6f},
        // A kill's points landing in the counter: with every kill, several a second in a thick horde.
        {"points_pop", -6, 0, 0.65f},
        // A zombie burned out, where it fell: with every kill too, under the zombies' own voices.
        {"zombie_burn_out", -9, 0, 0.85f},
    };
    for (const MixPlace& p : places) {
        SCOPED_TRACE(p.clip);
        auto clip = RenderBuiltInClip(p.clip, kRate);
        ASSERT_TRUE(clip);
        const double db = Measure(*clip).rmsDb - clickDb;
        EXPECT_GE(db, p.lowestDb) << "lost under the mix";
        EXPECT_LE(db, p.highestDb) << "over the mix";
        EXPECT_LE(clip->Peak(), p.highestPeak);
    }
}

TEST(LoopMix, WhatRingsPastTheEndCarriesOnAtTheStart) {
    // A tone struck 0.1 s before the end of a 1 s loop and lasting 0.3 s: its last 0.2 s must open the loop,
    // sample for sample, so the repeat is seamless.
    const int rate = 8000;
    LoopMix mix(rate, 1.0, 0.5);
    const double hz = 200;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.3 * rate); ++i) {
        const float v =
            0.5f * static_cast<float>(std::sin(synth::kTwoPi * hz * static_cast<double>(i) / rate));
        mix.buffer().Add(static_cast<std::size_t>(0.9 * rate) + i, 0, v);
        mix.buffer().Add(static_cast<std::size_t>(0.9 * rate) + i, 1, v);
    }
    const synth::Buffer loop = mix.Close(1.0, 0.8, 0.5, 0, 0.5f);
    ASSERT_EQ(loop.frames(), static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.2 * rate); i += 97) {
        const double t = 0.1 + static_cast<double>(i) / rate;
        EXPECT_NEAR(loop.samples[i * 2], 0.5 * std::sin(synth::kTwoPi * hz * t), 1e-3) << i;
    }
    EXPECT_NEAR(loop.samples[static_cast<std::size_t>(0.5 * rate) * 2], 0, 1e-6);  // nothing in the middle
}

TEST(LoopMix, TheReverbTailOfTheEndIsHeardAtTheStart) {
    const int rate = 8000;
    LoopMix mix(rate, 1.0, 0.0);
    mix.buffer().Add(static_cast<std::size_t>(0.95 * rate), 0, 1.0f);  // one click near the end
    const synth::Buffer loop = mix.Close(1.0, 0.85, 0.3, 1.0f, 1.0f);
    float energy = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.1 * rate); ++i)
        energy += std::fabs(loop.samples[i * 2]);
    EXPECT_GT(energy, 0.5f);  // silent here if the reverb started cold at the loop's start
}

TEST(SoundBank, RenderingIsDeterministicAndFollowsTheRate) {
    for (const char* name : {"zombie_groan", "footstep_gravel", "ambience_night"}) {
        SCOPED_TRACE(name);
        auto a = RenderBuiltInClip(name, kRate), b = RenderBuiltInClip(name, kRate);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->samples, b->samples);
        auto fast = RenderBuiltInClip(name, 2 * kRate);
        ASSERT_TRUE(fast);
        EXPECT_NEAR(fast->seconds(), a->seconds(), 0.001);
    }
}

TEST(SoundBank, UnknownNamesAndUnusableRatesRenderNothing) {
    EXPECT_FALSE(RenderBuiltInClip("no_such_clip", kRate));
    EXPECT_FALSE(RenderBuiltInClip("ui_click", 100));
    EXPECT_EQ(FindBuiltInClip("no_such_clip"), nullptr);
    ASSERT_NE(FindBuiltInClip("music_menu"), nullptr);
    EXPECT_EQ(FindBuiltInClip("music_menu")->kind, ClipKind::Loop);
}

TEST(SoundBank, WavHeaderAndSamplesAreWhatAReaderExpects) {
    synth::Buffer b(8000, 2, 0);
    b.samples = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};  // the last two are out of range and get clipped
    const auto wav = EncodeWav(b);
    ASSERT_EQ(wav.size(), 44u + 12u);
    auto u16 = [&](std::size_t at) { return static_cast<int>(wav[at] | (wav[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return static_cast<uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    auto s16 = [&](std::size_t at) { return static_cast<int16_t>(u16(at)); };
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 2);       // channels
    EXPECT_EQ(u32(24), 8000u);   // rate
    EXPECT_EQ(u32(28), 32000u);  // bytes per second
    EXPECT_EQ(u16(32), 4);       // block align
    EXPECT_EQ(u16(34), 16);      // bits
    EXPECT_EQ(u32(40), 12u);     // data bytes
    const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32767};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s16(44 + 2 * i), expected[i]) << i;
}

}  // namespace
}  // namespace nb::fe
