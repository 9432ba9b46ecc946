// Scene objects, their transforms and components, checked references, and scenes.
//
// A GameObject has a name, a tag, a layer, an active flag, a parent and children, and a Transform.
// A Component belongs to one object and receives the lifecycle steps listed under Component; the engine
// (engine.h) runs them from its one frame loop. References between objects are Ref<T> handles that read
// as none once the object is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/data.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace nb {

class Engine;
class GameObject;
class Component;
class Transform;
class Scene;
class Collider;
struct ComponentType;

namespace detail {
// A small number for each type it is asked about, the same for the whole process: engines index their
// per-type tables (services, look-ups) by it, and component types their answers to "is this a T?".
uint32_t NewTypeKey();
template <class T>
uint32_t TypeKey() {
    static const uint32_t key = NewTypeKey();
    return key;
}
template <class T>
bool IsA(const Component& c);
// A component known to be a T: no search is needed unless T is reached sideways (an interface).
template <class T>
T* KnownAs(Component* c) {
    if constexpr (requires(Component * p) { static_cast<T*>(p); })
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}

// One entry of the process-wide handle table. A slot's generation changes when its object is freed,
// so every Ref to the old object reads as none from then on, even after the engine itself is gone.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
Slot* AcquireSlot(Object* object);
void ReleaseSlot(Slot* slot);
struct ObjectAccess;
}  // namespace detail

// Base of everything a Ref can point to.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

protected:
    Object();

private:
    template <class>
    friend class Ref;
    friend struct detail::ObjectAccess;
    detail::Slot* slot_;
};

// A checked handle to a GameObject or a component: get() is nullptr once the object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            slot_ = static_cast<const Object*>(p)->slot_;
            generation_ = slot_->generation;
        }
    }
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const {
        return (slot_ && slot_->generation == generation_) ? static_cast<T*>(slot_->object) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void Reset() { slot_ = nullptr; }

private:
    template <class>
    friend class Ref;
    detail::Slot* slot_ = nullptr;
    uint32_t generation_ = 0;
};

// ---------------------------------------------------------------------------------------------------------

// The parts of a component the engine calls. Override what the component needs; all run on the main
// thread from the frame loop (engine.h explains the order within a frame).
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const { return *transform_; }
    Engine& engine() const { return *engine_; }
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;

    // A disabled component gets no frame steps; its routines go on (hiding the object stops them).
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a timed routine owned by this component; its first step runs before this returns.
    // Returns an empty handle (and logs an error) when the object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    // Stops one routine of any component; no effect when it has already ended.
    void StopRoutine(RoutineHandle handle);
    // Stops every routine this component started.
    void StopAllRoutines();

    // The registered type (name and fields), or nullptr for a type that was never registered.
    const ComponentType* type() const { return type_; }

    // Components come from cells of their own, by size, side by side in the order they are made: a
    // frame step over thousands of them reads memory in order.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    Component() = default;

    virtual void Awake() {}                                  // on creation, once the object is active
    virtual void OnEnable() {}                               // each time it becomes active and enabled
    virtual void Start() {}                                  // before its first frame step
    virtual void Update() { skipUpdate_ = true; }            // every frame
    virtual void LateUpdate() { skipLateUpdate_ = true; }    // every frame, after the routines
    virtual void FixedUpdate() { skipFixedUpdate_ = true; }  // every fixed step (0.02 s of game time)
    virtual void OnDisable() {}                              // each time it stops being active and enabled
    virtual void OnDestroy() {}                              // once, when it is destroyed
    virtual void OnTriggerEnter(Collider& /*other*/) {}  // a collider entered a trigger volume of this object
    virtual void OnTriggerExit(Collider& /*other*/) {}   // or left it
    virtual void OnApplicationPause(bool /*paused*/) {}

