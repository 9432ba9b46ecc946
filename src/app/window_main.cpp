// The window mode: where the game starts, and the frame loop from the first frame to the window closing.
#include "app/window_main.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/replay_run.h"
#include "flow/scene_loader.h"
#include "frontend/frame_times.h"
#include "frontend/game_window.h"
#include "frontend/render/renderer.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/replay.h"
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

#ifdef __EMSCRIPTEN__
// The browser's page: the browser calls a frame at a time, so the game lives on the heap past main.
struct PageGame {
    std::unique_ptr<fe::GameWindow> window;
    std::unique_ptr<HeadlessRun> run;
    bool reports = false;  // a script or the bot plays: the page shows the report once the run ends
    double last = 0;
    long long frame = 0;
};
PageGame* g_page = nullptr;
bool g_storeChanged = false;

void NoteStoreChanged() {
    g_storeChanged = true;
}

// Copies the store to IndexedDB (the page's persist), at most once a frame.
void PersistIfChanged() {
    if (!g_storeChanged) return;
    g_storeChanged = false;
    EM_ASM({ if (Module.persist) Module.persist(); });
}

void EndPage(PageGame& page) {
    emscripten_cancel_main_loop();
    const std::string report = page.run->ReportJson();
    PersistIfChanged();
    EM_ASM({ if (Module.onReport) Module.onReport(UTF8ToString($0)); }, report.c_str());
}

void PageFrame(void* arg) {
    PageGame& page = *static_cast<PageGame*>(arg);
    const double now = emscripten_get_now() / 1000;
    const double dt = page.last > 0 ? now - page.last : 1.0 / 60;
    page.last = now;
    page.run->FeedInputs();
    const bool open = page.window->Frame(dt);
    if (++page.frame == 1) EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    const bool going = page.run->TrackWindowFrame();
    PersistIfChanged();
    if (!open || (page.reports && !going)) EndPage(page);
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The page's visibilitychange: a hidden tab holds the game (time and sound) as focus loss does.
extern "C" EMSCRIPTEN_KEEPALIVE void nb_web_page_hidden(int hidden) {
    if (g_page && g_page->window) g_page->window->SetHeld(hidden != 0);
    if (hidden) EM_ASM({ if (Module.persist) Module.persist(); });
}
#endif

bool DisplayAvailable(std::string& why) {
#ifdef __EMSCRIPTEN__
    (void)why;
    return true;  // the page's canvas
#endif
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
    const bool recording = !o.recordFile.empty();
    // Frames are tracked (result, waves, downloads) when something is to be written at the end.
    const bool tracking = recording || !o.reportFile.empty();
    Replay replay;
    ReplayRecorder recorder(replay);
    auto prepare = o.run.prepare;
    o.run.prepare = [&](Engine& engine) {
        if (prepare) prepare(engine);
        // A player's terminal shows what went wrong, not the game's running commentary.
        engine.log().SetEcho(true, o.verbose ? LogLevel::Info : LogLevel::Warning);
        engine.log().EchoEarlier();
        if (o.window.assetsDir.empty()) o.window.assetsDir = engine.config().assetsDir;
        window = fe::GameWindow::Open(o.window, engine, windowError);
        // What the run starts from is taken before the script's settings or the level change anything.
        if (window && recording) {
            BeginReplay(replay, o.run, o.startAtLevel, engine);
            window->SetRecorder(&recorder);
        }
    };
    std::unique_ptr<HeadlessRun> run;
    o.run.screenshot = [&](const std::string& name) {
        if (!window) return;
        // The labels of the pictured frame go beside it, so a picture's words can be checked as text.
        window->RequestScreenshot(name, [&](const std::filesystem::path& png) {
            if (!run) return;
            std::filesystem::path labels = png;
            labels.replace_extension(".labels.json");
            std::string why;
            if (Files::WriteAtomic(labels, run->ShownLabelsJson() + "\n", &why))
                run->engine().log().Info("screenshot labels: " + labels.string());
            else
                run->engine().log().Error("screenshot labels not written: " + why);
        });
    };
    run = StartWindowGame(o, window, error);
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
#ifdef __EMSCRIPTEN__
    // main returns; the browser then calls a frame at a time, and the page shows the report at the end.
    (void)pressF12;
    g_page = new PageGame{std::move(window), std::move(run), o.run.autoplay || !o.run.scriptText.empty()};
    Files::SetPersistHook(NoteStoreChanged);
    emscripten_set_main_loop_arg(PageFrame, g_page, 0, 0);
    return 0;
#endif
    if (o.screenshotAtFrame == 1) pressF12();
    // A recorded run waits for its transfers before each frame, as a headless run does, so that its replay
    // meets the same frames whatever the network's speed.
    auto feed = [&] {
        run->FeedInputs();  // the bot or the script, when one plays, for the next frame
        if (recording) run->SettleTransfers();
    };
    feed();
    window->Run(o.quitAfterFrames, [&](long long frame) {
        if (tracking) run->TrackWindowFrame();
        const bool last = window->closing() || (o.quitAfterFrames > 0 && frame >= o.quitAfterFrames);
        if (!last) feed();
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
        const fe::FrameStats& s = window->renderer().stats();
        std::printf("graphics quality: %s%s, 3D picture %dx%d\n", fe::QualityName(window->quality()),
                    window->choosingQuality() ? " (still measuring)" : "", s.sceneWidth, s.sceneHeight);
        std::fflush(stdout);
    }
    window.reset();  // before the engine it draws
    int code = 0;
    if (recording) {
        std::string why;
        if (!Files::WriteAtomic(o.recordFile, EncodeReplay(replay), &why)) {
            error = "cannot write the replay " + o.recordFile + ": " + why;
            code = 2;
        }
    }
    if (!o.reportFile.empty()) {
        std::string why;
        if (!WriteReport(o.reportFile, run->ReportJson(), &why)) {
            error += (error.empty() ? "" : "; ") + ("cannot write the report " + o.reportFile + ": " + why);
            code = 2;
        }
    }
    return code;
}

}  // namespace nb
