// The window mode: the game's start, the main-menu stand-in, the frame loop.
#include "app/window_main.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "flow/scene_loader.h"
#include "frontend/game_window.h"
#include "platform/engine.h"
#include "platform/files.h"

namespace nb {

namespace {

const auto kProcessStart = std::chrono::steady_clock::now();

// Where the window's game begins. Today: the chosen story level (world 1 level 1 by default) through the
// headless runner's start; the boot scene with its logo and main menu takes over here once it is built.
bool StartWindowGame(HeadlessRun& run, std::string& error) {
    if (!run.Start(error)) return false;
    // Until the menus exist, "main menu" replays the current world from its first level.
    if (SceneLoader* loader = run.sceneLoader()) {
        loader->onMainMenuRequested = [loader](const char*) {
            int world = loader->SelectedWorld ? loader->SelectedWorld->WorldId : 0;
            loader->Select(world, 0);
            loader->StartRoutine(loader->DebugLoadLevelScene(world, 0));
        };
    }
    return true;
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
    if (o.run.dataDir.empty()) o.run.dataDir = Files::DefaultDataDirectory();
    if (o.window.assetsDir.empty()) o.window.assetsDir = o.run.assetsDir;
    // The window opens as soon as the engine exists, so the level is laid out for its real size from the start.
    auto prepare = o.run.prepare;
    o.run.prepare = [&](Engine& engine) {
        if (prepare) prepare(engine);
        engine.log().SetEcho(true);
        if (o.window.assetsDir.empty()) o.window.assetsDir = engine.config().assetsDir;
        window = fe::GameWindow::Open(o.window, engine, windowError);
    };
    HeadlessRun run(o.run);
    if (!StartWindowGame(run, error)) return 2;
    if (!window) {
        error = windowError;
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    if (o.quitAfterFrames > 0) {
        // A fixed number of frames at the real frame time, then report how long the first one took.
        for (long long i = 0; i < o.quitAfterFrames; ++i) {
            if (i + 1 == o.screenshotAtFrame) {
                SDL_Event e{};
                e.type = SDL_KEYDOWN;
                e.key.keysym.sym = SDLK_F12;
                SDL_PushEvent(&e);
            }
            auto now = Clock::now();
            bool open = window->Frame(std::chrono::duration<double>(now - last).count());
            last = now;
            if (i == 0) {
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - kProcessStart).count();
                std::printf("first frame: %.1f ms after start\n", ms);
                std::fflush(stdout);
            }
            if (!open) break;
        }
    } else {
        window->Run();
    }
    window.reset();
    return 0;
}

}  // namespace nb
