// What the window's frame loop asks of the sound system; the SDL_mixer player implements it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace nb {
class Engine;
}

namespace nb::fe {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Becomes the engine's sound sink and starts following the loaded scenes' music channels.
    virtual void Attach(Engine& engine) = 0;
    // Stops listening to the engine (call before the engine is destroyed).
    virtual void Detach() = 0;
    // Once a frame after the engine's step: music channels, the listener (main camera), finished voices.
    virtual void Update(double realSeconds) = 0;
    // Focus loss or minimising holds every sound; false resumes them.
    virtual void SetPaused(bool paused) = 0;
};

// The SDL_mixer player on the default audio device (SDL's dummy or disk driver in tests). `assetsDir` is the
// content folder in use; clips rendered from their recipes are kept under `soundCache` (empty: not kept).
// nullptr, with `error` set, when no device opens: the game then runs silent and renders nothing.
std::unique_ptr<AudioOutput> OpenAudioOutput(const std::string& assetsDir, std::string& error,
                                             const std::filesystem::path& soundCache = {});

}  // namespace nb::fe
