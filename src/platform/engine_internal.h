// Records the engine keeps for routines and scene operations; shared by the engine's own .cpp files only.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace nb {

// An object's components, taken as handles before calling them one by one (a call may add, remove or
// destroy some), without allocating for the usual handful.
class ComponentSnapshot {
public:
    explicit ComponentSnapshot(const std::vector<std::unique_ptr<Component>>& components)
        : size_(components.size()) {
        if (size_ > kInline) more_.reserve(size_);
        for (std::size_t i = 0; i < size_; ++i) {
            if (size_ <= kInline)
                inline_[i] = components[i].get();
            else
                more_.emplace_back(components[i].get());
        }
    }
    std::size_t size() const { return size_; }
    // The i-th component, or nullptr once it has been destroyed.
    Component* operator[](std::size_t i) const { return (size_ <= kInline ? inline_[i] : more_[i]).get(); }

private:
    static constexpr std::size_t kInline = 8;
    std::size_t size_;
    std::array<Ref<Component>, kInline> inline_;
    std::vector<Ref<Component>> more_;
};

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