private:
    friend class Engine;
    friend class GameObject;
    // Puts the component on `owner`, whose engine and transform it keeps at hand: frame steps reach
    // them constantly, and going through the object would cost a memory access each time.
    void SetOwner(GameObject& owner);

    GameObject* gameObject_ = nullptr;
    Engine* engine_ = nullptr;
    Transform* transform_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::vector<uint32_t> routines_;
    uint32_t bucket_ = UINT32_MAX;  // the engine's bucket of its exact type, once registered
    bool enabled_ = true;
    bool awake_ = false;    // Awake has run
    bool live_ = false;     // OnEnable has run without a matching OnDisable
    bool started_ = false;  // Start has run
    bool startQueued_ = false;
    bool destroyed_ = false;  // OnDestroy has run
    bool skipUpdate_ = false, skipLateUpdate_ = false, skipFixedUpdate_ = false;
    bool inUpdate_ = false, inLate_ = false, inFixed_ = false;  // in the engine's list of that step
    uint64_t order_ = 0;  // when it was registered with the engine (0: never): the order of frame steps
};

// Position, rotation and scale of an object relative to its parent; y is up and forward is +z.
class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { Assign(localPosition_, p); }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { Assign(localRotation_, q.Normalized()); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { Assign(localScale_, s); }
    void SetLocalScale(float s) { Assign(localScale_, Vector3{s, s, s}); }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { Assign(localRotation_, Quaternion::Euler(e)); }

    Vector3 position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
    void SetPosition(Vector3 p);
    Quaternion rotation() const {
        return parent_ ? (parent_->rotation() * localRotation_).Normalized() : localRotation_;
    }
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // Scale in world space (exact for uniform scales and unrotated parents).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    // Turns the object so that its forward points along `direction`.
    void SetForward(Vector3 direction) { SetRotation(Quaternion::LookRotation(direction)); }
    void LookAt(Vector3 target, Vector3 worldUp = Vector3::Up());
    // Rotates by Euler angles in the object's own frame: the new rotation is the old one followed by this.
    void Rotate(Vector3 eulerDegrees);

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    // A descendant by name path ("Model/Bar"); nullptr when absent.
    Transform* Find(std::string_view path) const;

    // Transforms have cells of their own (see Component).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // The engine's change clock (Engine::changeClock()) when this transform's local values or parent, or
    // its object's layer, last changed. A world pose is unchanged since clock value v when neither this
    // stamp nor any ancestor's is above v.
    uint64_t changeStamp() const { return stamp_; }

    static void Fields(FieldTable<Transform>& f);

private:
    friend class Engine;
    friend class GameObject;
    void Touch() { stamp_ = ++*clock_; }
    // Sets a local value, stamping the transform only when that changes a bit of it: code that sets the
    // same scale every frame must not make the physics rebuild everything beneath.
    template <class V>
    void Assign(V& field, const V& value) {
        if (std::memcmp(&field, &value, sizeof(V)) == 0) return;
        field = value;
        Touch();
    }
    static inline uint64_t detachedClock_ = 0;  // for a Transform made outside an object's creation

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    Transform* parent_ = nullptr;  // the parent object's transform, kept with GameObject's parent
    uint64_t stamp_ = 0;
    uint64_t* clock_ = &detachedClock_;
};

