// Frames per second of the window on a level scene with a crowd of enemies, against a bare clear-and-swap loop
// on the same window in the same run. Runs on SDL's offscreen video driver (EGL; Mesa's llvmpipe on a machine
// without a GPU) unless SDL_VIDEODRIVER says otherwise; LP_NUM_THREADS defaults to 2.
//
// Options before Google Benchmark's own: --size WxH (default 720x1280), --enemies N (100), --scene NAME (a
// level scene: neighborhood, Cemetery, "Old Gas Station"; default neighborhood), --quality low|medium|high
// (high), --no-light-culling (every light shades every model, to compare with).
//
// The enemies stand still between the player's reach and the spawn ring, tough enough never to die, and the
// player turns a little every frame, so the beam keeps revealing some and leaving others in the dark.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "frontend/game_window.h"
#include "frontend/render/renderer.h"
#include "frontend/render/scene_renderer.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/statics.h"
#include "player/input_actions.h"
#include "player/lamp.h"
#include "player/player.h"
#include "support/crowd.h"

namespace nb {
namespace {

// What the command line chose.
struct Setup {
    int width = 720, height = 1280;
    int enemies = 100;
    std::string scene = "neighborhood";
    std::string quality = "high";
    bool cullLights = true;
};
Setup g_setup;

// Takes this benchmark's own options out of argv; false with a message on a bad one.
bool ReadSetup(int& argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--size") {
            const char* v = value();
            if (!v || std::sscanf(v, "%dx%d", &g_setup.width, &g_setup.height) != 2 || g_setup.width < 64 ||
                g_setup.height < 64 || g_setup.width > 8192 || g_setup.height > 8192) {
                std::fprintf(stderr, "--size needs WIDTHxHEIGHT (64 to 8192)\n");
                return false;
            }
        } else if (a == "--enemies") {
            const char* v = value();
            char* end = nullptr;
            long n = v ? std::strtol(v, &end, 10) : -1;
            if (!v || *end || n < 0 || n > 5000) {
                std::fprintf(stderr, "--enemies needs a count from 0 to 5000\n");
                return false;
            }
            g_setup.enemies = static_cast<int>(n);
        } else if (a == "--scene") {
            const char* v = value();
            if (!v || !*v) {
                std::fprintf(stderr, "--scene needs a level scene's name\n");
                return false;
            }
            g_setup.scene = v;
        } else if (a == "--quality") {
            const char* v = value();
            if (!v || !fe::QualityNamed(v)) {
                std::fprintf(stderr, "--quality needs low, medium or high\n");
                return false;
            }
            g_setup.quality = v;
        } else if (a == "--no-light-culling") {
            g_setup.cullLights = false;
        } else {
            rest.push_back(argv[i]);
        }
    }
    argc = static_cast<int>(rest.size());
    for (int i = 0; i < argc; ++i) argv[i] = rest[static_cast<std::size_t>(i)];
    return true;
}

// CPU time of the whole process, every thread (the rasteriser's too), in ms: on a loaded machine the wall
// time waits for cores, the work does not.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The level and its window, made once: a process has one GL context to measure on.
struct WindowedLevel {
    std::unique_ptr<HeadlessRun> run;
    std::unique_ptr<fe::GameWindow> window;
    int enemies = 0;

    WindowedLevel() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        statics::ResetAll();
        RunOptions o;
        const char* assets = std::getenv("NIGHTBEAM_ASSETS");
        o.assetsDir = assets && *assets ? assets : NB_TEST_ASSETS_DIR;
        o.printWaves = false;
        o.timeLimit = 0;
        std::string error;
        o.prepare = [&](Engine& e) {
            bench::AddCrowdContent(e, 1e6, g_setup.scene);  // they stand all but still
            fe::GameWindowOptions w;
            w.window.width = g_setup.width;
            w.window.height = g_setup.height;
            w.quality = g_setup.quality;
            w.window.vsync = false;
            w.assetsDir = o.assetsDir;
            w.sound = false;
            w.actions = GameInputActions();
            window = fe::GameWindow::Open(w, e, error);
        };
        run = std::make_unique<HeadlessRun>(o);
        if (!run->Start(error) || !window) throw std::runtime_error(error);
        window->renderer().scene().SetLightCulling(g_setup.cullLights);
        while (!run->spawner() || run->engine().time().time() < 2) window->Frame(1.0 / 60);
        bench::ScatterCrowd(*run, g_setup.enemies);
        Engine& e = run->engine();
        for (int i = 0; i < 30; ++i) Frame();  // rise from the ground, first poses, glyphs and shaders built
        enemies = static_cast<int>(e.FindObjectsOfType<Enemie>().size());
    }

    void Frame() {
        run->player()->transform().Rotate({0, 1.5f, 0});
        run->lamp()->Capacity = run->lamp()->MaxCapacity;
        window->Frame(1.0 / 60);
    }
};

WindowedLevel& Level() {
    static WindowedLevel level;
    return level;
}

// What a player's frame costs: the engine's step, the picture, the swap (finished before the clock stops).
void BM_GameFrame(benchmark::State& state) {
    WindowedLevel& l = Level();
    const double cpu = ProcessCpuMs();
    for (auto _ : state) {
        l.Frame();
        glFinish();
    }
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpu) / static_cast<double>(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["enemies"] = l.enemies;
    state.counters["models"] = l.window->renderer().stats().modelInstances;
    state.counters["lights"] = l.window->renderer().stats().lightDraws;
}

// The picture alone: the same frame drawn again without stepping the game.
void BM_DrawFrame(benchmark::State& state) {
    WindowedLevel& l = Level();
    int w = 0, h = 0;
    l.window->window().DrawableSize(w, h);
    const double cpu = ProcessCpuMs();
    for (auto _ : state) {
        l.window->renderer().Render(l.run->engine(), w, h);
        l.window->window().Swap();
        glFinish();
    }
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpu) / static_cast<double>(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The baseline: clear the same window and swap it.
void BM_ClearAndSwap(benchmark::State& state) {
    WindowedLevel& l = Level();
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        l.window->window().Swap();
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Prints each frame's wall time as a multiple of the clear-and-swap loop's, measured in the same run.
class RealTimeRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                real_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = real_.find("BM_ClearAndSwap/min_time:2.000/real_time");
        if (base == real_.end() || base->second <= 0) return;
        const WindowedLevel& l = Level();
        const fe::FrameStats& s = l.window->renderer().stats();
        std::printf("\n%s, %dx%d, %d enemies, quality %s (3D %dx%d), light culling %s\n", g_setup.scene.c_str(),
                    g_setup.width, g_setup.height, l.enemies, g_setup.quality.c_str(), s.sceneWidth, s.sceneHeight,
                    g_setup.cullLights ? "on" : "off");
        std::printf("%-60s %10s %10s\n", "wall time per frame (same run)", "ms", "x clear");
        for (const auto& [name, t] : real_)
            std::printf("%-60s %10.2f %10.1f\n", name.c_str(), t, t / base->second);
    }

private:
    std::map<std::string, double> real_;
};

}  // namespace
}  // namespace nb

int main(int argc, char** argv) {
    if (!nb::ReadSetup(argc, argv)) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nb::RealTimeRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
