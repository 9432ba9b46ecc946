// Colliders in scene files and templates: every field read, bad sizes and outlines reported with the file
// and member, and copies made from a template carry the same volumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_world.h"
#include "platform/resources.h"

namespace nb {
namespace {

class ColliderFiles : public test::PhysicsWorld {
protected:
    // Texts of the error entries in the order they were logged. Other levels are left out, so they
    // cannot upset an exact comparison.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const LogEntry& e : world.log().entries())
            if (e.level == LogLevel::Error) out.push_back(e.text);
        return out;
    }
};

TEST_F(ColliderFiles, ASceneFileSetsEveryColliderField) {
    // The name has to be known before loading, because the file refers to the layer as "Walkers"
    // and not by number.
    world.engine.SetLayerName(20, "Walkers");
    world.engine.RegisterSceneSource("Yard", R"({"objects": [
        {"name": "Zombie", "layer": "Walkers", "position": [4, 0, 0], "components": [
            {"type": "Rigidbody", "isKinematic": true},
            {"type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.4, "height": 1.8}]},
        {"name": "Player", "tag": "Player", "components": [
            {"type": "SphereCollider", "isTrigger": true, "radius": 0.5, "center": [0, 1, 0]}],
         "children": [
            {"name": "Beam", "tag": "Beam", "components": [
                {"type": "PrismCollider", "isTrigger": true, "points": [[0, 0], [-1.5, 6], [1.5, 6]],
                 "height": 2}]}]},
        {"name": "Blocker", "position": [0, 0, -3], "components": [
            {"type": "BoxCollider", "size": [2, 2, 0.5], "enabled": false}]}
    ]})");
    ASSERT_TRUE(world.engine.LoadScene("Yard"));
    // front() is evaluated only when the check fails, and then the list has at least one entry.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    auto* body = world.engine.Find("Zombie")->GetComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(body->radius(), 0.4f);
    EXPECT_FLOAT_EQ(body->height(), 1.8f);
    EXPECT_EQ(body->center(), Vector3(0, 1, 0));
    EXPECT_NE(body->attachedRigidbody(), nullptr);
    auto* beam = world.engine.Find("Player/Beam")->GetComponent<PrismCollider>();
    EXPECT_TRUE(beam->isTrigger());
    EXPECT_EQ(beam->points(), (std::vector<Vector2>{{0, 0}, {-1.5f, 6}, {1.5f, 6}}));
    EXPECT_FALSE(world.engine.Find("Blocker")->GetComponent<BoxCollider>()->enabled());
    // The zombie's capsule, the player's sphere and the beam's prism. The blocker's box was loaded
    // disabled and is not counted.
    EXPECT_EQ(physics.colliderCount(), 3u);

    // What the file set is what the queries and contacts use.
    EXPECT_EQ(Names(physics.OverlapSphere({4, 1.85f, 0}, 0.01f, LayerMask::Of(20))),
              std::vector<std::string>{"Zombie"});
    // At z 4 the beam is 1.5 * 4 / 6 = 1 unit wide to each side, so the zombie stands well within
    // it and far from the player's sphere of radius 0.5.
    world.engine.Find("Zombie")->transform().SetPosition({0, 0, 4});
    world.Frame();
    EXPECT_EQ(physics.contactCount(), 1u);  // the zombie stands in the beam
}

// Loading succeeds in spite of the errors: a bad value is reported and skipped, and the members
// and objects after it are still read.
TEST_F(ColliderFiles, BadSizesAndOutlinesNameTheFileAndMemberAndTheRestLoads) {
    world.engine.RegisterSceneSource("Broken", R"({"objects": [
        {"name": "A", "components": [{"type": "SphereCollider", "radius": -1, "isTrigger": true}]},
        {"name": "B", "components": [{"type": "BoxCollider", "size": [1, -2, 1]}]},
        {"name": "C", "components": [{"type": "PrismCollider", "points": [[0, 0], [1, 0]]}]},
        {"name": "D", "components": [{"type": "PrismCollider", "points": [[0, 0], [1, 1], [1, 0], [0, 1]]}]},
        {"name": "E", "components": [{"type": "PrismCollider", "points": [[0, 0], "far", [1, 1]]}]},
        {"name": "F", "components": [{"type": "CapsuleCollider", "heigth": 2}, {"type": "Collider"}]}
    ]})");
    ASSERT_TRUE(world.engine.LoadScene("Broken"));
    // In file order, one for each of the first five objects and two for the last. D's points make
    // a crossing outline, and "heigth" is misspelt on purpose to be an unknown member.
    std::vector<std::string> expected = {
        "scene 'Broken': objects[0].components[0](SphereCollider).radius: expected a size of 0 or more, "
        "found -1",
        "scene 'Broken': objects[1].components[0](BoxCollider).size: expected sizes of 0 or more, found [1, "
        "-2, 1]",
        "scene 'Broken': objects[2].components[0](PrismCollider).points: a prism needs at least 3 points, "
        "found 2",
        "scene 'Broken': objects[3].components[0](PrismCollider).points: the points do not outline a convex "
        "polygon",
        "scene 'Broken': objects[4].components[0](PrismCollider).points[1]: expected a 2-vector, found a "
        "string",
        "scene 'Broken': objects[5].components[0](CapsuleCollider).heigth: unknown member",
        "scene 'Broken': objects[5].components[1](Collider): component type 'Collider' cannot be created "
        "from a file",
    };
    // Has to come before the frame below, which logs further errors about the prisms.
    EXPECT_EQ(Errors(), expected);
    EXPECT_FLOAT_EQ(world.engine.Find("A")->GetComponent<SphereCollider>()->radius(),
                    0.5f);  // kept its default
    // This member follows the bad radius in the file, so it shows that the rest of the component
    // was still read.
    EXPECT_TRUE(world.engine.Find("A")->GetComponent<SphereCollider>()->isTrigger());
    EXPECT_EQ(world.engine.Find("B")->GetComponent<BoxCollider>()->size(), Vector3::One());
    // The prisms left without points are then reported by the physics service, by object.
    world.Frame();
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Physics: PrismCollider on 'C' has no volume"));
}