// ---------------------------------------------------------------------------------------------------------

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    // Render and physics layer, 0..31 (names in Engine::LayerName).
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer_ == (layer & 31)) return;
        layer_ = layer & 31;
        TouchTransform();  // physics and drawing re-read an object whose layer changed
    }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Showing enables the components of this object and its children; hiding disables them and
    // stops their routines.
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    Engine& engine() const { return *engine_; }
    // The scene the object belongs to (its root's scene); nullptr for templates.
    Scene* scene() const;
    // True for a template's objects, which never run and are only copied.
    bool isTemplate() const { return template_; }
    // The engine's hierarchy version (Engine::hierarchyVersion) when anything in this object's whole tree
    // (from its root down) last changed: caches of one tree, such as a canvas', stay valid while it holds.
    uint64_t treeVersion() const;

    // The first component of type T (or derived from it) on this object.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (detail::IsA<T>(*c)) return detail::KnownAs<T>(c.get());
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (detail::IsA<T>(*c)) out.push_back(detail::KnownAs<T>(c.get()));
        return out;
    }
    // Depth first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Adds a component; its Awake and OnEnable run at once when the object is active.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(std::make_unique<T>(), TypeOf<T>()));
    }
    // Adds a component of a registered type by name; nullptr (and a logged error) for an unknown name.
    Component* AddComponent(std::string_view typeName);
    // A component by registered type name; nullptr when absent.
    Component* GetComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the named method (registered in the component's type) on every component that has one.
    // Returns the number of components that handled it.
    int SendMessage(std::string_view method);

    // Objects have cells of their own (see Component).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    template <class T>
    static const ComponentType* TypeOf();
    Component* AddComponent(std::unique_ptr<Component> c, const ComponentType* type);
    void TouchTransform();
    void CollectInChildren(std::vector<Component*>& out, bool includeInactive,
                           const std::function<bool(Component*)>& match) const;

    Engine* engine_ = nullptr;
    Scene* scene_ = nullptr;  // set on root objects only
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
    Transform* transform_ = nullptr;
    std::string name_, tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool template_ = false;
    bool live_ = false;  // built and activated; takes part in look-ups and the frame loop
    bool destroyQueued_ = false;
    std::size_t index_ = 0;     // position in the engine's object list
    uint64_t treeVersion_ = 0;  // on a root: see treeVersion()
};

// A loaded (or loading) scene: a named set of root objects.
class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    // A root object by name; nullptr when absent.
    GameObject* FindRoot(std::string_view name) const;

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    std::vector<GameObject*> roots_;
    bool loaded_ = false;
    bool persistent_ = false;  // the scene of objects that survive scene loads
};

// ---------------------------------------------------------------------------------------------------------
// Component types that content can name

// One registered component type: its name in files, how to make one, its fields and named methods.
struct ComponentType {
    // How many looked-up types (by detail::TypeKey) a type keeps its answers for; past that it asks each
    // time.
    static constexpr uint32_t kKnownKinds = 512;

    std::string name;
    std::type_index type{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const DataNode&, LoadContext&)> read;
    std::function<void(const Component&, DataWriter&, SaveContext&)> write;
    // Methods that scene bindings, buttons and animation events call by name.
    std::vector<std::pair<std::string, std::function<void(Component&)>>> methods;
    const std::function<void(Component&)>* FindMethod(std::string_view m) const {
        for (auto& [n, f] : methods)
            if (n == m) return &f;
        return nullptr;
    }
    // Methods that take one argument, which a binding writes after the name: "BuyPowerUp(2)".
    struct ArgumentMethod {
        std::function<bool(std::string_view)> accepts;  // the written argument converts to the parameter
        std::function<void(Component&, std::string_view)> call;  // converts and calls; needs accepts()
    };
    std::vector<std::pair<std::string, ArgumentMethod>> argumentMethods;
    const ArgumentMethod* FindArgumentMethod(std::string_view m) const {
        for (auto& [n, f] : argumentMethods)
            if (n == m) return &f;
        return nullptr;
    }
    // Whether components of this type are a T, by detail::TypeKey<T>(): -1 until first asked. Set by the
    // registry; shared by every engine of the process, hence atomic.
    std::unique_ptr<std::atomic<int8_t>[]> isA;
};

