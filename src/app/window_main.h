// The game in a window: which start the window plays, and the window's run from first frame to close.
#pragma once

#include <string>

#include "app/runner.h"
#include "frontend/game_window.h"

namespace nb {

struct WindowRunOptions {
    RunOptions run;                   // seed, content, data folder, world and level to start at
    bool startAtLevel = false;        // a world, level or survival was chosen: skip the boot sequence
    fe::GameWindowOptions window;     // size, fullscreen, frame cap
    long long quitAfterFrames = 0;    // > 0: close after this many drawn frames (smoke tests, benchmarks)
    long long screenshotAtFrame = 0;  // > 0: press F12 before this frame (pictures for the docs)
    long long screenshotEvery = 0;    // > 0: press F12 before every such frame (looking through a run)
    bool verbose = false;             // every log line on stderr, not only warnings and errors
    std::string recordFile;           // non-empty: the run's replay is written there when the window closes
    std::string reportFile;           // non-empty: the run's report, as a headless run's ("-": stdout)
};

// True when SDL can open windows here; otherwise false with the reason.
bool DisplayAvailable(std::string& why);

// Opens the window, starts the game and runs it until the window closes. Returns the process exit code
// (0 when the window closed normally, 2 when the game or the window could not start or the replay or report
// could not be written, with `error` set).
int RunWindow(WindowRunOptions options, std::string& error);

}  // namespace nb
