// Frames per second of the window on world 1 level 1 with 100 enemies at 720×1280, against a bare
// clear-and-swap loop on the same window in the same run. Runs on SDL's offscreen video driver (EGL; Mesa's
// llvmpipe on a machine without a GPU) unless SDL_VIDEODRIVER says otherwise; LP_NUM_THREADS defaults to 2.
//
// The enemies stand still between the player's reach and the spawn ring, tough enough never to die, and the
// player turns a little every frame, so the beam keeps revealing some and leaving others in the dark.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/runner.h"
#include "frontend/game_window.h"
#include "frontend/render/renderer.h"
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
            bench::AddCrowdContent(e, 1e6);  // they stand all but still
            fe::GameWindowOptions w;
            w.window.width = 720;
            w.window.height = 1280;
            w.window.vsync = false;
            w.assetsDir = o.assetsDir;
            w.sound = false;
            w.actions = GameInputActions();
            window = fe::GameWindow::Open(w, e, error);
        };
        run = std::make_unique<HeadlessRun>(o);
        if (!run->Start(error) || !window) throw std::runtime_error(error);
        while (!run->spawner() || run->engine().time().time() < 2) window->Frame(1.0 / 60);
        bench::ScatterCrowd(*run, 100);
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
    for (auto _ : state) {
        l.Frame();
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["enemies"] = l.enemies;
    state.counters["models"] = l.window->renderer().stats().modelInstances;
}

// The picture alone: the same frame drawn again without stepping the game.
void BM_DrawFrame(benchmark::State& state) {
    WindowedLevel& l = Level();
    int w = 0, h = 0;
    l.window->window().DrawableSize(w, h);
    for (auto _ : state) {
        l.window->renderer().Render(l.run->engine(), w, h);
        l.window->window().Swap();
        glFinish();
    }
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
        std::printf("\n%-60s %10s %10s\n", "wall time per frame (same run)", "ms", "x clear");
        for (const auto& [name, t] : real_)
            std::printf("%-60s %10.2f %10.1f\n", name.c_str(), t, t / base->second);
    }

private:
    std::map<std::string, double> real_;
};

}  // namespace
}  // namespace nb

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nb::RealTimeRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