// How a written argument ("2", "0.5", "true", "de", "in_updates") becomes a method's parameter; false when it
// does not convert. Ints, floats, bools, strings and named enumerations are supported.
template <class A>
struct MethodArgument;
template <>
struct MethodArgument<int> {
    static bool Parse(std::string_view s, int& out);
};
template <>
struct MethodArgument<float> {
    static bool Parse(std::string_view s, float& out);
};
template <>
struct MethodArgument<bool> {
    static bool Parse(std::string_view s, bool& out);
};
template <>
struct MethodArgument<std::string> {
    static bool Parse(std::string_view s, std::string& out) {
        out = std::string(s);
        return true;
    }
};
template <class E>
requires std::is_enum_v<E>
struct MethodArgument<E> {
    // A value name of the enumeration, or its number.
    static bool Parse(std::string_view s, E& out) {
        for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i)
            if (EnumNames<E>::names[i] == s) {
                out = static_cast<E>(i);
                return true;
            }
        int v = 0;
        if (!MethodArgument<int>::Parse(s, v)) return false;
        out = static_cast<E>(v);
        return true;
    }
};

// Methods a component type exposes by name; a class lists them in `static void Methods(MethodTable<C>&)`.
template <class C>
class MethodTable {
public:
    MethodTable& Add(std::string name, void (C::*method)()) {
        methods_.emplace_back(std::move(name), [method](Component& c) { (static_cast<C&>(c).*method)(); });
        return *this;
    }
    // A method of one parameter (by value or const reference) that bindings call with a written argument.
    template <class P>
    MethodTable& Add(std::string name, void (C::*method)(P)) {
        using A = std::remove_cvref_t<P>;
        ComponentType::ArgumentMethod m;
        m.accepts = [](std::string_view s) {
            A a{};
            return MethodArgument<A>::Parse(s, a);
        };
        m.call = [method](Component& c, std::string_view s) {
            A a{};
            if (MethodArgument<A>::Parse(s, a)) (static_cast<C&>(c).*method)(a);
        };
        argumentMethods_.emplace_back(std::move(name), std::move(m));
        return *this;
    }
    std::vector<std::pair<std::string, std::function<void(Component&)>>> methods_;
    std::vector<std::pair<std::string, ComponentType::ArgumentMethod>> argumentMethods_;
};

// The one table of type names → factories. Registering twice is harmless.
class ComponentRegistry {
public:
    static ComponentRegistry& Global();

    template <class C>
    const ComponentType& Register(std::string name) {
        if (const ComponentType* t = Find(std::type_index(typeid(C)))) return *t;
        ComponentType t;
        t.name = std::move(name);
        t.type = std::type_index(typeid(C));
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
            t.create = [] { return std::unique_ptr<Component>(new C()); };
        if constexpr (HasFields<C>) {
            t.read = [](Component& c, const DataNode& n, LoadContext& ctx) {
                FieldsOf<C>().Read(static_cast<C&>(c), n, ctx, {"type", "enabled"});
            };
            t.write = [](const Component& c, DataWriter& w, SaveContext& s) {
                FieldsOf<C>().Write(static_cast<const C&>(c), w, s);
            };
        }
        if constexpr (requires(MethodTable<C> & m) { C::Methods(m); }) {
            MethodTable<C> m;
            C::Methods(m);
            t.methods = std::move(m.methods_);
            t.argumentMethods = std::move(m.argumentMethods_);
        }
        return Add(std::move(t));
    }
    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;

private:
    const ComponentType& Add(ComponentType t);
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::unique_ptr<ComponentType>> types_;
    // The first type registered under each name and for each C++ type.
    std::unordered_map<std::string, const ComponentType*, NameHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
};

// Registers the engine's own component types (Transform and the services' components).
void RegisterPlatformComponents();

