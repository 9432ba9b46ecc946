// Cost of the physics queries and of one fixed step with trigger contacts, each beside a plain scan of the
// same colliders with the same shape tests (no grid), measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/physics/shapes.h"
#include "support/ratio.h"

namespace nb {
namespace {

EngineConfig Config() {
    EngineConfig c;
    c.assetsDir = NB_TEST_ASSETS_DIR;
    return c;
}

// N colliders over the ring the game plays in (radius up to 30 around the origin): mostly enemy capsules,
// then blockers, weighting spheres and beam-like prisms, on three layers.
struct Field {
    // The order of these members matters: physics is initialised from *engine, so engine must be
    // declared first. The collider pointers belong to objects made by the engine and are only good
    // while the Field lives.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(Config());
    Physics& physics = engine->Service<Physics>();
    std::vector<Collider*> colliders;
    // The fixed seed makes two Fields of the same size draw the same numbers, so a service
    // benchmark and its scan measure the same colliders and the same queries. An extra draw
    // anywhere shifts all the draws after it.
    std::mt19937 rng{99};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // The square root spreads points evenly by area. A draw of 0.25 gives r = 15, and a disc of
    // radius 15 holds a quarter of the area of one of radius 30; without the root the points would
    // crowd the centre.
    Vector3 InRing() {
        float a = Uniform(0, 2 * kPi), r = 30 * std::sqrt(Uniform(0, 1));
        return {r * std::cos(a), 0, r * std::sin(a)};
    }

