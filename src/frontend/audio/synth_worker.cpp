// The browser's sound worker (nightbeam-synth.js): renders a built-in clip off the page's thread and sends
// back its WAV image, so a music loop that takes a second or more to synthesize never holds a frame.
#include <emscripten.h>

#include <charconv>
#include <string_view>

#include "frontend/audio/sound_bank.h"

// The message is "<rate> <name>"; the answer is the WAV image, empty for an unknown clip or a bad rate.
extern "C" EMSCRIPTEN_KEEPALIVE void nb_render_clip(char* data, int size) {
    const std::string_view message(data, size > 0 ? static_cast<std::size_t>(size) : 0);
    const std::size_t space = message.find(' ');
    int rate = 0;
    std::vector<uint8_t> wav;
    if (space != std::string_view::npos &&
        std::from_chars(message.data(), message.data() + space, rate).ec == std::errc())
        if (auto clip = nb::fe::RenderBuiltInClip(message.substr(space + 1), rate))
            wav = nb::fe::EncodeWav(*clip);
    emscripten_worker_respond(reinterpret_cast<char*>(wav.data()), static_cast<int>(wav.size()));
}
