// The game's own sounds: every clip the content names, synthesized on demand from a recipe (no sound files
// ship with the game). A clip is a one-shot effect or a seamless loop (music and ambience).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/audio/synth.h"

namespace nb::fe {

enum class ClipKind { Effect, Loop };

struct ClipInfo {
    std::string_view name;
    ClipKind kind;
    std::string_view signals;  // what a player should hear in it
};

// The recipes' version: part of the name of every rendered clip kept on disk, so a clip rendered from older
// recipes is never played. Raise it with any change to what a recipe or the synthesizer sounds like.
inline constexpr int kBuiltInClipsVersion = 3;

// Every built-in clip, effects first, in the order the bank lists them.
const std::vector<ClipInfo>& BuiltInClips();
// The built-in clip of that name; nullptr when there is none.
const ClipInfo* FindBuiltInClip(std::string_view name);
// The sample rates a built-in clip renders at.
constexpr int kMinClipRate = 8000, kMaxClipRate = 192000;
// Renders a built-in clip at `rate` hertz (mono effects, stereo loops); nullopt for an unknown name or a rate
// outside [kMinClipRate, kMaxClipRate].
// Deterministic: the same name and rate give the same samples.
std::optional<synth::Buffer> RenderBuiltInClip(std::string_view name, int rate);

// A 16-bit PCM RIFF/WAVE file of the buffer (samples clipped to [-1, 1]).
std::vector<uint8_t> EncodeWav(const synth::Buffer& buffer);

}  // namespace nb::fe
