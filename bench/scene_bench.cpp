// Cost of unloading a scene with N root objects, each with a component in the frame lists, beside
// building the same scene: unloading should grow with N as building does (linear), not with N². And the
// engine's bounded document reader beside the JSON library's plain parse of the same scene file.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "support/ratio.h"

namespace nb {
namespace {

class Mover : public Component {
public:
    int steps = 0;

protected:
    void Update() override { ++steps; }
    void FixedUpdate() override { ++steps; }
    void LateUpdate() override { ++steps; }
};

EngineConfig Config() {
    EngineConfig c;
    c.assetsDir = NB_TEST_ASSETS_DIR;
    return c;
}

std::string SceneOf(int roots) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < roots; ++i)
        text += std::string(i ? "," : "") + R"({"name": "R)" + std::to_string(i) +
                R"(", "components": [{"type": "BenchMover"}]})";
    return text + "]}";
}

// Builds and activates the scene (the baseline: what a load costs).
void BM_LoadScene(benchmark::State& state) {
    ComponentRegistry::Global().Register<Mover>("BenchMover");
    const std::string scene = SceneOf(static_cast<int>(state.range(0)));
    Engine engine(Config());
    engine.RegisterSceneSource("Many", scene);
    for (auto _ : state) {
        engine.LoadScene("Many");
        state.PauseTiming();
        engine.UnloadSceneAsync("Many");
        engine.Step(1.0 / 60);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Unloads the scene: every root destroyed and taken out of the frame lists.
void BM_UnloadScene(benchmark::State& state) {
    ComponentRegistry::Global().Register<Mover>("BenchMover");
    const std::string scene = SceneOf(static_cast<int>(state.range(0)));
    Engine engine(Config());
    engine.RegisterSceneSource("Many", scene);
    for (auto _ : state) {
        state.PauseTiming();
        engine.LoadScene("Many");
        engine.Step(1.0 / 60);  // started, so every list holds them
        state.ResumeTiming();
        engine.UnloadSceneAsync("Many");
        engine.Step(1.0 / 60);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

const std::string& NeighborhoodText() {
    static const std::string text =
        Files::ReadAll(std::string(NB_TEST_ASSETS_DIR) + "/scenes/neighborhood.json").value_or("{}");
    return text;
}

void BM_PlainJsonParse(benchmark::State& state) {
    const std::string& text = NeighborhoodText();
    for (auto _ : state) {
        auto json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, true, true);
        benchmark::DoNotOptimize(json);
    }
}

// Depth-bounded, with member paths for refused numbers.
void BM_DataDocumentParse(benchmark::State& state) {
    const std::string& text = NeighborhoodText();
    for (auto _ : state) {
        std::string error;
        auto doc = DataDocument::Parse(text, &error);
        benchmark::DoNotOptimize(doc);
    }
}

BENCHMARK(BM_PlainJsonParse);
BENCHMARK(BM_DataDocumentParse);
BENCHMARK(BM_LoadScene)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnloadScene)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
    for (const char* n : {"5000", "10000", "20000"})
        bench::AddRatio(std::string("unload / load of ") + n + " roots", std::string("BM_UnloadScene/") + n,
                        std::string("BM_LoadScene/") + n);
    bench::AddRatio("unload of 20000 roots / unload of 10000 (2 = linear)", "BM_UnloadScene/20000",
                    "BM_UnloadScene/10000");
    bench::AddRatio("bounded document reader / plain JSON parse (neighborhood)", "BM_DataDocumentParse",
                    "BM_PlainJsonParse");
    return true;
}();

}  // namespace
}  // namespace nb

NB_BENCH_MAIN_WITH_RATIOS()