template <class T>
const ComponentType* GameObject::TypeOf() {
    // Types are never unregistered, so once found a type is kept; until then it is looked for each time.
    static std::atomic<const ComponentType*> known{nullptr};
    const ComponentType* t = known.load(std::memory_order_acquire);
    if (!t) {
        t = ComponentRegistry::Global().Find(std::type_index(typeid(T)));
        if (t) known.store(t, std::memory_order_release);
    }
    return t;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

// Whether a component is a T: asked of its registered type once and then remembered, since the casts'
// search compares type names.
template <class T>
bool detail::IsA(const Component& c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return true;  // every component is one
    } else {
        const ComponentType* type = c.type();
        const uint32_t key = TypeKey<T>();
        if (!type || key >= ComponentType::kKnownKinds) return dynamic_cast<const T*>(&c) != nullptr;
        int8_t known = type->isA[key].load(std::memory_order_relaxed);
        if (known < 0) {
            known = dynamic_cast<const T*>(&c) != nullptr ? 1 : 0;
            type->isA[key].store(known, std::memory_order_relaxed);
        }
        return known != 0;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<Component*> out;
    CollectInChildren(out, includeInactive, [](Component* c) { return detail::IsA<T>(*c); });
    return out.empty() ? nullptr : detail::KnownAs<T>(out.front());
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Component*> found;
    CollectInChildren(found, includeInactive, [](Component* c) { return detail::IsA<T>(*c); });
    std::vector<T*> out;
    out.reserve(found.size());
    for (auto* c : found) out.push_back(detail::KnownAs<T>(c));
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Layer sets

// A set of layers (bit i = layer i). Files write it as a list of layer names, or as the integer.
struct LayerMask {
    uint32_t value = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    static constexpr LayerMask Everything() { return LayerMask(0xffffffffu); }
    static constexpr LayerMask Of(int layer) { return LayerMask(1u << (layer & 31)); }
    bool Contains(int layer) const { return (value >> (layer & 31)) & 1u; }
    LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
    bool operator==(const LayerMask&) const = default;
};

template <>
struct DataTraits<LayerMask> {
    static void Read(const DataNode& n, LayerMask& v, LoadContext& ctx);
    static void Write(const LayerMask& v, DataWriter& w, SaveContext& s);
};

// ---------------------------------------------------------------------------------------------------------
// References in files
//
// A reference is written as a path inside the scene (or template): "HUD/Content/Points" names an object
// by the names of its ancestors from a root object; "./Model/Bar" and "../Lamp" start at the object that
// holds the field; "Level#LevelController" names a component of that object by its registered type
// (without "#Type" the first component of the field's type is taken). null or "" is no reference.
// References are resolved once every object of the file exists.

namespace detail {
// Resolves `path` for a field of type `expected` (GameObject, Transform or a component type); writes a
// message to `error` and returns nullptr when it does not resolve.
Object* ResolveReference(LoadContext& ctx, std::string_view path, const std::type_info& expected,
                         const std::function<Object*(GameObject*)>& pick, std::string* error);
// A readable name for a field's type ("GameObject", "Transform" or the registered component name).
std::string TypeLabel(const std::type_info& type);
// The path written for `target` (index path inside ctx.root's hierarchy, else a live handle).
std::string ReferencePath(const SaveContext& ctx, const Object* target);
}  // namespace detail

template <class T>
struct DataTraits<Ref<T>> {
    static void Read(const DataNode& n, Ref<T>& v, LoadContext& ctx) {
        if (n.kind() == DataNode::Kind::Null || (n.IsString() && n.AsString().empty())) {
            v = nullptr;
            return;
        }
        if (!n.IsString()) {
            ctx.Error(std::string("expected a reference path, found ") + DataNode::KindName(n.kind()));
            return;
        }
        std::string path(n.AsString());
        Ref<T>* target = &v;
        ctx.Defer([target, path](LoadContext& c) {
            std::string error;
            Object* o = detail::ResolveReference(
                c, path, typeid(T),
                [](GameObject* g) -> Object* {
                    if constexpr (std::is_same_v<T, GameObject>)
                        return g;
                    else
                        return g->GetComponent<T>();
                },
                &error);
            if (!o) {
                c.Error(error);
                return;
            }
            T* t = dynamic_cast<T*>(o);
            if (!t) {
                c.Error("'" + path + "' is not a " + detail::TypeLabel(typeid(T)));
                return;
            }
            *target = t;
        });
    }
    static void Write(const Ref<T>& v, DataWriter& w, SaveContext& s) {
        if (!v)
            w.SetNull();
        else
            w.SetString(detail::ReferencePath(s, v.get()));
    }
};

}  // namespace nb
