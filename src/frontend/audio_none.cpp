// The sound system's stand-in while the build has no SDL_mixer player: the game runs silent.
#include "frontend/audio_output.h"

namespace nb::fe {

std::unique_ptr<AudioOutput> OpenAudioOutput(const std::string& /*assetsDir*/, std::string& error) {
    error = "built without sound";
    return nullptr;
}

}  // namespace nb::fe
