// Cost of one engine frame with N updating components and M routines, beside a plain loop of virtual calls
// and beside bare coroutine resumes.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "support/ratio.h"

namespace nb {
namespace {

// The least a frame step can do: one virtual call that touches the object.
class Ticker : public Component {
public:
    int ticks = 0;
    Routine Sleep() { co_await Wait::Seconds(1e9); }
    Routine EveryFrame() {
        for (;;) {
            ++ticks;
            co_await Wait::Frame();
        }
    }

protected:
    void Update() override { ++ticks; }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainTicker : PlainBase {
    int ticks = 0;
    void Update() override { ++ticks; }
};

EngineConfig Config() {
    EngineConfig c;
    c.assetsDir = NB_TEST_ASSETS_DIR;
    return c;
}

void BM_VirtualLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < n; ++i) objects.push_back(std::make_unique<PlainTicker>());
    for (auto _ : state) {
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// N components with an Update, no routines.
void BM_FrameComponents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(Config());
    for (int i = 0; i < n; ++i) engine.CreateObject("T")->AddComponent<Ticker>();
    engine.Step(1.0 / 60);  // Start
    for (auto _ : state) {
        engine.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// M routines waiting on a far-off time: a frame should not pay for them.
void BM_FrameWaitingRoutines(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    Engine engine(Config());
    auto* owner = engine.CreateObject("Owner")->AddComponent<Ticker>();
    for (int i = 0; i < m; ++i) owner->StartRoutine(owner->Sleep());
    engine.Step(1.0 / 60);
    for (auto _ : state) {
        engine.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * m);
}

// M routines resumed on every frame (the costly kind: "wait a frame" loops).
void BM_FrameResumedRoutines(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    Engine engine(Config());
    auto* owner = engine.CreateObject("Owner")->AddComponent<Ticker>();
    for (int i = 0; i < m; ++i) owner->StartRoutine(owner->EveryFrame());
    engine.Step(1.0 / 60);
    for (auto _ : state) {
        engine.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * m);
}

// The floor under a routine resumed every frame: M bare C++ coroutines with the same body (count, then
// suspend), resumed in turn by their handles, with no scheduler at all.
struct BareTask {
    struct promise_type {
        BareTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> h;
};
BareTask BareLoop(int& ticks) {
    for (;;) {
        ++ticks;
        co_await std::suspend_always{};
    }
}

void BM_BareCoroutineResume(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    int ticks = 0;
    std::vector<std::coroutine_handle<BareTask::promise_type>> handles;
    for (int i = 0; i < m; ++i) handles.push_back(BareLoop(ticks).h);
    for (auto h : handles) h.resume();
    for (auto _ : state) {
        for (auto h : handles) h.resume();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(ticks);
    for (auto h : handles) h.destroy();
    state.SetItemsProcessed(state.iterations() * m);
}

// Both at once: N components and M routines resumed every frame.
void BM_FrameMixed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(Config());
    for (int i = 0; i < n; ++i) {
        auto* t = engine.CreateObject("T")->AddComponent<Ticker>();
        t->StartRoutine(t->EveryFrame());
    }
    engine.Step(1.0 / 60);
    for (auto _ : state) {
        engine.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_VirtualLoop)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FrameComponents)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FrameWaitingRoutines)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FrameResumedRoutines)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BareCoroutineResume)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FrameMixed)->Arg(100)->Arg(1000)->Arg(10000);

const bool kRatios = [] {
    for (const char* n : {"100", "1000", "10000"}) {
        std::string s = n;
        bench::AddRatio("frame with " + s + " components / plain virtual loop", "BM_FrameComponents/" + s,
                        "BM_VirtualLoop/" + s);
        bench::AddRatio("frame with " + s + " waiting routines / plain loop of " + s,
                        "BM_FrameWaitingRoutines/" + s, "BM_VirtualLoop/" + s);
        bench::AddRatio("frame with " + s + " resumed routines / plain loop of " + s,
                        "BM_FrameResumedRoutines/" + s, "BM_VirtualLoop/" + s);
        bench::AddRatio("frame with " + s + " resumed routines / " + s + " bare coroutine resumes",
                        "BM_FrameResumedRoutines/" + s, "BM_BareCoroutineResume/" + s);
        bench::AddRatio("frame with " + s + " components + routines / plain loop", "BM_FrameMixed/" + s,
                        "BM_VirtualLoop/" + s);
    }
    return true;
}();

}  // namespace
}  // namespace nb

NB_BENCH_MAIN_WITH_RATIOS()
