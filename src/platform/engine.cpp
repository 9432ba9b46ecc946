// The engine instance: services, the frame loop, component lifecycle, look-ups and destruction.
#include "platform/engine.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <unordered_set>

#include "platform/engine_internal.h"

#include "platform/analytics.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/settings.h"

namespace nb {

namespace {
// Engines on one thread nest: the constructor keeps the previous pointer and the destructor puts
// it back, so they have to be destroyed in reverse order of construction.
thread_local Engine* g_current = nullptr;

std::filesystem::path DefaultAssetsDir() {
    // The environment wins over the built-in folder; a variable that is set but empty counts as
    // not set.
    if (const char* env = std::getenv("NIGHTBEAM_ASSETS"); env && *env) return env;
#ifdef NB_DEFAULT_ASSETS_DIR
    return NB_DEFAULT_ASSETS_DIR;
#else
    return "assets";
#endif
}

// Runs one lifecycle step of a component; a throwing step is logged and the frame goes on.
template <class F>
void Guarded(Engine& e, Component& c, const char* step, F&& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        e.log().Error(std::string(step) + " of '" + c.name() + "' failed: " + ex.what());
    } catch (...) {
        e.log().Error(std::string(step) + " of '" + c.name() + "' failed");
    }
}
}  // namespace

Engine* Engine::Current() {
    return g_current;
}

namespace {
const ComponentType* TransformType() {
    // Looked up once and kept for the whole process, so the first call has to come after
    // RegisterPlatformComponents; the constructor calls that before it makes any scene or object.
    static const ComponentType* type = ComponentRegistry::Global().Find(std::type_index(typeid(Transform)));
    return type;
}
// Every object's own Transform carries the registered Transform type (the engine registers it first).
bool IsTransform(const Component& c) {
    return c.type() == TransformType();
}
}  // namespace

// random_ takes its seed from config_, not from the parameter, which has been moved from by then.
// This relies on config_ being declared before random_ in the class.
Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
    previous_ = g_current;
    // Set before the services are made, so that code run by their constructors already finds this
    // engine through Current().
    g_current = this;
    RegisterPlatformComponents();
    if (config_.assetsDir.empty()) config_.assetsDir = DefaultAssetsDir();

    // Exactly 32 slots, to match the & 31 in LayerName and SetLayerName. Slots without a name stay
    // empty, and LayerIndex passes over them.
    layers_.assign(32, std::string());
    layers_[0] = "Default";
    layers_[1] = "TransparentFX";
    layers_[2] = "Ignore Raycast";
    layers_[4] = "Water";
    layers_[5] = "UI";

    app_ = std::make_unique<App>(log_);
    analytics_ = std::make_unique<Analytics>();
    // Unscaled time keeps running at a time scale of 0, so events recorded in a paused game still
    // get increasing times.
    analytics_->SetClock([this] { return time_.unscaledTime(); });
    if (!config_.dataDir.empty()) {
        files_ = std::make_unique<Files>(config_.dataDir);
        settings_ = OpenSettingsStore(files_->DataDirectory() / "settings.db", log_);
        analytics_->SetOutputFile(files_->DataDirectory() / "analytics.jsonl", &log_);
    } else {
        // No data folder: a private scratch folder that goes away with the engine, so tests never share
        // files.
        static std::atomic<unsigned> counter{0};
        // The process id keeps parallel runs apart and the counter keeps engines within one
        // process apart, as in nightbeam-4711-0 and nightbeam-4711-1. The counter is atomic
        // because engines may be made on different threads.
        auto scratch = std::filesystem::temp_directory_path() /
                       ("nightbeam-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        files_ = std::make_unique<Files>(scratch);
        Files::MarkScratch(scratch);  // it goes away with the run: nothing in it needs to survive a crash
        settings_ = std::make_unique<MemorySettings>();
    }
    resources_ = std::make_unique<Resources>(*this, config_.assetsDir);

    // Both scenes are marked loaded by hand, as no load operation runs for them. They must exist
    // before the first object: CreateObject puts roots into activeScene_ and DontDestroyOnLoad
    // moves them into persistentScene_.
    persistentScene_ = NewScene("DontDestroyOnLoad");
    persistentScene_->loaded_ = true;
    persistentScene_->persistent_ = true;
    activeScene_ = NewScene("Untitled");
    activeScene_->loaded_ = true;

    resources_->LoadProjectSettings();
}

