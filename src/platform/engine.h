// The engine instance: the frame loop, object creation and destruction, look-ups, scenes, routines, and the
// services the game reaches (time, log, random, settings, files, resources, analytics, app).
//
// One frame (Step) runs, in order:
//   1. the clock: frame time = real duration × time scale; each service's frame start (input);
//   2. pending scene loads and unloads (a load activates on the frame after it reached 0.9);
//   3. the fixed steps that fall due (0.02 s of game time each): FixedUpdate, then each service's fixed
//      step (physics reports trigger contacts there);
//   4. Start of every component that has not had it;
//   5. Update of every active, enabled component, then each service's after-update step (animation);
//   6. the timed routines whose waits are over, in the order they started waiting;
//   7. LateUpdate;
//   8. the deferred destroys; each service's frame end.
// The same seed, inputs and frame durations give the same run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace nb {

class Settings;
class Files;
class Analytics;
class App;
class Resources;

// An asynchronous scene load or unload.
class AsyncOperation {
public:
    // 0 … 0.9 while loading, 1 once done. A load holds at 0.9 until activation is allowed.
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // A load that could not be carried out (unknown scene, unreadable file) is done with failed() true.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // While false, a finished load waits at 0.9 without activating its scene.
    bool allowSceneActivation = true;

private:
    friend class Engine;
    float progress_ = 0;
    bool done_ = false, failed_ = false;
    std::string error_;
};

// Engine-wide services with steps of their own in the frame loop (physics, animation, audio…).
class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void FrameStart() {}   // after the clock, before scene operations (input is applied here)
    virtual void AfterFrameStart() {}  // after every FrameStart (the UI takes the frame's pointer events)
    virtual void FixedStep() {}    // after the components' FixedUpdate, in every fixed step
    virtual void AfterUpdate() {}  // after every Update, before the routines
    virtual void FrameEnd() {}     // after the deferred destroys
};

// Deepest object hierarchy that scene files and templates may build (a root is at depth 1; templates
// nested inside templates count their levels too). Deeper content is refused with an error, which keeps
// every walk over a hierarchy far from the end of the stack.
inline constexpr int kMaxObjectDepth = 128;

struct EngineConfig {
    uint64_t seed = 0;
    // Content root (assets/). Empty: $NIGHTBEAM_ASSETS, else the source tree's assets folder.
    std::filesystem::path assetsDir;
    // Persistent data folder. Empty: nothing is written to disk (in-memory settings, no analytics file).
    std::filesystem::path dataDir;
    // Downloaded content bundles. Empty: see BundleCache.
    std::filesystem::path cacheDir;
    // Base address of the content server, against which relative bundle addresses are resolved. Empty:
    // the stored setting, else defaultContentUrl (the build's own bundles, so a fresh machine plays
    // offline).
    std::string contentUrl;
    std::string defaultContentUrl;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine running on this thread (the last one constructed and not yet destroyed).
    static Engine* Current();

