// A small test world: a fresh engine with a fixed frame time, and helpers to add objects and step time.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/statics.h"

namespace nb::test {

class World {
public:
    explicit World(uint64_t seed = 1, double frameSeconds = 1.0 / 60.0)
        : reset_(ResetProcessState()), engine(MakeConfig(seed)), frame(frameSeconds) {}

private:
    // Runs before the engine is built: every test starts from a fresh process state.
    static bool ResetProcessState() {
        statics::ResetAll();
        return true;
    }
    bool reset_;

public:
    Engine engine;
    double frame;

    // A new root object carrying a T.
    template <class T>
    T* Add(std::string name = "Object") {
        GameObject* g = engine.CreateObject(std::move(name));
        return g->AddComponent<T>();
    }
    GameObject* Object(std::string name = "Object", Transform* parent = nullptr) {
        return engine.CreateObject(std::move(name), parent);
    }
    void Frames(int n) { engine.StepFrames(n, frame); }
    void Frame() { engine.Step(frame); }
    // Steps frames until `seconds` of real time have passed.
    void Seconds(double seconds) { engine.Advance(seconds, frame); }
    Log& log() { return engine.log(); }
    bool Logged(LogLevel level, std::string_view fragment) { return engine.log().Count(level, fragment) > 0; }

private:
    static EngineConfig MakeConfig(uint64_t seed) {
        EngineConfig c;
        c.seed = seed;
        c.assetsDir = NB_TEST_ASSETS_DIR;
#ifdef NB_TEST_CONTENT_DIR
        // The build's bundles are the content server, as for the game on a fresh machine.
        c.defaultContentUrl = std::string("file://") + NB_TEST_CONTENT_DIR + "/";
#endif
        return c;
    }
};

}  // namespace nb::test