Engine::~Engine() {
    // Routine frames first: their locals may point at components.
    for (auto& r : routines_)
        if (r.alive) {
            r.h.destroy();
            r.alive = false;
        }
    // Then the components' own farewells, the way a quitting game says goodbye.
    std::vector<GameObject*> roots;
    // The roots are copied out first, because a farewell handler may change the scenes' own root
    // lists.
    for (auto& s : scenes_)
        for (GameObject* g : s->roots_) roots.push_back(g);
    for (GameObject* g : roots) {
        std::vector<GameObject*> stack{g};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (auto& c : o->components_) {
                if (c->live_) Guarded(*this, *c, "OnDisable", [&] { c->OnDisable(); });
                c->live_ = false;
                // Only a component that had its Awake gets OnDestroy; one on an object that was
                // never shown leaves without either call.
                if (c->awake_ && !c->destroyed_) Guarded(*this, *c, "OnDestroy", [&] { c->OnDestroy(); });
                c->destroyed_ = true;
            }
            for (GameObject* ch : o->children_) stack.push_back(ch);
        }
    }
    // Objects go before services, so a component's destructor can still reach a service.
    // serviceSlots_ keeps plain pointers, so nothing may ask for a service after the next line.
    objects_.clear();
    services_.clear();
    // Only the scratch folder is removed; a configured data folder stays. The error_code form is
    // used so that a failed removal does not throw out of the destructor.
    if (config_.dataDir.empty() && files_) {
        std::error_code ec;
        std::filesystem::remove_all(files_->DataDirectory(), ec);
        Files::ForgetScratch(files_->DataDirectory());
    }
    g_current = previous_;
}

// The previous store is freed here, so a reference taken earlier from settings() must not be used
// afterwards. The new one must not be null, since settings() dereferences it.
void Engine::SetSettings(std::unique_ptr<Settings> settings) {
    settings_ = std::move(settings);
}

// ---------------------------------------------------------------------------------------------------------
// Layers

int Engine::LayerIndex(std::string_view name) const {
    // An empty name gives -1, because unnamed slots are never matched. If two layers share a name,
    // the lower index wins.
    for (int i = 0; i < 32; ++i)
        if (!layers_[i].empty() && layers_[i] == name) return i;
    return -1;
}
const std::string& Engine::LayerName(int index) const {
    // The mask wraps an index outside 0..31 instead of reading past the table: 33 gives layer 1
    // and -1 gives layer 31.
    return layers_[index & 31];
}
void Engine::SetLayerName(int index, std::string name) {
    layers_[index & 31] = std::move(name);
}

// ---------------------------------------------------------------------------------------------------------
// Frame loop

void Engine::Step(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    time_.frameCount_++;
    frameStartSequence_ = waitSequence_;
    time_.unscaledDeltaTime_ = static_cast<float>(realSeconds);
    // With a real duration of 0.02 s and a time scale of 0.5, deltaTime is 0.01 while
    // unscaledDeltaTime stays 0.02. A scale of 0 stops game time and the fixed steps, but not
    // unscaled time.
    time_.deltaTime_ = static_cast<float>(realSeconds * time_.timeScale_);
    time_.unscaledTime_ += time_.unscaledDeltaTime_;
    time_.time_ += time_.deltaTime_;

    // By index: a step may make another service on first use, which grows the list.
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->FrameStart();
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->AfterFrameStart();
    ProcessSceneOperations();
    RunFixedSteps();
    RunStarts();
    RunUpdates();
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->AfterUpdate();
    RunRoutines();
    RunLateUpdates();
    // Kept after every component step, so an object destroyed in Update is still there for the
    // routines and LateUpdate of the same frame, and pointers to it hold until here.
    RunDestroys();
    for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->FrameEnd();
}

void Engine::StepFrames(int frames, double frameSeconds) {
    for (int i = 0; i < frames; ++i) Step(frameSeconds);
}

void Engine::Advance(double seconds, double frameSeconds) {
    // With a frame length of zero or less, elapsed would never grow and the loop would not end.
    if (frameSeconds <= 0) frameSeconds = 1.0 / 60.0;
    double elapsed = 0;
    // The half frame rounds to the nearest whole number of frames and absorbs rounding error in
    // the sum. With frames of 0.25 s, 0.6 s takes two frames (0.5 + 0.125 is not below 0.6) and
    // 0.65 s takes three.
    do {
        Step(frameSeconds);
        elapsed += frameSeconds;
    } while (elapsed + frameSeconds * 0.5 < seconds);
}

