// Fuzz target: the replay file's reader, what it accepts written and read back unchanged, the run's options
// taken from it, and its first frames applied to an engine with the menu's scene.
#include <string>

#include "app/replay_run.h"
#include "fuzz_support.h"
#include "game/register.h"
#include "platform/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nb;
    static const bool registered = (RegisterGameComponents(), true);
    (void)registered;
    Replay replay;
    std::string error;
    if (!DecodeReplay(fuzz::Text(data, size), replay, error)) {
        // The message goes to a terminal: the file's bytes are never echoed raw.
        for (char c : error)
            fuzz::Require(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
                          "a replay error is printable ASCII");
        fuzz::Require(replay == Replay{}, "a refused replay leaves nothing half-read");
        return 0;
    }
    Replay again;
    fuzz::Require(DecodeReplay(EncodeReplay(replay), again, error), "a written replay reads back");
    fuzz::Require(again == replay, "a replay reads back unchanged");
    RunOptions base, options;
    if (!ReplayRunOptions(replay, base, options, error)) return 0;
    Engine engine(fuzz::Config());
    engine.LoadScene("MainMenu");
    for (std::size_t i = 0; i < replay.frames.size() && i < 8; ++i) {
        ApplyReplayFrame(engine, replay.frames[i]);
        if (!replay.frames[i].held) engine.Step(replay.frames[i].seconds);
    }
    return 0;
}
