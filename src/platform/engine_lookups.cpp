// Look-ups: services and look-up tables by type key, components in buckets by type, the cached bucket
// lists each looked-up type visits, objects by name path.
#include <algorithm>
#include <atomic>

#include "platform/engine.h"

namespace nb {

uint32_t detail::NewTypeKey() {
    static std::atomic<uint32_t> next{0};
    return next++;
}

void Engine::AddService(uint32_t key, std::type_index type, std::unique_ptr<EngineService> service) {
    if (key >= serviceSlots_.size()) serviceSlots_.resize(key + 1, nullptr);
    serviceSlots_[key] = service.get();
    serviceOrder_.push_back(service.get());
    services_.emplace(type, std::move(service));
}

uint32_t Engine::BucketOf(const std::type_info& type) {
    const std::type_index key(type);
    auto it = bucketIds_.find(key);
    if (it != bucketIds_.end()) return it->second;
    const auto id = static_cast<uint32_t>(buckets_.size());
    buckets_.push_back({key, {}});
    bucketIds_.emplace(key, id);
    ++bucketsVersion_;  // every look-up must consider the new type
    return id;
}

const std::vector<uint32_t>& Engine::RebuildLookup(uint32_t key, const std::type_info& type,
                                                   bool (*isA)(Component*)) {
    if (key >= lookups_.size()) lookups_.resize(key + 1);
    Lookup& l = lookups_[key];
    l.isA.resize(buckets_.size(), -1);
    l.buckets.clear();
    // The exact type first (the common case), then the stored types that derive from it in type order.
    // Whether a stored type does is asked once, of one of its components, and kept.
    auto exact = bucketIds_.find(std::type_index(type));
    const uint32_t own = exact == bucketIds_.end() ? UINT32_MAX : exact->second;
    for (uint32_t b = 0; b < buckets_.size(); ++b) {
        if (b == own) continue;
        Bucket& bucket = buckets_[b];
        if (l.isA[b] < 0) {
            if (bucket.items.empty()) {
                bucket.skipped = true;
                continue;
            }
            l.isA[b] = isA(bucket.items.front()) ? 1 : 0;
        }
        if (l.isA[b]) l.buckets.push_back(b);
    }
    std::sort(l.buckets.begin(), l.buckets.end(),
              [this](uint32_t a, uint32_t b) { return buckets_[a].type < buckets_[b].type; });
    if (own != UINT32_MAX) l.buckets.insert(l.buckets.begin(), own);
    l.version = bucketsVersion_;
    return l.buckets;
}

Component* Engine::FindObjectOfType(std::string_view typeName) {
    const ComponentType* t = ComponentRegistry::Global().Find(typeName);
    if (!t) return nullptr;
    auto it = bucketIds_.find(t->type);
    if (it == bucketIds_.end()) return nullptr;
    for (Component* c : buckets_[it->second].items)
        if (IsLive(*c)) return c;
    return nullptr;
}

GameObject* Engine::Find(std::string_view path) {
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& s : scenes_) {
        if (!s->loaded_) continue;
        for (GameObject* r : s->roots_) {
            if (r->name() != rootName || !r->activeInHierarchy_) continue;
            if (slash == std::string_view::npos) return r;
            Transform* t = r->transform().Find(path.substr(slash + 1));
            if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
        }
    }
    return nullptr;
}

std::vector<GameObject*> Engine::AllObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && o->live_ && !o->template_) out.push_back(o.get());
    return out;
}

}  // namespace nb