void Engine::RunFixedSteps() {
    constexpr int kMaxStepsPerFrame = 8;  // a long hitch drops physics time rather than stalling further
    // What is left over carries to the next frame. With a step of 0.02, a frame of 0.05 runs two
    // steps and keeps 0.01; the next frame of 0.05 then has 0.06 and runs three.
    fixedAccumulator_ += time_.deltaTime_;
    const double step = time_.fixedDeltaTime_;
    int n = 0;
    // The small tolerance lets a step run when float rounding leaves the sum a hair short of it.
    // The accumulator may then go slightly below zero, which the next frame makes up.
    while (fixedAccumulator_ + 1e-7 >= step) {
        fixedAccumulator_ -= step;
        // The ninth due step is counted but not run, and all time still owed is dropped with it. A
        // frame of 1 s at a step of 0.02 therefore runs eight steps, 0.16 s.
        if (++n > kMaxStepsPerFrame) {
            fixedAccumulator_ = 0;
            break;
        }
        time_.inFixedStep_ = true;
        time_.fixedTime_ += step;
        RunStep(fixedList_, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
        for (std::size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->FixedStep();
        time_.inFixedStep_ = false;
    }
}

void Engine::RunStarts() {
    // Swapped with a list of the engine's own, so that neither gives up its storage.
    std::vector<Component*>& batch = startBatch_;
    // A Start may make or enable components, which queue themselves in startQueue_ while the batch
    // is walked. The outer loop takes them in a further round, so they start within this frame.
    while (!startQueue_.empty()) {
        batch.swap(startQueue_);
        startQueue_.clear();
        for (Component* c : batch) {
            // Cleared before the test below, so that a component disabled while it waited can be
            // queued again by its next EnableComponent.
            c->startQueued_ = false;
            if (c->started_ || !c->live_ || c->destroyed_) continue;
            // Set before the call because Enlist requires it. A Start that throws also counts as
            // done: it is not repeated, and the component still gets its frame steps.
            c->started_ = true;
            Enlist(*c);
            Guarded(*this, *c, "Start", [c] { c->Start(); });
        }
        batch.clear();
    }
}

void Engine::Enlist(Component& c) {
    // An order of 0 means the component was never registered, as with a Transform, so it stays out
    // of the step lists.
    if (!c.order_ || !c.started_ || !c.live_ || c.destroyed_) return;
    Enlist(updateList_, c);
    Enlist(fixedList_, c);
    Enlist(lateList_, c);
}

void Engine::Enlist(StepList& list, Component& c) {
    if (c.*list.listed || c.*list.skip) return;
    // The list is sorted by registration order, so a component enabled again returns to its old
    // place and not to the end. With orders 2, 5 and 9 listed, order 7 goes in at index 2, before
    // the 9.
    auto at = std::upper_bound(list.items.begin(), list.items.end(), c.order_,
                               [](uint64_t order, const Component* o) { return order < o->order_; });
    const std::ptrdiff_t index = at - list.items.begin();
    list.items.insert(at, &c);
    c.*list.listed = true;
    if (list.running && index <= list.cursor) ++list.cursor;  // behind the walk: not called this time
}

void Engine::Delist(StepList& list, Component& c) {
    if (!(c.*list.listed)) return;
    auto at = std::find(list.items.begin(), list.items.end(), &c);
    // The cursor is signed for the sake of this index: removing item 0 while it is being called
    // moves the cursor to -1, and the loop's increment brings it back to 0, where the next item
    // now is.
    const std::ptrdiff_t index = at - list.items.begin();
    list.items.erase(at);
    c.*list.listed = false;
    // Removed while the step runs (an immediate destroy): the walk goes on with the one after it.
    if (list.running && index <= list.cursor) --list.cursor;
}

template <class F>
void Engine::RunStep(StepList& list, const char* step, F&& call) {
    bool Component::*skip = list.skip;
    auto idle = [skip](const Component* c) { return c->*skip || !c->started_ || !c->live_ || c->destroyed_; };
    list.running = true;
    // The size is read again on every turn and the cursor lives in the list, because a call may
    // reach Enlist or Delist, which shift both.
    for (list.cursor = 0; list.cursor < static_cast<std::ptrdiff_t>(list.items.size()); ++list.cursor) {
        Component* c = list.items[static_cast<std::size_t>(list.cursor)];
        if (idle(c)) continue;
        Guarded(*this, *c, step, [c, &call] { call(c); });  // the base step marks one that has none
    }
    list.running = false;
    // Idle entries are swept only after the walk, and clearing the flag lets Enlist put them back
    // later. One disabled and enabled again during the run is not idle here and keeps its entry.
    std::erase_if(list.items, [&](Component* c) {
        if (!idle(c)) return false;
        c->*list.listed = false;
        return true;
    });
}

void Engine::RunUpdates() {
    RunStep(updateList_, "Update", [](Component* c) { c->Update(); });
}

void Engine::RunLateUpdates() {
    RunStep(lateList_, "LateUpdate", [](Component* c) { c->LateUpdate(); });
}

// ---------------------------------------------------------------------------------------------------------
// Objects and lifecycle

Scene* Engine::NewScene(std::string name) {
    // Scenes are held by pointer, so the Scene* handed out stays valid when scenes_ grows.
    auto s = std::make_unique<Scene>();
    s->name_ = std::move(name);
    scenes_.push_back(std::move(s));
    return scenes_.back().get();
}

GameObject* Engine::NewObject(std::string name, GameObject* parent, Scene* scene, bool isTemplate) {
    auto go = std::make_unique<GameObject>();
    GameObject* g = go.get();
    g->engine_ = this;
    g->name_ = std::move(name);
    g->template_ = isTemplate;
    // The object's own slot in objects_, which lets DestroyNow take it out without a search. It
    // has to be updated whenever the object moves in the table.
    g->index_ = objects_.size();
    objects_.push_back(std::move(go));
    // Added by hand and not through AttachComponent, and always first in the component list.
    // Register passes over it, so it is in no look-up bucket and no step list.
    auto t = std::unique_ptr<Component>(new Transform());
    t->type_ = TransformType();
    g->transform_ = static_cast<Transform*>(t.get());
    t->SetOwner(*g);
    g->transform_->clock_ = &changeClock_;
    g->components_.push_back(std::move(t));
    // Only a root carries a scene and stands in its root list; under a parent, the scene argument
    // is ignored.
    if (parent) {
        g->parent_ = parent;
        g->transform_->parent_ = parent->transform_;
        parent->children_.push_back(g);
    } else if (scene) {
        g->scene_ = scene;
        scene->roots_.push_back(g);
    }
    // Called once the object is linked, so that the climb to the top reaches the tree it has
    // joined.
    TreeChanged(*g, true);
    return g;
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    GameObject* p = parent ? &parent->gameObject() : nullptr;
    GameObject* g = NewObject(std::move(name), p, p ? nullptr : activeScene_, p && p->template_);
    // Under a template, or a parent that is not live yet, the object stays dormant; a later
    // Activate on the hierarchy above wakes it together with the rest.
    if (!g->template_ && (!p || p->live_)) Activate(*g);
    return g;
}

Component* Engine::AttachComponent(GameObject& go, std::unique_ptr<Component> c, const ComponentType* type) {
    Component* raw = c.get();
    raw->SetOwner(go);
    raw->type_ = type;
    go.components_.push_back(std::move(c));
    TreeChanged(go, true);
    // On an object that is not live, the component just waits in the list for Activate. On a live
    // but hidden one it is registered now, and its Awake comes when RefreshActive first shows the
    // object.
    if (go.live_) {
        Register(*raw);
        if (go.activeInHierarchy_) {
            raw->awake_ = true;
            Guarded(*this, *raw, "Awake", [raw] { raw->Awake(); });
            if (raw->enabled_ && !raw->destroyed_ && go.activeInHierarchy_) EnableComponent(*raw);
        }
    }
    return raw;
}

void Engine::Register(Component& c) {
    if (IsTransform(c)) return;
    // typeid of the reference gives the most derived type, so a component sits in the bucket of
    // its exact class and not of a base.
    c.bucket_ = BucketOf(typeid(c));
    Bucket& bucket = buckets_[c.bucket_];
    // A look-up that met this bucket empty could not tell whether it holds its type: it asks again now.
    if (bucket.items.empty() && bucket.skipped) {
        bucket.skipped = false;
        ++bucketsVersion_;
    }
    bucket.items.push_back(&c);
    updaters_.push_back(&c);
    // Numbers start at 1, which leaves 0 free to mean not registered.
    c.order_ = ++registered_;
}

void Engine::Activate(GameObject& root) {
    // Everything becomes findable first, so an Awake can look up objects of the same load.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        // Pushed in reverse so that the stack yields them first to last. A root with children A
        // and B, where A has a child A1, gives the order root, A, A1, B.
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(*it);
    }
    TreeChanged(root, true);
    for (GameObject* g : order) {
        g->live_ = true;
        GameObject* p = g->parent_;
        // Parents come before their children in the order, so the parent's flag is already settled
        // when it is read here.
        g->activeInHierarchy_ = g->activeSelf_ && (!p || p->activeInHierarchy_);
        for (auto& c : g->components_) Register(*c);
    }
    for (GameObject* g : order) {
        if (!g->activeInHierarchy_) continue;
        // By index, as an Awake may attach components to this object. AttachComponent has already
        // woken those, since the object is live, and the awake_ test skips them.
        for (std::size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->awake_ || c->destroyed_) continue;
            c->awake_ = true;
            Guarded(*this, *c, "Awake", [c] { c->Awake(); });
            if (c->enabled_ && !c->live_ && !c->destroyed_ && g->activeInHierarchy_) EnableComponent(*c);
        }
    }
}

