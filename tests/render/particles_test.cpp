// The particle emitter: emission on the game clock, bounded counts, its own seeded sequence, the look over
// a particle's life, and fields from files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/particles.h"
#include "platform/random.h"
#include "support/rows.h"
#include "support/world.h"

namespace nb {
namespace {

using test::PrintTo;

// Checks the particle emitter by running the game clock, or by calling Burst, and then reading the
// number, positions and look of its live particles. This helper gives each emitter a life of
// exactly one second and the highest bound, so expected counts can be worked out as rate times
// lifetime. It does not switch emission on; tests that need a steady flow set emitting themselves.
// Other tests cover seeding, which must leave the game's own random sequence alone, and loading
// fields from a scene.
ParticleEmitter* Emitter(test::World& world, const char* name = "Fire") {
    auto* e = world.Add<ParticleEmitter>(name);
    e->lifetime = 1;
    e->lifetimeSpread = 0;
    e->maxParticles = ParticleEmitter::kMaxParticles;
    return e;
}

// The expected count is the rate times the elapsed time, capped at one second, and then held to
// the bound. For example 10 × 0.5 gives 5, 10 over 3 s stays at 10, and 200 × 1 is held at 16.
struct RateRow {
    const char* label;
    float rate;
    int maxParticles;
    double seconds;
    int alive;  // after `seconds`, all with a one-second life
};

class EmissionTest : public testing::TestWithParam<RateRow> {};

TEST_P(EmissionTest, EmitsAtItsRateUpToItsBound) {
    const RateRow& r = GetParam();
    test::World world;
    auto* e = Emitter(world);
    e->rate = r.rate;
    e->maxParticles = r.maxParticles;
    e->emitting = true;
    world.Seconds(r.seconds);
    // Allows one particle either way, as a spawn or an expiry can fall on either side of the last
    // frame.
    EXPECT_NEAR(e->aliveCount(), r.alive, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Particles, EmissionTest,
    testing::Values(RateRow{"TenASecondForHalfASecond", 10, 64, 0.5, 5},
                    // Older ones retire as new ones come: a steady state of rate × lifetime.
                    RateRow{"TenASecondSteady", 10, 64, 3, 10},
                    RateRow{"HeldAtItsMaximum", 200, 16, 1, 16},
                    // Content cannot ask for more than the frame's budget allows.
                    RateRow{"HeldAtTheBudget", 1000, 100000, 0.5, ParticleEmitter::kMaxParticles},
                    RateRow{"NoRateNoParticles", 0, 64, 1, 0}),
    test::RowName());

TEST(Particles, AHeldGameHoldsItsParticlesAndAStoppedEmitterEmptiesWithinALifetime) {
    test::World world;
    auto* e = Emitter(world);
    e->rate = 20;
    e->emitting = true;
    world.Seconds(0.5);
    const int alive = e->aliveCount();
    // About 20 × 0.5 = 10 are expected; with none alive, the comparisons below would prove
    // nothing.
    ASSERT_GT(alive, 5);
    const Vector3 first = e->particles().front().position;
    world.engine.time().SetTimeScale(0);
    // Twice a particle's life, so an emitter that ran on real time would have replaced or moved
    // them all.
    world.Seconds(2);
    EXPECT_EQ(e->aliveCount(), alive);
    EXPECT_EQ(e->particles().front().position, first);
    world.engine.time().SetTimeScale(1);
    e->emitting = false;
    // Just over one lifetime, enough for the particle emitted last to expire too.
    world.Seconds(1.05);
    EXPECT_EQ(e->aliveCount(), 0);
}

TEST(Particles, ABurstComesAtOnceWithinTheBound) {
    test::World world;
    auto* e = Emitter(world);
    e->maxParticles = 20;
    e->Burst(12);
    EXPECT_EQ(e->aliveCount(), 12);
    // No time has passed, so the first 12 are still alive and 24 are wanted; only 8 of the new
    // ones fit under the bound of 20.
    e->Burst(12);
    EXPECT_EQ(e->aliveCount(), 20);
    e->Clear();
    EXPECT_EQ(e->aliveCount(), 0);
}

// Effects are added to scenes the game already plays: they must leave the game's own sequence alone, and
// give the same particles for the same seed.
TEST(Particles, TheSameSeedGivesTheSameParticlesAndTheGamesSequenceIsUntouched) {
    // Plays half a second in a world of its own and returns the positions, plus the next number of
    // the game's sequence as a sign of whether the emitter drew from it.
    auto play = [](uint32_t seed, uint32_t* gameDraw) {
        test::World world;
        auto* e = Emitter(world);
        e->Reseed(seed);
        e->rate = 30;
        // The spread and the spawn radius give the seed something to act on; without them
        // different seeds could give equal positions.
        e->spread = 1;
        e->spawnRadius = 0.5f;
        e->emitting = true;
        world.Seconds(0.5);
        *gameDraw = world.engine.random().NextU32();
        std::vector<Vector3> at;
        for (const auto& p : e->particles()) at.push_back(p.position);
        return at;
    };
    uint32_t drawA = 0, drawB = 0, drawC = 0;
    const auto a = play(5, &drawA), b = play(5, &drawB), c = play(6, &drawC);
    // Two empty lists would also count as equal below.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(drawA, drawC);
    EXPECT_EQ(drawA, Random(1).NextU32());  // the world's seed, as if no emitter had run
}

TEST(Particles, SpawnsInsideItsDiscAndHeightAndBlendsItsLookOverItsLife) {
    test::World world;
    auto* e = Emitter(world);
    e->transform().SetPosition({2, 0, -1});
    e->spawnRadius = 0.5f;
    e->spawnHeight = {1, 2};
    // Without velocity or spread the particles stay where they were spawned.
    e->velocity = {};
    e->spread = 0;
    e->startSize = 0.2f;
    e->endSize = 0.6f;
    e->startColor = Color(1, 0.5f, 0, 1);
    e->endColor = Color(0, 0.5f, 1, 0);
    e->Burst(50);
    for (const auto& p : e->particles()) {
        const Vector3 d = p.position - Vector3{2, 0, -1};
        // Compares squares to spare the root: radius 0.5 gives 0.25, plus a little for rounding.
        EXPECT_LE(d.x * d.x + d.z * d.z, 0.25f + 1e-5f);
        EXPECT_GE(d.y, 1);
        EXPECT_LE(d.y, 2);
    }
    // Half of the one-second life, so each value should be midway: size 0.2 to 0.6 gives 0.4, and
    // red, blue and alpha give 0.5.
    world.Seconds(0.5);
    const auto& p = e->particles().front();
    EXPECT_NEAR(e->SizeOf(p), 0.4f, 0.02f);
    const Color c = e->ColorOf(p);
    EXPECT_NEAR(c.r, 0.5f, 0.02f);
    EXPECT_NEAR(c.b, 0.5f, 0.02f);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
}

TEST(Particles, FilesSetTheEmittersFields) {
    test::World world;
    world.engine.RegisterSceneSource("Fx", R"({"objects": [{"name": "Embers", "components": [
        {"type": "ParticleEmitter", "emitting": true, "rate": 12, "lifetime": 0.5, "blend": "Additive",
         "spawnHeight": [0.5, 1.5], "startColor": [1, 0.6, 0.2, 1], "maxParticles": 40, "seed": 9}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Fx"));
    auto* e = world.engine.FindObjectOfType<ParticleEmitter>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->emitting);
    EXPECT_EQ(e->rate, 12);
    EXPECT_EQ(e->blend, ParticleBlend::Additive);
    // The two-number array fills x and y in order, so y is the upper height.
    EXPECT_EQ(e->spawnHeight.y, 1.5f);
    EXPECT_EQ(e->maxParticles, 40);
    EXPECT_EQ(e->seed, 9);
    EXPECT_FALSE(world.Logged(LogLevel::Error, ""));
}

}  // namespace
}  // namespace nb
