// Cost of loading the game's worksheet beside parsing its XML alone, and of a lookup beside a plain hash-map
// find.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/statics.h"
#include "support/ratio.h"
#include "text/localization_manager.h"

namespace nb {
namespace {

// Freed heap pages stay with the process from one iteration to the next. Left to itself, glibc hands the
// top of the heap back when a load's blocks are put away (untimed) and the next load faults each page in
// again, a cost of the loop rather than of the load, which a parse alone, whose blocks stay below the
// threshold, never pays. MALLOC_TRIM_THRESHOLD_ in the environment (131072 is glibc's own) overrides.
const bool kKeepHeapPages = [] {
    if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

EngineConfig Config() {
    EngineConfig c;
    c.assetsDir = NB_TEST_ASSETS_DIR;
    return c;
}

// The game's worksheet and a manager (default settings, start language "en") to load it into.
struct Fixture {
    Fixture() : engine((statics::ResetAll(), Config())) {
        auto text = engine.resources().LoadText("Localization");
        if (text) xml = *text;
        manager = engine.CreateObject("Localization")->AddComponent<LocalizationManager>();
        engine.log().SetCapacity(64);  // the start-language line of every load would pile up otherwise
    }
    Engine engine;
    std::string xml;
    LocalizationManager* manager = nullptr;
};

void BM_PugixmlParse(benchmark::State& state) {
    Fixture f;
    if (f.xml.empty()) return state.SkipWithError("no worksheet");
    for (auto _ : state) {
        pugi::xml_document doc;
        auto result =
            doc.load_buffer(f.xml.data(), f.xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                            pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.xml.size()));
}

// A load into a fresh manager, as at start-up of a fresh process; putting the previous manager and its
// worksheet away is not timed.
void BM_LoadWorksheet(benchmark::State& state) {
    Fixture f;
    if (f.xml.empty()) return state.SkipWithError("no worksheet");
    for (auto _ : state) {
        state.PauseTiming();
        f.engine.DestroyImmediate(&f.manager->gameObject());
        statics::ResetAll();  // a fresh process state: the records of earlier loads go
        f.manager = f.engine.CreateObject("Localization")->AddComponent<LocalizationManager>();
        state.ResumeTiming();
        f.manager->LoadFromText(f.xml);
        benchmark::DoNotOptimize(f.manager->GetStringsCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.xml.size()));
}

const std::string kKey = "ID_RESET_PROGRESS_QUESTION";

void BM_HashMapFind(benchmark::State& state) {
    Fixture f;
    f.manager->LoadFromText(f.xml);
    // The same ids and texts in a plain map.
    std::unordered_map<std::string, std::string> plain;
    f.manager->EnumStringsForLanguage(
        "en", [&](const std::string& k, const std::string& v) { plain.emplace(k, v); });
    std::string key = kKey;
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        auto it = plain.find(key);
        benchmark::DoNotOptimize(it->second.data());
    }
}

void BM_GetString(benchmark::State& state) {
    Fixture f;
    f.manager->LoadFromText(f.xml);
    std::string key = kKey;
    if (f.manager->GetString(key, "")->worksheetName() == "error") return state.SkipWithError("id missing");
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        StringInfoPtr info = f.manager->GetString(key, "");
        benchmark::DoNotOptimize(info->stringValue().data());
    }
}

BENCHMARK(BM_PugixmlParse);
BENCHMARK(BM_LoadWorksheet);
BENCHMARK(BM_HashMapFind);
BENCHMARK(BM_GetString);

const bool kRatios = [] {
    bench::AddRatio("load the game's worksheet / pugixml parse of the same text", "BM_LoadWorksheet",
                    "BM_PugixmlParse");
    bench::AddRatio("GetString of an existing id / unordered_map find of the same key", "BM_GetString",
                    "BM_HashMapFind");
    return true;
}();

}  // namespace
}  // namespace nb

NB_BENCH_MAIN_WITH_RATIOS()