void Engine::EnableComponent(Component& c) {
    c.live_ = true;
    TreeChanged(*c.gameObject_, false);
    // Has no effect before the first Start, when RunStarts enlists the component; for one enabled
    // again later, this is what brings its frame steps back.
    Enlist(c);
    Guarded(*this, c, "OnEnable", [&c] { c.OnEnable(); });
    // Start is put off to RunStarts, so it comes after OnEnable. The queued flag prevents a second
    // entry when a component is switched off and on before its Start.
    if (!c.started_ && !c.startQueued_ && !IsTransform(c)) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
}

void Engine::DisableComponent(Component& c) {
    // The component keeps its place in the step lists: RunStep skips whatever is not live and
    // sweeps it out after the walk.
    c.live_ = false;
    TreeChanged(*c.gameObject_, false);
    Guarded(*this, c, "OnDisable", [&c] { c.OnDisable(); });
}

void Engine::SetActiveInternal(GameObject& go, bool active) {
    if (go.activeSelf_ == active) return;
    go.activeSelf_ = active;
    // Before Activate only the wish is recorded; Activate works out activeInHierarchy_ from it.
    if (!go.live_) return;
    RefreshActive(go, go.parent_ ? go.parent_->activeInHierarchy_ : true);
}

void Engine::RefreshActive(GameObject& go, bool parentActive) {
    bool now = parentActive && go.activeSelf_;
    // If this object's state does not change, nothing below it changes either. Hiding a parent
    // thus leaves alone a child that was already hidden itself, along with its whole subtree.
    if (now == go.activeInHierarchy_) return;
    go.activeInHierarchy_ = now;
    TreeChanged(go, false);
    for (std::size_t i = 0; i < go.components_.size(); ++i) {
        Component* c = go.components_[i].get();
        if (c->destroyed_) continue;
        if (now) {
            if (!c->awake_) {
                c->awake_ = true;
                Guarded(*this, *c, "Awake", [c] { c->Awake(); });
            }
            if (c->enabled_ && !c->live_ && go.activeInHierarchy_) EnableComponent(*c);
        } else {
            // Hiding an object ends its routines for good; showing it again does not bring them back.
            StopAllRoutines(*c);
            if (c->live_) DisableComponent(*c);
        }
    }
    // Taken first, as a handler may re-parent; on the stack for the usual few children.
    const std::size_t n = go.children_.size();
    GameObject* few[8];
    std::vector<GameObject*> many;
    GameObject** children = few;
    if (n > std::size(few)) {
        many.assign(go.children_.begin(), go.children_.end());
        children = many.data();
    } else {
        std::copy(go.children_.begin(), go.children_.end(), few);
    }
    // The current flag is passed, not `now`, because a handler above may have switched the object
    // again. The nested call has then already dealt with the children, and these calls find
    // nothing to change.
    for (std::size_t i = 0; i < n; ++i) RefreshActive(*children[i], go.activeInHierarchy_);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    if (object->parent_) {
        log_.Warning("DontDestroyOnLoad only works for root objects: '" + object->name() + "'");
        return;
    }
    if (object->scene_ == persistentScene_) return;
    TreeChanged(*object, true);
    if (object->scene_) std::erase(object->scene_->roots_, object);
    // The children need no change, since only a root holds a scene.
    object->scene_ = persistentScene_;
    persistentScene_->roots_.push_back(object);
}

