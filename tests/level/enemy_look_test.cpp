// The zombie's look: embers and smoke while the beam burns it, more as its health falls; a charred collapse
// into ash at its death, with the burning-out sound only when the beam finished it; frost and a held pose
// while paralyzed.
#include <gtest/gtest.h>

#include <string>

#include "level/enemy_look.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "support/level_fixture.h"
#include "support/rows.h"

namespace nb::test {
namespace {

using test::PrintTo;

constexpr Color kMade(0.5f, 0.5f, 0.5f, 1);

class EnemyLookTest : public LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        // The test model with a drawn part, and the look with its three emitters on the enemy.
        std::string model = ModelJson();
        const std::string mesh = R"({ "name": "Mesh" })";
        model.replace(model.find(mesh), mesh.size(),
                      R"({ "name": "Mesh", "components": [ { "type": "ModelRenderer", "model": "m",
                           "tint": [0.5, 0.5, 0.5, 1] } ] })");
        engine.resources().AddSource("Models/Zombie", model);
        const auto emitter = [](const char* name) {
            return std::string(R"({ "name": ")") + name +
                   R"(", "components": [ { "type": "ParticleEmitter", "lifetime": 0.5, "lifetimeSpread": 0,
                         "maxParticles": 128 } ] })";
        };
        engine.resources().AddSource("Enemies/Burner", R"({ "name": "Burner", "layer": "EnemyBody",
            "components": [
              { "type": "Enemie", "Health": 10, "points": 10, "MoveSpeed": 16, "ParentModel": "./Body",
                "HealthBar": "./Bar", "BeaconPoint": "./Beacon", "EnemyModels": [ "Models/Zombie" ],
                "EnemyScenario": [ )" + IdleScenario() + R"( ] },
              { "type": "EnemyLook", "enemy": ".", "Embers": "./Embers", "Smoke": "./Smoke", "Ash": "./Ash",
                "EmberRate": 10, "EmberRateBurnt": 90, "SmokeRate": 4, "SmokeRateBurnt": 20,
                "EmberBurst": 6, "AshBurst": 20 },
              { "type": "SphereCollider", "radius": 0.3, "isTrigger": true },
              { "type": "Rigidbody" } ],
            "children": [ { "name": "Body" }, { "name": "Bar" }, { "name": "Beacon" }, )" +
                                                          emitter("Embers") + ", " + emitter("Smoke") + ", " +
                                                          emitter("Ash") + " ] }");
    }
    static ParticleEmitter* Part(Enemie* e, const char* name) {
        return e->transform().Find(name)->gameObject().GetComponent<ParticleEmitter>();
    }
    static ModelRenderer* Mesh(Enemie* e) {
        return e->_model->GetComponentInChildren<ModelRenderer>(true);
    }
};

TEST_F(EnemyLookTest, TheFireGrowsAsTheBeamBurnsTheHealthDownAndStopsWithTheLamp) {
    Build();
    lamp->Power = 2;  // ten health: five seconds of beam
    Enemie* e = MakeEnemy({0, 0, 4}, "Burner");
    world.Seconds(1);
    const int earlyEmbers = Part(e, "Embers")->aliveCount(), earlySmoke = Part(e, "Smoke")->aliveCount();
    EXPECT_GT(earlyEmbers, 3);
    EXPECT_GT(earlySmoke, 0);
    world.Seconds(3);  // four fifths burnt
    EXPECT_GT(Part(e, "Embers")->aliveCount(), 2 * earlyEmbers);
    EXPECT_GT(Part(e, "Smoke")->aliveCount(), earlySmoke);
    // Shown where the body is shown.
    EXPECT_EQ(Part(e, "Embers")->gameObject().layer(), enemyLayer);

    lamp->ItsOff = true;
    world.Seconds(0.6);
    EXPECT_EQ(Part(e, "Embers")->aliveCount(), 0);
    EXPECT_EQ(Part(e, "Smoke")->aliveCount(), 0);
    EXPECT_FALSE(e->_death);
}

struct DeathLookRow {
    const char* label;
    bool burnedOut;  // false: killed by other means, out of the beam's reach
    int burnOutSounds;
};

class DeathLookTest : public EnemyLookTest, public testing::WithParamInterface<DeathLookRow> {};

TEST_P(DeathLookTest, TheBodyCharsCrumblesToAshAndFadesBeforeItIsRemoved) {
    Build();
    lamp->Power = 20;
    Ref<Enemie> e = MakeEnemy(GetParam().burnedOut ? Vector3{0, 0, 4} : Vector3{0, 0, 7}, "Burner");
    world.Frame();
    if (!GetParam().burnedOut) e->DeathNoCombo();
    world.Seconds(GetParam().burnedOut ? 0.6 : 0.02);
    ASSERT_TRUE(e->_death);
    EXPECT_GE(Part(e.get(), "Ash")->aliveCount(), 15);
    EXPECT_FALSE(Part(e.get(), "Embers")->emitting);
    EXPECT_EQ(Fired("ZombieBurnOut"), GetParam().burnOutSounds);

    world.Seconds(0.6);  // charred by now, not yet fading
    const Color charred = Mesh(e.get())->tint;
    EXPECT_LT(charred.r, 0.15f);
    EXPECT_GT(charred.a, 0.9f);
    world.Seconds(0.5);
    ASSERT_TRUE(e);
    EXPECT_LT(Mesh(e.get())->tint.a, 0.7f);
    EXPECT_EQ(Fired("ZombieBurnOut"), GetParam().burnOutSounds);
}

INSTANTIATE_TEST_SUITE_P(Level, DeathLookTest,
                         testing::Values(DeathLookRow{"BurnedOutInTheBeam", true, 1},
                                         DeathLookRow{"KilledOutOfReach", false, 0}),
                         test::RowName());

TEST_F(EnemyLookTest, AParalyzedZombieLooksFrozenAndStandsStillUntilItThaws) {
    Build();
    lamp->ItsOff = true;
    Enemie* e = MakeEnemy({0, 0, 5}, "Burner");
    world.Seconds(0.5);
    ASSERT_EQ(Mesh(e)->tint, kMade);
    ASSERT_NE(e->animator, nullptr);
    e->UseParalyze();
    world.Seconds(0.5);
    EXPECT_TRUE(e->Paralyzed());
    const Color frozen = Mesh(e)->tint;
    EXPECT_GT(frozen.b, frozen.r + 0.2f);
    EXPECT_TRUE(Mesh(e)->unlit);  // ice keeps its colour under the beam
    // The pose stays what it was, whatever plays underneath meanwhile.
    const Animator::HeldPose* held = e->animator->heldPose();
    ASSERT_NE(held, nullptr);
    const std::string heldState = held->current.name;
    const float heldTime = held->current.normalizedTime;
    e->animator->Play("Walk_a");
    world.Seconds(1);
    ASSERT_NE(e->animator->heldPose(), nullptr);
    EXPECT_EQ(e->animator->heldPose()->current.name, heldState);
    EXPECT_EQ(e->animator->heldPose()->current.normalizedTime, heldTime);
    EXPECT_EQ(e->animator->GetCurrentStateInfo().name, "Walk_a");

    world.Seconds(3.6);  // the five seconds are over
    EXPECT_FALSE(e->Paralyzed());
    EXPECT_EQ(e->animator->heldPose(), nullptr);
    world.Seconds(0.6);
    EXPECT_EQ(Mesh(e)->tint, kMade);
    EXPECT_FALSE(Mesh(e)->unlit);
}

}  // namespace
}  // namespace nb::test