    // --- services
    Time& time() { return time_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Settings& settings() { return *settings_; }
    void SetSettings(std::unique_ptr<Settings> settings);
    Files& files() { return *files_; }
    Analytics& analytics() { return *analytics_; }
    App& app() { return *app_; }
    Resources& resources() { return *resources_; }
    const EngineConfig& config() const { return config_; }

    // The engine's instance of a service type, made on first use (S is constructed from Engine&).
    template <class S>
    S& Service() {
        const uint32_t key = detail::TypeKey<S>();
        if (key < serviceSlots_.size() && serviceSlots_[key]) return static_cast<S&>(*serviceSlots_[key]);
        auto* s = new S(*this);
        AddService(key, std::type_index(typeid(S)), std::unique_ptr<EngineService>(s));
        return *s;
    }

    // The engine's instance of a service type if one has been made; nullptr otherwise (for teardown paths
    // that must not create services).
    template <class S>
    S* FindService() {
        const uint32_t key = detail::TypeKey<S>();
        return key < serviceSlots_.size() ? static_cast<S*>(serviceSlots_[key]) : nullptr;
    }

    // --- the frame loop
    // One frame of the given real duration in seconds.
    void Step(double realSeconds);
    // `frames` frames of `frameSeconds` each.
    void StepFrames(int frames, double frameSeconds);
    // Frames of `frameSeconds` until `seconds` of real time have passed (at least one frame).
    void Advance(double seconds, double frameSeconds = 1.0 / 60.0);

    // --- layers (names come from the project's content; indices 0..31)
    int LayerIndex(std::string_view name) const;  // -1 when unknown
    const std::string& LayerName(int index) const;
    void SetLayerName(int index, std::string name);

    // --- objects
    // A new empty object under `parent` (or a root of the active scene), active, with its Transform.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // A copy of a template or of a live object, under `parent` (a root of the active scene when null),
    // keeping the original's local position, rotation and scale.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    // A copy placed at a world position and rotation.
    GameObject* Instantiate(const GameObject* original, Transform* parent, Vector3 position,
                            Quaternion rotation);
    // Destroys an object (and its children) or a single component at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Destroys at once; for scene teardown and tests, never from inside that object's own steps.
    void DestroyImmediate(GameObject* object);
    // Moves a root object (and its children) to the scene that survives every scene unload.
    void DontDestroyOnLoad(GameObject* object);

    // --- look-ups over the loaded scenes (objects active in the hierarchy, templates excluded)
    template <class T>
    T* FindObjectOfType() {
        for (uint32_t b : LookupOrder<T>())
            for (Component* c : buckets_[b].items)
                if (IsLive(*c)) return Cast<T>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() {
        std::vector<T*> out;
        for (uint32_t b : LookupOrder<T>())
            for (Component* c : buckets_[b].items)
                if (IsLive(*c)) out.push_back(Cast<T>(c));
        return out;
    }
    // The first live component whose registered type name is `typeName` (for optional parts of the game
    // that other parts reach without depending on them); nullptr when none.
    Component* FindObjectOfType(std::string_view typeName);
    // An active object by name path from a root of any loaded scene ("HUD/Content/Points").
    GameObject* Find(std::string_view path);
    // Every live object, in creation order (for reports and the front end).
    std::vector<GameObject*> AllObjects() const;

    // --- scenes
    // Registers a scene name with its file; RegisterSceneSource with JSON text (tests).
    void RegisterScene(std::string name, std::filesystem::path file);
    void RegisterSceneSource(std::string name, std::string json);
    // True when `name` is registered from a file of the content folder (a built-in scene).
    bool IsBuiltInScene(std::string_view name);
    // Starts an additive load. Loading an unknown or already loaded scene gives a failed operation.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Starts unloading a loaded scene; its objects are destroyed on the next frame.
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    // Loads a scene at once (boot and tests). Returns false, with the errors logged, when it cannot.
    bool LoadScene(std::string_view name);
    bool SetActiveScene(std::string_view name);
    Scene* GetActiveScene() const { return activeScene_; }
    Scene* GetSceneByName(std::string_view name) const;
    std::vector<Scene*> LoadedScenes() const;

    // --- routines (components start them through Component::StartRoutine)
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines(Component& owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    std::size_t RoutineCount() const { return liveRoutines_; }

    // --- changes
    // A counter that goes up whenever any transform of this engine (or an object's layer) changes; see
    // Transform::changeStamp(). Unchanged since a reading means nothing has moved since then.
    uint64_t changeClock() const { return changeClock_; }
    // Counters of changes to the object tree, for caches of it: structureVersion() goes up when objects
    // or components are made, destroyed, re-parented or renamed; hierarchyVersion() on those and whenever
    // an object is shown or hidden or a component enabled or disabled (see also GameObject::treeVersion).
    uint64_t structureVersion() const { return structureVersion_; }
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // Calls f(T*) on every object FindObjectsOfType<T>() would list, in the same order, without making the
    // list; f returns false to stop. f must not make or destroy components.
    template <class T, class F>
    void ForEachObjectOfType(F&& f) {
        for (uint32_t b : LookupOrder<T>())
            for (Component* c : buckets_[b].items)
                if (IsLive(*c) && !f(Cast<T>(c))) return;
    }

    // --- application
    // Tells every active component that the application was paused or resumed.
    void SetApplicationPaused(bool paused);

    // --- used by the services (physics, UI, animation): deliver events to an object's components
    void SendTriggerEnter(GameObject& object, Collider& other);
    void SendTriggerExit(GameObject& object, Collider& other);

private:
    friend class Component;
    friend class GameObject;
    friend class Transform;
    friend class Resources;
    friend struct EngineBuildAccess;
    friend void detail::WaitCondition(Routine::Handle, std::function<bool()>);

    struct SceneSource;
    struct PendingLoad;
    struct RoutineRecord;
    struct TimedWait;

    // lifecycle
    GameObject* NewObject(std::string name, GameObject* parent, Scene* scene, bool isTemplate);
    Component* AttachComponent(GameObject& go, std::unique_ptr<Component> c, const ComponentType* type);
    void Activate(GameObject& root);  // makes a built hierarchy live: Awake, OnEnable
    void SetActiveInternal(GameObject& go, bool active);
    void RefreshActive(GameObject& go, bool parentActive);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void DestroyNow(GameObject* go);
    // Destroys each root with its hierarchy, in order; the lists are cleaned once for all of them.
    void DestroyNow(const std::vector<GameObject*>& roots);
    void DestroyComponentNow(Component* c);
    template <class T>
    static bool IsA(Component* c) {
        return dynamic_cast<T*>(c) != nullptr;
    }
    template <class T>
    static T* Cast(Component* c) {
        return detail::KnownAs<T>(c);
    }
    static bool IsLive(const Component& c) {
        const GameObject* g = c.gameObject_;
        return !c.destroyed_ && g->live_ && g->activeInHierarchy_;
    }
    // The buckets a look-up of T visits, in order: T's own, then those of the types derived from it in
    // type_index order. Kept per looked-up type and rebuilt only when a type gets its first component.
    template <class T>
    const std::vector<uint32_t>& LookupOrder() {
        const uint32_t key = detail::TypeKey<T>();
        if (key < lookups_.size() && lookups_[key].version == bucketsVersion_) return lookups_[key].buckets;
        return RebuildLookup(key, typeid(T), &IsA<T>);
    }
    const std::vector<uint32_t>& RebuildLookup(uint32_t key, const std::type_info& type,
                                               bool (*isA)(Component*));
    uint32_t BucketOf(const std::type_info& type);
    void AddService(uint32_t key, std::type_index type, std::unique_ptr<EngineService> service);
    void Register(Component& c);
    void Unregister(Component& c);
    // Records a change in the tree of `object`: of its structure, or only of what is shown.
    void TreeChanged(GameObject& object, bool structure);

    // frame phases
    void ProcessSceneOperations();
    void RunFixedSteps();
    void RunStarts();
    void RunUpdates();
    // The components one frame step calls, in the order they were registered: those live, started and
    // having the step. One that stops being so stays until the end of the step's next run, so that a list
    // is never shortened while it is being walked; one that becomes so is inserted at its place at once
    // (and reached in this very run if that place is still ahead).
    struct StepList {
        std::vector<Component*> items;
        bool Component::*skip;    // the component has no such step
        bool Component::*listed;  // the component is in `items`
        bool running = false;
        std::ptrdiff_t cursor = 0;  // while running: the index being called
    };
    void Enlist(Component& c);  // into every list whose step it has, once it is live and started
    void Enlist(StepList& list, Component& c);
    void Delist(StepList& list, Component& c);
    template <class F>
    void RunStep(StepList& list, const char* step, F&& call);
    void RunLateUpdates();
    void RunRoutines();
    void RunDestroys();

    // scenes and building
    bool BuildScene(Scene& scene, const std::string& source, std::string_view text,
                    std::string* error = nullptr);
    GameObject* CloneHierarchy(const GameObject& original, GameObject* parent, Scene* scene, bool asTemplate);
    SceneSource* FindSceneSource(std::string_view name);
    Scene* NewScene(std::string name);
    void UnloadNow(Scene& scene);

    // routines
    RoutineRecord* Record(uint32_t id);
    const RoutineRecord* Record(uint32_t id) const;
    // Runs the routine's next step and files the wait it ends on.
    void ResumeRoutine(uint32_t id, Routine::Handle h);
    void SettleRoutine(uint32_t id);  // after a step that did not end on a frame wait
    void FreeRoutine(uint32_t id);
    struct Candidate;
    // Tests a due condition wait; false when the routine is not to be resumed (not yet, or failed).
    bool ConditionHolds(const Candidate& c);

    EngineConfig config_;
    Engine* previous_ = nullptr;
    Time time_;
    Log log_;
    Random random_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Resources> resources_;
    std::map<std::type_index, std::unique_ptr<EngineService>> services_;  // owns them, in teardown order
    std::vector<EngineService*> serviceOrder_;
    std::vector<EngineService*> serviceSlots_;  // by detail::TypeKey<S>(); nullptr until made
    std::vector<std::string> layers_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> updaters_;  // every live component, in activation order
    // Per frame step, only the components it calls, so a frame touches only those that do something in it.
    StepList updateList_{{}, &Component::skipUpdate_, &Component::inUpdate_};
    StepList fixedList_{{}, &Component::skipFixedUpdate_, &Component::inFixed_};
    StepList lateList_{{}, &Component::skipLateUpdate_, &Component::inLate_};
    uint64_t registered_ = 0;  // registrations so far: each component's order_
    std::vector<Component*> startQueue_, startBatch_;
    // Live components by their exact type, one bucket per type in the order the types first appeared;
    // a component's bucket index is kept in it.
    struct Bucket {
        std::type_index type;
        std::vector<Component*> items;
        bool skipped = false;  // a look-up passed it by while it was empty, not knowing its kind
    };
    std::vector<Bucket> buckets_;
    std::unordered_map<std::type_index, uint32_t> bucketIds_;
    // Per looked-up type (by detail::TypeKey<T>()): the buckets to visit, and whether each stored type is
    // a T (-1 not known yet, 0, 1), as of bucketsVersion_.
    struct Lookup {
        uint64_t version = 0;
        std::vector<uint32_t> buckets;
        std::vector<int8_t> isA;
    };
    std::vector<Lookup> lookups_;
    uint64_t bucketsVersion_ = 1;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* persistentScene_ = nullptr;
    std::vector<std::unique_ptr<SceneSource>> sceneSources_;
    std::vector<std::unique_ptr<PendingLoad>> pendingLoads_;

    // Routines by id - 1. Every wait gets the next sequence number; waitingSeq_ holds the one a routine is
    // waiting on (0 while it runs or after it ended), so a list entry of another is seen to be stale.
    std::vector<RoutineRecord> routines_;
    std::vector<uint64_t> waitingSeq_;
    std::vector<std::function<bool()>> conditions_;  // for the routines waiting on one
    std::vector<uint32_t> freeRoutineIds_;
    struct Candidate {
        uint64_t seq;
        Routine::Handle h;
        uint32_t id;
    };
    // Each list in the order its routines started waiting (by seq).
    std::vector<Candidate> frameWaiters_, conditionWaiters_;
    std::vector<TimedWait> timedWaits_, realtimeWaits_;                    // min-heaps on the due time
    std::vector<Candidate> frameDue_, timedDue_, conditionDue_, scratch_;  // scratch of RunRoutines
    std::vector<TimedWait> laterScratch_;
    uint64_t waitSequence_ = 0;
    uint64_t frameStartSequence_ = 0;  // waitSequence_ when this frame began: later waits are this frame's
    std::size_t liveRoutines_ = 0;
    double fixedAccumulator_ = 0;
    uint64_t changeClock_ = 0;
    uint64_t structureVersion_ = 1, hierarchyVersion_ = 1;
};

}  // namespace nb