// Checks the copy and not the template: its fields, its place among the registered colliders, and
// a query at the position it was given.
TEST_F(ColliderFiles, ACopyOfATemplateCarriesTheSameVolume) {
    world.engine.resources().AddSource("Enemies/Walker", R"({"name": "Walker", "components": [
        {"type": "Rigidbody"},
        {"type": "CapsuleCollider", "radius": 0.3, "height": 1.6, "center": [0, 0.8, 0]},
        {"type": "PrismCollider", "isTrigger": true, "points": [[-1, 0], [1, 0], [0, 2]], "height": 1}]})");
    GameObject* proto = world.engine.resources().LoadTemplate("Enemies/Walker");
    // Fatal, because the template is instantiated from this pointer below.
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(physics.colliderCount(), 0u);  // templates never take part
    GameObject* a = world.engine.Instantiate(proto, nullptr, {10, 0, 0}, Quaternion::Identity());
    auto* capsule = a->GetComponent<CapsuleCollider>();
    auto* sight = a->GetComponent<PrismCollider>();
    EXPECT_FLOAT_EQ(capsule->height(), 1.6f);
    EXPECT_EQ(capsule->center(), Vector3(0, 0.8f, 0));
    EXPECT_TRUE(sight->isTrigger());
    EXPECT_EQ(sight->points().size(), 3u);
    // The copy's capsule and prism. The template's own two are still not counted.
    EXPECT_EQ(physics.colliderCount(), 2u);
    // The capsule's top is at 0.8 + 0.8 = 1.6, so the ball at 1.55 lies just inside it. The query
    // leaves triggers out, and the prism ends at y 1 in any case.
    EXPECT_EQ(Names(physics.OverlapSphere({10, 1.55f, 0}, 0.01f, LayerMask::Everything(), false)),
              std::vector<std::string>{"Walker"});
}

}  // namespace
}  // namespace nb