    // With `bodies`, every collider is a capsule on a Rigidbody. Otherwise i % 10 picks the kind:
    // 0 to 5 capsules, 6 and 7 boxes, 8 a trigger sphere, 9 a trigger prism.
    explicit Field(int n, bool bodies = false) {
        RegisterPhysicsComponents();
        for (int i = 0; i < n; ++i) {
            GameObject* g = engine->CreateObject(std::string("C").append(std::to_string(i)));
            g->transform().SetPosition(InRing());
            g->transform().SetEulerAngles({0, Uniform(0, 360), 0});
            // Layers cycle through 8, 9 and 10. As 3 and 10 share no factor, each kind of collider
            // turns up on all three layers, and kMask lets about two thirds of them through.
            g->SetLayer(8 + i % 3);
            int kind = bodies ? 0 : i % 10;
            if (kind < 6) {
                auto* c = g->AddComponent<CapsuleCollider>();
                c->SetRadius(0.4f), c->SetHeight(1.8f), c->SetCenter({0, 0.9f, 0});
                colliders.push_back(c);
                if (bodies) g->AddComponent<Rigidbody>();
            } else if (kind < 8) {
                auto* c = g->AddComponent<BoxCollider>();
                c->SetSize({Uniform(0.5f, 3), 2, Uniform(0.5f, 3)});
                colliders.push_back(c);
            } else if (kind < 9) {
                auto* c = g->AddComponent<SphereCollider>();
                c->SetRadius(Uniform(0.5f, 2));
                c->SetTrigger(true);
                colliders.push_back(c);
            } else {
                auto* c = g->AddComponent<PrismCollider>();
                c->SetPoints({{0, 0}, {-1.5f, 6}, {1.5f, 6}});
                c->SetHeight(2);
                c->SetTrigger(true);
                colliders.push_back(c);
            }
        }
        // One step before any timing, so the engine's first handling of the new objects stays out
        // of the measurements.
        engine->Step(1.0 / 50);
    }
};

struct SphereQuery {
    Vector3 center;
    float radius;
};
struct RayQuery {
    Vector3 origin, direction;
};

// The queries the game makes: spawn-point checks of 0.2, arrow checks of 1, second-chance sweeps of 3; rays
// of 7 units from a standing height.
std::vector<SphereQuery> SphereQueries(Field& f) {
    std::vector<SphereQuery> q;
    // Picked by i % 4, so of the 256 queries 128 have radius 0.2, 64 have radius 1 and 64 have
    // radius 3.
    const float radii[] = {0.2f, 0.2f, 1, 3};
    for (int i = 0; i < 256; ++i) q.push_back({f.InRing() + Vector3{0, 0.5f, 0}, radii[i % 4]});
    return q;
}
std::vector<RayQuery> RayQueries(Field& f) {
    std::vector<RayQuery> q;
    for (int i = 0; i < 256; ++i) {
        float a = f.Uniform(0, 2 * kPi);
        // The direction is level and of unit length, so the ray limit of 7 is a distance in world
        // units.
        q.push_back({f.InRing() + Vector3{0, 1, 0}, {std::cos(a), 0, std::sin(a)}});
    }
    return q;
}
const LayerMask kMask = LayerMask::Of(8) | LayerMask::Of(9);

// The plain scan, reading each collider's transform as the service does.
std::size_t ScanSphere(const std::vector<Collider*>& colliders, SphereQuery q, physics::Shape& s) {
    // `s` is the caller's scratch shape, rebuilt for each collider. The layer test comes first
    // because it is the cheapest and spares the other layers the shape building.
    std::size_t found = 0;
    for (Collider* c : colliders)
        if (kMask.Contains(c->gameObject().layer()) && BuildColliderShape(*c, s) &&
            physics::OverlapsSphere(s, q.center, q.radius))
            ++found;
    return found;
}
float ScanRay(const std::vector<Collider*>& colliders, RayQuery q, physics::Shape& s) {
    // `best` is both the answer and the ray's limit: after a hit at 5, later colliders are tested
    // only up to 5. It stays 7 when nothing is hit. `t` has no value until Raycast returns true,
    // so it may be read only after that.
    float best = 7, t;
    for (Collider* c : colliders)
        if (kMask.Contains(c->gameObject().layer()) && BuildColliderShape(*c, s) &&
            physics::Raycast(s, q.origin, q.direction, best, &t))
            best = std::min(best, t);
    return best;
}

// The plain scan over shapes built beforehand: what the grid alone is up against.
struct Built {
    // Parallel arrays: entry k of both describes the same collider. They are a snapshot, valid
    // only while no collider moves.
    std::vector<physics::Shape> shapes;
    std::vector<int> layers;
    explicit Built(const Field& f) {
        for (Collider* c : f.colliders) {
            physics::Shape s;
            BuildColliderShape(*c, s);
            shapes.push_back(std::move(s));
            layers.push_back(c->gameObject().layer());
        }
    }
};

// `sync`: queries re-read every collider's transform first (the default), or trust the last sync.
void OverlapSpheres(benchmark::State& state, bool sync) {
    Field f(static_cast<int>(state.range(0)));
    // Set after the Field is built, so the constructor's own step runs under the service's default
    // setting.
    f.physics.autoSyncTransforms = sync;
    auto queries = SphereQueries(f);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        // The mask wraps the index (256 becomes 0), which works only because there are 256
        // queries, a power of two. A different count needs a different wrap.
        const SphereQuery& q = queries[i++ & 255];
        found += f.physics.OverlapSphere(q.center, q.radius, kMask).size();
    }
    // More colliders in the same ring means more found per query: part of the growth is the answer itself.
    state.counters["found"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
void BM_OverlapSphere(benchmark::State& state) {
    OverlapSpheres(state, true);
}
void BM_OverlapSphereUnsynced(benchmark::State& state) {
    OverlapSpheres(state, false);
}
// Counterpart of the synced query: both read the transforms again for each query.
void BM_OverlapSphereScan(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    auto queries = SphereQueries(f);
    physics::Shape s;
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ScanSphere(f.colliders, queries[i++ & 255], s));
}
// Counterpart of the unsynced query: shapes are built once, outside the timed loop, so only the
// tests are measured.
void BM_OverlapSphereScanBuilt(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    Built built(f);
    auto queries = SphereQueries(f);
    std::size_t i = 0;
    for (auto _ : state) {
        const SphereQuery& q = queries[i++ & 255];
        std::size_t found = 0;
        for (std::size_t k = 0; k < built.shapes.size(); ++k)
            found += kMask.Contains(built.layers[k]) &&
                     physics::OverlapsSphere(built.shapes[k], q.center, q.radius);
        // Without this the result would be unused and the compiler could drop the whole scan.
        benchmark::DoNotOptimize(found);
    }
}

void Raycasts(benchmark::State& state, bool sync) {
    Field f(static_cast<int>(state.range(0)));
    f.physics.autoSyncTransforms = sync;
    auto queries = RayQueries(f);
    std::size_t i = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const RayQuery& q = queries[i++ & 255];
        // The limit of 7 must equal the starting `best` in both ray scans, or the two sides would
        // cast rays of different length.
        benchmark::DoNotOptimize(f.physics.Raycast(q.origin, q.direction, 7, kMask, &hit));
    }
}
void BM_Raycast(benchmark::State& state) {
    Raycasts(state, true);
}
void BM_RaycastUnsynced(benchmark::State& state) {
    Raycasts(state, false);
}
void BM_RaycastScan(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    auto queries = RayQueries(f);
    physics::Shape s;
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ScanRay(f.colliders, queries[i++ & 255], s));
}
void BM_RaycastScanBuilt(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)));
    Built built(f);
    auto queries = RayQueries(f);
    std::size_t i = 0;
    for (auto _ : state) {
        const RayQuery& q = queries[i++ & 255];
        // Same narrowing limit as in ScanRay, over the shapes built beforehand.
        float best = 7, t;
        for (std::size_t k = 0; k < built.shapes.size(); ++k)
            if (kMask.Contains(built.layers[k]) &&
                physics::Raycast(built.shapes[k], q.origin, q.direction, best, &t))
                best = std::min(best, t);
        benchmark::DoNotOptimize(best);
    }
}

