// One simulated frame of a level with N living enemies: walking, beam contacts, visibility, burning.
// The enemies come from the game's walker template, scattered around the player of the first world's scene,
// tough enough never to die; the player turns a little every frame so beam contacts keep changing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/runner.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/statics.h"
#include "player/lamp.h"
#include "player/player.h"
#include "support/crowd.h"
#include "support/ratio.h"

namespace nb {
namespace {

struct LevelWithEnemies {
    std::unique_ptr<HeadlessRun> run;

    explicit LevelWithEnemies(int n) {
        statics::ResetAll();
        RunOptions o;
        o.assetsDir = NB_TEST_ASSETS_DIR;
        o.printWaves = false;
        o.timeLimit = 0;
        o.prepare = [](Engine& e) { bench::AddCrowdContent(e, 20000); };
        run = std::make_unique<HeadlessRun>(o);
        std::string error;
        if (!run->Start(error)) throw std::runtime_error(error);
        while (!run->spawner() || run->engine().time().time() < 2) run->Step();
        bench::ScatterCrowd(*run, n);
        for (int i = 0; i < 5; ++i) Frame();  // first frames: models, scenarios
    }

    void Frame() {
        Player* p = run->player();
        p->transform().Rotate({0, 1.5f, 0});
        run->lamp()->Capacity = run->lamp()->MaxCapacity;  // keep it lit: burning is part of the frame
        run->engine().Step(1.0 / 60);
    }
};

void BM_LevelFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LevelWithEnemies level(n);
    for (auto _ : state) level.Frame();
    state.SetItemsProcessed(state.iterations() * n);
    Engine& e = level.run->engine();
    state.counters["enemies"] = static_cast<double>(e.FindObjectsOfType<Enemie>().size());
    // The same ring holds every crowd, so trigger contacts grow faster than the crowd: part of the growth
    // is the answer itself.
    state.counters["contacts"] = static_cast<double>(e.Service<Physics>().contactCount());
}

BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

const bool kRatios = [] {
    bench::AddRatio("frame with 10,000 enemies / with 1,000 (linear is 10)", "BM_LevelFrame/10000",
                    "BM_LevelFrame/1000");
    bench::AddRatio("frame with 1,000 enemies / with 100", "BM_LevelFrame/1000", "BM_LevelFrame/100");
    bench::AddRatio("frame with 100 enemies / empty level", "BM_LevelFrame/100", "BM_LevelFrame/0");
    bench::AddShare("frame with 100 enemies, of a 16.7 ms frame", "BM_LevelFrame/100", 1.0 / 60);
    bench::AddShare("frame with 1,000 enemies, of a 16.7 ms frame", "BM_LevelFrame/1000", 1.0 / 60);
    return true;
}();

}  // namespace
}  // namespace nb

NB_BENCH_MAIN_WITH_RATIOS()
