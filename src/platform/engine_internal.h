// Records the engine keeps for routines and scene operations; shared by the engine's own .cpp files only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace nb {

struct Engine::RoutineRecord {
    enum class State { Running, Waiting };
    enum class WaitKind { None, Frame, Timed, Realtime, Condition };
    Routine::Handle h;
    Component* owner = nullptr;
    uint32_t generation = 1;
    bool alive = false;
    bool stopRequested = false;
    State state = State::Running;
    WaitKind kind = WaitKind::None;
    double due = 0;
    uint64_t seq = 0;         // order in which routines started their current wait
    uint64_t yieldFrame = 0;  // frame in which the current wait started
    std::function<bool()> condition;
};

struct Engine::TimedWait {
    double due;
    uint64_t seq;
    uint32_t id;
    uint32_t generation;
    // Min-heap order: earliest due first, then the earlier wait.
    bool operator<(const TimedWait& o) const { return due != o.due ? due > o.due : seq > o.seq; }
};

struct Engine::SceneSource {
    std::string name;
    std::filesystem::path file;  // empty when the scene comes from text
    std::string text;
};

struct Engine::PendingLoad {
    std::shared_ptr<AsyncOperation> op;
    Scene* scene = nullptr;
    SceneSource* source = nullptr;
    bool unload = false;
    int stage = 0;
    std::string text;
};

}  // namespace nb
