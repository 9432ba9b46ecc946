// Shared set-up for the animation tests: an event recorder component and a world with controllers by text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/resources.h"
#include "support/world.h"

namespace nb::test {

// Handles the events "A" to "D" by appending their names to `calls`, and to `outliving` when set (for
// objects that are destroyed); `shared`, when set, gets the object's name, so several animators can be
// ordered against each other.
class Recorder : public Component {
public:
    std::string calls;
    std::string* outliving = nullptr;
    std::vector<std::string>* shared = nullptr;
    void A() { Note("A"); }
    void B() { Note("B"); }
    void C() { Note("C"); }
    void D() { Note("D"); }
    static void Methods(MethodTable<Recorder>& m) {
        m.Add("A", &Recorder::A).Add("B", &Recorder::B).Add("C", &Recorder::C).Add("D", &Recorder::D);
    }

private:
    void Note(const char* what) {
        calls += what;
        if (outliving) *outliving += what;
        if (shared) shared->push_back(gameObject().name());
    }
};

// A controller whose only layer holds the given states (JSON objects, comma separated).
inline std::string OneLayer(const std::string& states, const std::string& transitions = "",
                            const std::string& parameters = "") {
    return R"({"parameters": [)" + parameters + R"(], "layers": [{"name": "Base Layer", "states": [)" +
           states + R"(], "transitions": [)" + transitions + "]}]}";
}

class AnimationTest : public ::testing::Test {
protected:
    // Quarter-second frames are exact in binary, so event and fade times land on frame boundaries.
    World world{1, 0.25};
    Recorder* recorder = nullptr;

    void SetUp() override {
        RegisterAnimationComponents();
        ComponentRegistry::Global().Register<Recorder>("Recorder");
    }

    // Loads controller text as a data asset, the way content names one.
    std::shared_ptr<const AnimatorController> Controller(const std::string& json) {
        std::string name = "Animation/Test" + std::to_string(++count_);
        world.engine.resources().AddSource(name, json);
        return world.engine.resources().Load<AnimatorController>(name);
    }

    // A new object with a Recorder and an Animator playing `json`; `recorder` is that object's recorder.
    Animator* Make(const std::string& json, std::string name = "Model") {
        auto c = Controller(json);
        EXPECT_TRUE(c) << json;
        GameObject* g = world.Object(std::move(name));
        recorder = g->AddComponent<Recorder>();
        Animator* a = g->AddComponent<Animator>();
        a->controller.Set("Animation/Test", c);
        return a;
    }

    static std::string State(const Animator* a, int layer = 0) { return a->GetCurrentStateInfo(layer).name; }
    static std::string Next(const Animator* a, int layer = 0) { return a->GetNextStateInfo(layer).name; }
    std::size_t Warnings(std::string_view fragment) { return world.log().Count(LogLevel::Warning, fragment); }
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& e : world.log().entries())
            if (e.level == LogLevel::Error) out.push_back(e.text);
        return out;
    }

private:
    int count_ = 0;
};

}  // namespace nb::test
