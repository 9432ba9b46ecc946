// The grid against a plain scan: thousands of random colliders and queries with a fixed seed must give
// the same colliders in the same order, also after colliders move, change, switch off or the cells change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "physics_world.h"
#include "platform/physics/shapes.h"

namespace nb {
namespace {

constexpr int kLayers[] = {0, 8, 9};

class CrossCheck : public test::PhysicsWorld {
protected:
    std::mt19937 rng{2024};
    std::vector<Collider*> colliders;  // in registration order

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    Vector3 InRing(float y0, float y1) {
        float a = Uniform(0, 2 * kPi), r = Uniform(0, 30);
        return {r * std::cos(a), Uniform(y0, y1), r * std::sin(a)};
    }

    void Populate(int count) {
        for (int i = 0; i < count; ++i) {
            GameObject* g = Object("C" + std::to_string(i), InRing(-1, 2));
            g->SetLayer(kLayers[Int(0, 2)]);
            g->transform().SetEulerAngles({Int(0, 4) == 0 ? Uniform(0, 60) : 0.0f, Uniform(0, 360), 0});
            if (Int(0, 5) == 0) g->transform().SetLocalScale(Uniform(0.5f, 2));
            bool trigger = Int(0, 2) == 0;
            switch (Int(0, 3)) {
                case 0:
                    colliders.push_back(Sphere(g, Uniform(0.1f, 1.5f), trigger));
                    break;
                case 1:
                    colliders.push_back(Capsule(g, Uniform(0.2f, 0.8f), Uniform(0.5f, 3), trigger));
                    break;
                case 2:
                    colliders.push_back(
                        Box(g, {Uniform(0.2f, 3), Uniform(0.2f, 3), Uniform(0.2f, 3)}, trigger));
                    break;
                default: {
                    float reach = Uniform(1, 7), half = Uniform(0.2f, 2);
                    colliders.push_back(
                        Prism(g, {{0, 0}, {-half, reach}, {half, reach}}, Uniform(0.5f, 3), trigger));
                    break;
                }
            }
        }
        // A few that span far more cells than the rest (floors, huge weighting volumes).
        for (int i = 0; i < 3; ++i) {
            GameObject* g = Object("Huge" + std::to_string(i), InRing(-1, 0));
            g->SetLayer(kLayers[i]);
            colliders.push_back(Box(g, {80, 0.2f, 60}, i == 1));
        }
    }

    // The plain scan: every collider's shape as its transform puts it now, tested one by one.
    struct Scanned {
        Collider* collider;
        physics::Shape shape;
    };
    std::vector<Scanned> scan;

    void BuildScan() {
        scan.clear();
        for (Collider* k : colliders) {
            Scanned s{k, {}};
            if (k->isActiveAndEnabled() && BuildColliderShape(*k, s.shape)) scan.push_back(std::move(s));
        }
    }

    bool Wanted(const Collider& k, LayerMask mask, bool triggers) {
        return mask.Contains(k.gameObject().layer()) && (triggers || !k.isTrigger());
    }

    std::vector<Collider*> ScanSphere(Vector3 c, float r, LayerMask mask, bool triggers) {
        std::vector<Collider*> out;
        for (const Scanned& s : scan)
            if (Wanted(*s.collider, mask, triggers) && physics::OverlapsSphere(s.shape, c, r))
                out.push_back(s.collider);
        return out;
    }

    RaycastHit ScanRay(Vector3 o, Vector3 d, float maxDistance, LayerMask mask, bool triggers) {
        RaycastHit best;
        best.distance = std::numeric_limits<float>::infinity();
        float t;
        for (const Scanned& s : scan)
            if (Wanted(*s.collider, mask, triggers) && physics::Raycast(s.shape, o, d, maxDistance, &t) &&
                t < best.distance)
                best = {s.collider, o + d * t, t};
        return best;
    }

    LayerMask RandomMask() {
        switch (Int(0, 3)) {
            case 0:
                return LayerMask::Everything();
            case 1:
                return LayerMask::Of(8);
            case 2:
                return LayerMask::Of(0) | LayerMask::Of(9);
            default:
                return LayerMask::Of(9);
        }
    }

    // Runs a batch of random queries both ways; returns how many found something, so a test can tell that
    // the batch was not trivially empty.
    int CompareQueries(int count) {
        BuildScan();
        int nonEmpty = 0;
        for (int i = 0; i < count; ++i) {
            LayerMask mask = RandomMask();
            bool triggers = Int(0, 1) == 1;
            Vector3 c = InRing(-1, 3);
            float r = Uniform(0, 1) < 0.8f ? Uniform(0.05f, 1) : Uniform(1, 8);
            auto expected = ScanSphere(c, r, mask, triggers);
            EXPECT_EQ(physics.OverlapSphere(c, r, mask, triggers), expected) << "sphere query " << i;
            nonEmpty += !expected.empty();

            Vector3 o = InRing(-1, 3);
            float a = Uniform(0, 2 * kPi);
            Vector3 d = Vector3{std::cos(a), Uniform(-0.3f, 0.3f), std::sin(a)}.Normalized();
            float maxDistance = Int(0, 4) == 0 ? std::numeric_limits<float>::infinity() : Uniform(0.5f, 40);
            // Scanned with the direction exactly as the service normalises it.
            RaycastHit want = ScanRay(o, d / d.Magnitude(), maxDistance, mask, triggers), got;
            bool hit = physics.Raycast(o, d, maxDistance, mask, &got, triggers);
            EXPECT_EQ(hit, want.collider != nullptr) << "ray " << i;
            if (hit && want.collider) {
                EXPECT_EQ(got.collider, want.collider) << "ray " << i;
                EXPECT_EQ(got.distance, want.distance) << "ray " << i;
            }
            nonEmpty += hit;
        }
        return nonEmpty;
    }
};

TEST_F(CrossCheck, TheGridFindsExactlyWhatAScanFinds) {
    Populate(3000);
    world.Frame();
    EXPECT_GT(CompareQueries(400), 300);

    // Colliders moved, resized and switched off since the last step, without another step.
    for (int i = 0; i < 400; ++i) colliders[Int(0, 2999)]->transform().SetPosition(InRing(-1, 2));
    for (int i = 0; i < 100; ++i)
        if (auto* s = dynamic_cast<SphereCollider*>(colliders[Int(0, 2999)])) s->SetRadius(Uniform(0.1f, 4));
    for (int i = 0; i < 200; ++i) colliders[Int(0, 2999)]->SetEnabled(false);
    for (int i = 0; i < 50; ++i) colliders[Int(0, 2999)]->gameObject().SetActive(false);
    EXPECT_GT(CompareQueries(400), 300);

    // Another cell size sorts the same colliders differently and must not change a single answer.
    physics.SetCellSize(0.7f);
    EXPECT_GT(CompareQueries(200), 150);
    physics.SetCellSize(9);
    EXPECT_GT(CompareQueries(200), 150);
}

}  // namespace
}  // namespace nb
