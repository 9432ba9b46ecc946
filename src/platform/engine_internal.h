// Records the engine keeps for routines and scene operations; shared by the engine's own .cpp files only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace nb {

// A started routine. While it waits, Engine::waitingSeq_ holds its wait's sequence number (0 while it runs
// or once it has ended).
struct Engine::RoutineRecord {
    Routine::Handle h;
    Component* owner = nullptr;
    uint32_t generation = 1;
    bool alive = false;
    bool stopRequested = false;
};

struct Engine::TimedWait {
    double due;
    uint64_t seq;
    uint32_t id;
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
