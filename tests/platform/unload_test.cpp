// Unloading a scene of many roots: every object says goodbye once, root by root in order, and nothing of
// the scene stays in the frame lists or look-ups, while the other scenes go on. (Its cost is measured in
// bench/scene_bench.cpp: unload grows with the number of roots as a load does.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/world.h"

namespace nb {
namespace {

std::vector<std::string>* g_farewells = nullptr;

class Farewell : public Component {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
    void OnDisable() override {
        if (g_farewells) g_farewells->push_back(gameObject().name() + ".OnDisable");
    }
    void OnDestroy() override {
        if (g_farewells) g_farewells->push_back(gameObject().name() + ".OnDestroy");
    }
};

std::string SceneOf(const std::string& prefix, int roots) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < roots; ++i)
        text += std::string(i ? "," : "") + R"({"name": ")" + prefix + std::to_string(i) +
                R"(", "components": [{"type": "UnloadFarewell"}],
                     "children": [{"name": "child", "components": [{"type": "UnloadFarewell"}]}]})";
    return text + "]}";
}

TEST(UnloadTest, ManyRootsLeaveOnceEachInOrderAndTheOtherSceneGoesOn) {
    ComponentRegistry::Global().Register<Farewell>("UnloadFarewell");
    test::World world;
    std::vector<std::string> farewells;
    g_farewells = &farewells;
    constexpr int kRoots = 3000;
    world.engine.RegisterSceneSource("Big", SceneOf("b", kRoots));
    world.engine.RegisterSceneSource("Stays", SceneOf("s", 3));
    ASSERT_TRUE(world.engine.LoadScene("Big"));
    ASSERT_TRUE(world.engine.LoadScene("Stays"));
    world.Frame();
    Ref<Farewell> first = world.engine.Find("b0")->GetComponent<Farewell>();
    Ref<Farewell> last = world.engine.Find("b" + std::to_string(kRoots - 1))->GetComponent<Farewell>();
    Farewell* staying = world.engine.Find("s1")->GetComponent<Farewell>();
    ASSERT_EQ(world.engine.FindObjectsOfType<Farewell>().size(), 2u * (kRoots + 3));

    world.engine.UnloadSceneAsync("Big");
    world.Frame();
    g_farewells = nullptr;

    EXPECT_FALSE(first);
    EXPECT_FALSE(last);
    EXPECT_EQ(world.engine.GetSceneByName("Big"), nullptr);
    EXPECT_EQ(world.engine.FindObjectsOfType<Farewell>().size(), 6u);
    ASSERT_EQ(farewells.size(), 4u * kRoots);
    // Root by root: a root's hierarchy is disabled, then destroyed, before the next root's turn.
    const std::vector<std::string> firstRoot(farewells.begin(), farewells.begin() + 4);
    EXPECT_EQ(firstRoot, (std::vector<std::string>{"b0.OnDisable", "child.OnDisable", "b0.OnDestroy",
                                                   "child.OnDestroy"}));
    EXPECT_EQ(farewells[4 * (kRoots - 1)], "b" + std::to_string(kRoots - 1) + ".OnDisable");
    const int before = staying->updates;
    world.Frames(2);
    EXPECT_EQ(staying->updates, before + 2);
}

}  // namespace
}  // namespace nb