void Engine::SetApplicationPaused(bool paused) {
    // By index, because a handler may make components; they are appended to updaters_ and reached
    // by this same loop.
    for (std::size_t i = 0; i < updaters_.size(); ++i) {
        Component* c = updaters_[i];
        if (!c->live_ || c->destroyed_) continue;
        Guarded(*this, *c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

void Engine::SendTriggerEnter(GameObject& object, Collider& other) {
    if (!object.activeInHierarchy_) return;
    // Handlers may attach or destroy components, so the walk uses a snapshot and skips entries
    // that have become null. The test is on awake_, not live_: a disabled component on an active
    // object still gets the event.
    const ComponentSnapshot targets(object.components_);
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (Component* c = targets[i]; c && !c->destroyed_ && c->awake_)
            Guarded(*this, *c, "OnTriggerEnter", [c, &other] { c->OnTriggerEnter(other); });
}

void Engine::SendTriggerExit(GameObject& object, Collider& other) {
    if (!object.activeInHierarchy_) return;
    const ComponentSnapshot targets(object.components_);
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (Component* c = targets[i]; c && !c->destroyed_ && c->awake_)
            Guarded(*this, *c, "OnTriggerExit", [c, &other] { c->OnTriggerExit(other); });
}

// ---------------------------------------------------------------------------------------------------------
// Destruction

void Engine::Destroy(GameObject* object) {
    if (!object || object->destroyQueued_) return;
    // Keeps the object from being queued twice. It stays live and can be found until RunDestroys.
    object->destroyQueued_ = true;
    destroyQueue_.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    if (IsTransform(*component)) {
        log_.Error("a Transform cannot be destroyed on its own; destroy its object: '" + component->name() +
                   "'");
        return;
    }
    // Queued as a Ref, so an entry whose component has been freed meanwhile reads as null. This
    // also covers a component queued twice.
    componentDestroyQueue_.emplace_back(component);
}

void Engine::DestroyImmediate(GameObject* object) {
    if (!object) return;
    DestroyNow(object);
}

void Engine::RunDestroys() {
    // A farewell step may destroy more; keep going until nothing is queued.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Taken into a local list, because OnDestroy handlers add to the member queue while this
        // one is walked.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) DestroyComponentNow(c);  // none if it went with its object
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        // All Refs are made before the first object is destroyed. If a parent and its child are
        // both queued, destroying the parent frees the child, whose Ref then gives null.
        std::vector<Ref<GameObject>> refs(objs.begin(), objs.end());
        for (auto& r : refs)
            if (GameObject* g = r.get()) DestroyNow(g);
    }
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    StopAllRoutines(*c);
    if (c->live_) DisableComponent(*c);
    if (c->awake_) Guarded(*this, *c, "OnDestroy", [c] { c->OnDestroy(); });
    c->destroyed_ = true;
    TreeChanged(*c->gameObject_, true);
    // The engine's lists hold plain pointers, so they must let go of the component before the
    // erase below frees it.
    Unregister(*c);
    auto& list = c->gameObject_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            list.erase(it);
            break;
        }
}

void Engine::Unregister(Component& c) {
    std::erase(updaters_, &c);
    Delist(updateList_, c);
    Delist(fixedList_, c);
    Delist(lateList_, c);
    std::erase(startQueue_, &c);
    if (c.bucket_ < buckets_.size()) std::erase(buckets_[c.bucket_].items, &c);
}

void Engine::TreeChanged(GameObject& object, bool structure) {
    ++hierarchyVersion_;
    if (structure) ++structureVersion_;
    GameObject* top = &object;
    while (top->parent_) top = top->parent_;
    // Only the top object is stamped, so a cache of one tree compares a single number and is not
    // upset by changes in other trees.
    top->treeVersion_ = hierarchyVersion_;
}

void Engine::DestroyNow(GameObject* root) {
    DestroyNow(std::vector<GameObject*>{root});
}

void Engine::DestroyNow(const std::vector<GameObject*>& roots) {
    // Farewells root by root, in order, as single destroys would give them; the frame lists, look-ups and
    // the object table are then cleaned in one pass each, so a scene of many roots unloads in linear time.
    std::vector<GameObject*> all;
    std::vector<Component*> comps;
    std::unordered_set<GameObject*> deadObjects;
    std::vector<GameObject*> detached;
    for (GameObject* root : roots) {
        if (!deadObjects.insert(root).second) continue;  // inside a root destroyed before it
        TreeChanged(*root, true);
        detached.push_back(root);
        // Marks where this root's components begin in the shared list, so the three passes below
        // touch only those: if the first root brought three, the second starts at index 3.
        const std::size_t firstComp = comps.size();
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            all.push_back(g);
            for (auto& c : g->components_) comps.push_back(c.get());
            // A child named as a root of its own earlier in `roots` is gone already.
            for (GameObject* ch : g->children_)
                if (deadObjects.insert(ch).second) stack.push_back(ch);
        }
        // Three separate passes over the hierarchy: all its routines end first, then every live
        // component is disabled, and only then does the first OnDestroy run.
        for (std::size_t i = firstComp; i < comps.size(); ++i) StopAllRoutines(*comps[i]);
        for (std::size_t i = firstComp; i < comps.size(); ++i)
            if (Component* c = comps[i]; !c->destroyed_ && c->live_) DisableComponent(*c);
        for (std::size_t i = firstComp; i < comps.size(); ++i) {
            Component* c = comps[i];
            if (c->destroyed_) continue;
            if (c->awake_) Guarded(*this, *c, "OnDestroy", [c] { c->OnDestroy(); });
            c->destroyed_ = true;
        }
    }
    std::unordered_set<Component*> dead(comps.begin(), comps.end());
    auto gone = [&](Component* c) { return dead.count(c) != 0; };
    std::erase_if(updaters_, gone);
    // Taken out one at a time, because Delist also corrects the cursor of a list that is being
    // walked.
    for (Component* c : comps) {
        Delist(updateList_, *c);
        Delist(fixedList_, *c);
        Delist(lateList_, *c);
    }
    std::erase_if(startQueue_, gone);
    // Each bucket is noted once, however many of its components die, so it is filtered only once.
    std::vector<uint32_t> touched;
    for (Component* c : comps)
        if (c->bucket_ < buckets_.size() &&
            std::find(touched.begin(), touched.end(), c->bucket_) == touched.end())
            touched.push_back(c->bucket_);
    for (uint32_t b : touched) std::erase_if(buckets_[b].items, gone);
    // A dead object left in the queue would be looked at after it is freed.
    std::erase_if(destroyQueue_, [&](GameObject* g) { return deadObjects.count(g) != 0; });

    // Out of their parents' and scenes' lists: one pass per list that held any of them.
    std::unordered_set<GameObject*> detachedSet(detached.begin(), detached.end());
    std::unordered_set<GameObject*> parents;
    std::unordered_set<Scene*> scenes;
    // Only the roots are unlinked from lists that live on; their descendants are freed along with
    // the lists that name them.
    for (GameObject* root : detached) {
        if (root->parent_)
            parents.insert(root->parent_);
        else if (root->scene_)
            scenes.insert(root->scene_);
    }
    auto isDetached = [&](GameObject* g) { return detachedSet.count(g) != 0; };
    for (GameObject* p : parents) std::erase_if(p->children_, isDetached);
    for (Scene* sc : scenes) std::erase_if(sc->roots_, isDetached);
    for (GameObject* root : detached) {
        root->parent_ = nullptr;
        root->transform_->parent_ = nullptr;
        root->scene_ = nullptr;
    }

    // The objects and their components are freed here, after every list has dropped them. The last
    // entry fills the hole: removing index 1 of five moves entry 4 to slot 1 and gives it index 1.
    // The index is read afresh each time, as an earlier swap may have moved the object.
    for (GameObject* g : all) {
        std::size_t i = g->index_;
        std::size_t last = objects_.size() - 1;
        if (i != last) {
            std::swap(objects_[i], objects_[last]);
            objects_[i]->index_ = i;
        }
        objects_.pop_back();
    }
}

}  // namespace nb
