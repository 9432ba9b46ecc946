// Single-instance access for a component type: one live instance, found in the loaded scenes or made on
// demand.
#pragma once

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/statics.h"

namespace nb {

// Marker base of the creation policies. A policy is only compared by type; nothing ever makes one.
struct SingletoPolicy {};
// Instance() creates a persisting object carrying a T when the scenes hold none.
struct SingletoPolicyCreate : SingletoPolicy {};
// Instance() never creates; it returns none when the scenes hold no T.
struct SingleTonPolicyDoNotCreate : SingletoPolicy {};

namespace detail {
// The name log lines use for a component type: its registered name, else the C++ name without "nb::".
inline std::string SingletonTypeName(const std::type_info& type) {
    if (const ComponentType* t = ComponentRegistry::Global().Find(std::type_index(type))) return t->name;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
    for (std::size_t at = name.find("nb::"); at != std::string::npos; at = name.find("nb::"))
        name.erase(at, 4);
    return name;
}
}  // namespace detail

// Base of a component T of which one instance serves the whole game (T derives from Singleton<T, Policy>).
// The three process-wide fields exist once per <T, Policy> and go back to their first state on
// statics::ResetAll(), so every test starts as a fresh process would.
template <class T, class Policy>
class Singleton : public Component {
    static_assert(std::is_base_of_v<SingletoPolicy, Policy>, "Policy must derive from SingletoPolicy");

public:
    // The single T: the one already known, else the one in the loaded scenes, else (create policy) a new
    // persisting object. None once any instance has been destroyed, or when no engine is running.
    static T* Instance();

    // Whether the single instance has been looked up or created.
    bool isSingletonInitialized() const { return static_cast<bool>(_instance); }

    // True once an instance was destroyed; callers that run during teardown test it before Instance().
    static bool IsQuiting() {
        RegisterReset();
        return applicationIsQuitting.load();
    }

protected:
    Singleton() { RegisterReset(); }

    // A destroyed instance means the game is shutting down: never hand out or build another one.
    void OnDestroy() override { applicationIsQuitting = true; }

private:
    static void RegisterReset() {
        static const bool registered = statics::OnReset([] {
            std::lock_guard lock(_lock);
            _instance.Reset();
            applicationIsQuitting = false;
        });
        (void)registered;
    }

    static inline Ref<T> _instance;
    // Re-entrant: creating the instance runs its Awake under the lock, and an Awake may ask for it.
    static inline std::recursive_mutex _lock;
    static inline std::atomic<bool> applicationIsQuitting{false};
};

template <class T, class Policy>
T* Singleton<T, Policy>::Instance() {
    static_assert(std::is_base_of_v<Component, T>, "T must be a component type");
    RegisterReset();
    Engine* engine = Engine::Current();
    const std::string typeName = detail::SingletonTypeName(typeid(T));
    // Checked before the lock, as teardown may run while another caller holds it.
    if (applicationIsQuitting) {
        if (engine)
            engine->log().Warning(
                "[Singleton] Instance '" + typeName +
                "' already destroyed on application quit. Won't create again - returning null.");
        return nullptr;
    }
    std::lock_guard lock(_lock);
    if (T* known = _instance.get()) return known;
    if (!engine) return nullptr;

    _instance = engine->FindObjectOfType<T>();
    if (engine->FindObjectsOfType<T>().size() >= 2) {
        engine->log().Error(
            "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
            "Reopenning "
            "the scene might fix it.");
        return _instance.get();
    }
    if (!_instance) {
        if constexpr (std::is_same_v<Policy, SingletoPolicyCreate>) {
            GameObject* singleton = engine->CreateObject("(singleton) " + typeName);
            _instance = singleton->AddComponent<T>();
            engine->DontDestroyOnLoad(singleton);
            engine->log().Info("[Singleton] An instance of " + typeName + " is needed in the scene, so '" +
                               singleton->name() + "' was created with DontDestroyOnLoad.");
        }
    } else {
        engine->log().Warning("[Singleton] Using instance already created: " +
                              _instance->gameObject().name());
    }
    return _instance.get();
}

}  // namespace nb