// One fixed step with N walking enemies (capsules on moving bodies) and the player rig's four trigger
// volumes: the beam, the player, the radar and the dark. Every body moves before each step.
struct Crowd : Field {
    std::vector<Transform*> walkers;
    std::vector<Vector3> start;
    int tick = 0;
    // The four volumes are not added to `colliders`, which therefore holds just the walkers;
    // BM_FixedStepScan has to fetch the volumes itself.
    explicit Crowd(int n) : Field(n, true) {
        for (Collider* c : colliders) {
            walkers.push_back(&c->transform());
            start.push_back(c->transform().position());
        }
        // The tag doubles as the object's name, which is what BM_FixedStepScan passes to Find.
        auto volume = [&](const char* tag) {
            GameObject* g = engine->CreateObject(tag);
            g->SetTag(tag);
            return g;
        };
        auto* beam = volume("Beam")->AddComponent<PrismCollider>();
        beam->SetPoints({{0, 0}, {-3, 6}, {3, 6}}), beam->SetHeight(2), beam->SetTrigger(true);
        auto* player = volume("Player")->AddComponent<SphereCollider>();
        player->SetRadius(1), player->SetTrigger(true);
        auto* radar = volume("Radar")->AddComponent<BoxCollider>();
        radar->SetSize({14, 2, 14}), radar->SetTrigger(true);
        auto* dark = volume("Dark")->AddComponent<PrismCollider>();
        // The first two points are also the beam's left edge, so an enemy standing across that
        // line touches both volumes.
        dark->SetPoints({{-3, 6}, {0, 0}, {-30, 0}, {-30, 30}}), dark->SetHeight(2), dark->SetTrigger(true);
        // The base constructor's step ran before the volumes existed, so another takes them in
        // before timing.
        engine->Step(1.0 / 50);
    }
    // Each enemy a step towards the player and back, alternately.
    void Walk() {
        // Scaling the stored start, not the current position, keeps the walkers from drifting
        // inwards. Odd ticks pull an enemy at distance 20 in to 19.6, even ticks put it back.
        float k = (++tick & 1) ? 0.98f : 1.0f;
        for (std::size_t i = 0; i < walkers.size(); ++i) walkers[i]->SetPosition(start[i] * k);
    }
};

void BM_FixedStep(benchmark::State& state) {
    Crowd c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        c.Walk();
        // Calls the service directly, so the rest of an engine frame is not timed. Walk is timed,
        // but in the scan as well.
        c.physics.FixedStep();
    }
    // Contacts standing after the last step, not an average over the steps.
    state.counters["contacts"] = static_cast<double>(c.physics.contactCount());
}

