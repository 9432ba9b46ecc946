// The window mode: where the game starts, and the frame loop from the first frame to the window closing.
#include "app/window_main.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "flow/scene_loader.h"
#include "frontend/frame_times.h"
#include "frontend/game_window.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "player/input_actions.h"

namespace nb {

namespace {

const auto kProcessStart = std::chrono::steady_clock::now();

// Where the window's game begins: the boot scene with its start sequence (logo, terms, content, then the
// menu, the tutorial or the level left unfinished), as on a phone; a level chosen on the command line starts
// at once, and its "main menu" buttons then lead to the menu.
// `window` is the one the start opened on the game's engine: a start that fails closes it before that engine
// goes.
std::unique_ptr<HeadlessRun> StartWindowGame(const WindowRunOptions& o, std::unique_ptr<fe::GameWindow>& window,
                                             std::string& error) {
    RunOptions run = o.run;
    run.boot = !o.startAtLevel;
    auto game = std::make_unique<HeadlessRun>(run);
    if (!game->Start(error)) {
        window.reset();
        return nullptr;
    }
    if (SceneLoader* loader = game->sceneLoader()) loader->onMainMenuRequested = nullptr;
    return game;
}

}  // namespace

bool DisplayAvailable(std::string& why) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    std::error_code ec;
    bool drm = std::filesystem::exists("/dev/dri/card0", ec);
    // Without a desktop session or a console SDL could draw on, say so rather than let its back ends print
    // their own complaints first.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER") && !drm) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // SDL falls back on its offscreen and dummy drivers, which show nothing: they count only when asked for.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if ((driver == "offscreen" || driver == "dummy") && !set("SDL_VIDEODRIVER")) {
        why = "SDL found no display to open a window on";
        return false;
    }
    return true;
}

int RunWindow(WindowRunOptions o, std::string& error) {
    std::unique_ptr<fe::GameWindow> window;
    std::string windowError;
    o.run.printWaves = false;
    o.run.timeLimit = 0;
    // The player's own game keeps its rendered sounds in the user's cache folder; a run on a given data
    // folder (tests, pictures for the docs) keeps them there, touching nothing of the user's.
    if (o.window.soundCacheDir.empty())
        o.window.soundCacheDir = o.run.dataDir.empty() ? Files::DefaultCacheDirectory() : o.run.dataDir / "cache";
    if (o.run.dataDir.empty()) o.run.dataDir = Files::DefaultDataDirectory();
    if (o.window.assetsDir.empty()) o.window.assetsDir = o.run.assetsDir;
    // The window knows no game: what its keys and game controllers mean comes from here.
    if (o.window.actions.empty()) o.window.actions = GameInputActions();
    if (o.window.focusReturnAction.empty()) o.window.focusReturnAction = kFocusReturnAction;
    // The window opens as soon as the engine exists, so the level is laid out for its real size from the
    // start.
    auto prepare = o.run.prepare;
    o.run.prepare = [&](Engine& engine) {
        if (prepare) prepare(engine);
        // A player's terminal shows what went wrong, not the game's running commentary.
        engine.log().SetEcho(true, o.verbose ? LogLevel::Info : LogLevel::Warning);
        engine.log().EchoEarlier();
        if (o.window.assetsDir.empty()) o.window.assetsDir = engine.config().assetsDir;
        window = fe::GameWindow::Open(o.window, engine, windowError);
    };
    o.run.screenshot = [&](const std::string& name) {
        if (window) window->RequestScreenshot(name);
    };
    std::unique_ptr<HeadlessRun> run = StartWindowGame(o, window, error);
    if (!run) return 2;
    if (!window) {
        error = windowError;
        return 2;
    }
    auto pressF12 = [] {
        // F12 as a player presses it, before the frame it pictures.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F12;
        SDL_PushEvent(&e);
    };
    if (o.screenshotAtFrame == 1) pressF12();
    run->FeedInputs();
    window->Run(o.quitAfterFrames, [&](long long frame) {
        run->FeedInputs();  // the bot or the script, when one plays, for the next frame
        if (frame == 1 && o.quitAfterFrames > 0) {
            // How long the start took, for the benchmarks.
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart)
                    .count();
            std::printf("first frame: %.1f ms after start\n", ms);
            std::fflush(stdout);
        }
        if (frame + 1 == o.screenshotAtFrame) pressF12();
        if (o.screenshotEvery > 0 && (frame + 1) % o.screenshotEvery == 0) pressF12();
    });
    if (o.quitAfterFrames > 0) {
        std::printf("%s\n", fe::FrameTimeLine(fe::SummarizeFrameTimes(window->frameTimes())).c_str());
        std::fflush(stdout);
    }
    window.reset();  // before the engine it draws
    return 0;
}

}  // namespace nb