// The same step done by testing every pair of colliders with the same shape tests.
void BM_FixedStepScan(benchmark::State& state) {
    Crowd c(static_cast<int>(state.range(0)));
    std::vector<Collider*> all = c.colliders;
    for (const char* tag : {"Beam", "Player", "Radar", "Dark"})
        all.push_back(c.engine->Find(tag)->GetComponent<Collider>());
    std::vector<physics::Shape> shapes(all.size());
    std::vector<char> moving(all.size()), trigger(all.size());
    for (auto _ : state) {
        c.Walk();
        // Walk has just moved every enemy, so the shapes must be rebuilt in each iteration.
        for (std::size_t i = 0; i < all.size(); ++i) {
            BuildColliderShape(*all[i], shapes[i]);
            moving[i] = all[i]->attachedRigidbody() != nullptr;
            trigger[i] = all[i]->isTrigger();
        }
        std::size_t touching = 0;
        // Starting j at i + 1 tests each pair once. A pair needs a trigger and a moving body,
        // which rules out enemy with enemy and volume with volume before the shape test. With 100
        // enemies that is 5,356 pairs visited, of which 400 reach Overlaps.
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                if ((trigger[i] || trigger[j]) && (moving[i] || moving[j]) &&
                    physics::Overlaps(shapes[i], shapes[j]))
                    ++touching;
        benchmark::DoNotOptimize(touching);
    }
}

// Begins with a bare Arg, so it has to follow an arrow. The sizes become the name suffixes that
// kRatios spells out; change both together.
#define NB_SIZES Arg(100)->Arg(1000)->Arg(10000)
BENCHMARK(BM_OverlapSphere)->NB_SIZES;
BENCHMARK(BM_OverlapSphereScan)->NB_SIZES;
BENCHMARK(BM_OverlapSphereUnsynced)->NB_SIZES;
BENCHMARK(BM_OverlapSphereScanBuilt)->NB_SIZES;
BENCHMARK(BM_Raycast)->NB_SIZES;
BENCHMARK(BM_RaycastScan)->NB_SIZES;
BENCHMARK(BM_RaycastUnsynced)->NB_SIZES;
BENCHMARK(BM_RaycastScanBuilt)->NB_SIZES;
BENCHMARK(BM_FixedStep)->NB_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixedStepScan)->NB_SIZES->Unit(benchmark::kMicrosecond);

// The lambda runs while statics are initialised, before main; the constant exists only to trigger
// it. The strings must match the registered names exactly, and settings such as MinTime or
// UseRealTime would lengthen those names.
const bool kRatios = [] {
    for (const char* n : {"100", "1000", "10000"}) {
        std::string s = n;
        bench::AddRatio("OverlapSphere, " + s + " colliders / plain scan", "BM_OverlapSphere/" + s,
                        "BM_OverlapSphereScan/" + s);
        bench::AddRatio("OverlapSphere unsynced, " + s + " / scan of built shapes",
                        "BM_OverlapSphereUnsynced/" + s, "BM_OverlapSphereScanBuilt/" + s);
        bench::AddRatio("Raycast, " + s + " colliders / plain scan", "BM_Raycast/" + s,
                        "BM_RaycastScan/" + s);
        bench::AddRatio("Raycast unsynced, " + s + " / scan of built shapes", "BM_RaycastUnsynced/" + s,
                        "BM_RaycastScanBuilt/" + s);
        bench::AddRatio("FixedStep, " + s + " moving bodies / every-pair scan", "BM_FixedStep/" + s,
                        "BM_FixedStepScan/" + s);
    }
    // How each cost grows from 1,000 to 10,000 colliders.
    for (const char* b :
         {"BM_OverlapSphere", "BM_OverlapSphereScan", "BM_OverlapSphereUnsynced", "BM_Raycast",
          "BM_RaycastScan", "BM_RaycastUnsynced", "BM_FixedStep", "BM_FixedStepScan"}) {
        std::string s = b;
        // substr(3) drops "BM_" from the label. Linear growth gives about 10; the pairs visited by
        // the every-pair scan grow about 99-fold.
        bench::AddRatio(s.substr(3) + ": 10000 / 1000", s + "/10000", s + "/1000");
    }
    return true;
}();

}  // namespace
}  // namespace nb

NB_BENCH_MAIN_WITH_RATIOS()
