// Handles, objects, transforms, components and the type registry behind scene.h.
#include "platform/scene.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_map>

#include "platform/cell_pool.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/number_text.h"

namespace nb {

// ---------------------------------------------------------------------------------------------------------
// Handle table: process-wide so that a Ref outliving its engine still reads as none.

namespace detail {
namespace {
// Slots are recycled, never handed back to the allocator: `free` lists those whose object has
// gone. A slot's address therefore stays readable for as long as the table exists, whatever became
// of the object it once stood for.
struct SlotTable {
    std::deque<Slot> slots;  // a deque keeps slot addresses stable as it grows
    std::vector<Slot*> free;
};
SlotTable& Slots() {
    // Built on the first call, so an object constructed during static initialisation of another
    // file already finds a table.
    static SlotTable table;
    return table;
}
}  // namespace

Slot* AcquireSlot(Object* object) {
    auto& t = Slots();
    Slot* s;
    if (!t.free.empty()) {
        // The slot released last is reused first. Its generation is left alone here, since
        // ReleaseSlot has already moved it on.
        s = t.free.back();
        t.free.pop_back();
    } else {
        s = &t.slots.emplace_back();
    }
    s->object = object;
    return s;
}

void ReleaseSlot(Slot* slot) {
    slot->object = nullptr;
    // Makes handles taken before the release recognisable as old. If a handle recorded generation
    // 4, the slot now says 5, and the next object put into it is not mistaken for the one that
    // left.
    ++slot->generation;
    Slots().free.push_back(slot);
}
}  // namespace detail

Object::Object() : slot_(detail::AcquireSlot(this)) {}
Object::~Object() {
    // A base destructor body runs after those of the derived classes, so the slot still names the
    // object while they run and reads as none only afterwards.
    detail::ReleaseSlot(slot_);
}

// ---------------------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

// Inherited by component classes that declare no operator of their own, so `size` is that of the
// class being made, not of Component. Transform has its own pair below and draws from another
// pool.
void* Component::operator new(std::size_t size) {
    return detail::PoolAllocate(detail::PoolKind::Component, size);
}
void Component::operator delete(void* p, std::size_t size) noexcept {
    detail::PoolFree(detail::PoolKind::Component, p, size);
}
void* Transform::operator new(std::size_t size) {
    return detail::PoolAllocate(detail::PoolKind::Transform, size);
}
void Transform::operator delete(void* p, std::size_t size) noexcept {
    detail::PoolFree(detail::PoolKind::Transform, p, size);
}
void* GameObject::operator new(std::size_t size) {
    return detail::PoolAllocate(detail::PoolKind::Object, size);
}
void GameObject::operator delete(void* p, std::size_t size) noexcept {
    detail::PoolFree(detail::PoolKind::Object, p, size);
}

// Copies the owner's pointers as they stand at this moment. An owner whose transform_ is set later
// does not update the copy kept here.
void Component::SetOwner(GameObject& owner) {
    gameObject_ = &owner;
    engine_ = owner.engine_;
    transform_ = owner.transform_;
}
const std::string& Component::name() const {
    return gameObject_->name();
}
bool Component::CompareTag(std::string_view tag) const {
    return gameObject_->CompareTag(tag);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy();
}

// The flag is recorded in any case; the engine is told only for a live object and a component that
// is not destroyed. Otherwise the new value just waits to be read.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!gameObject_->live_ || destroyed_) return;
    Engine& e = engine();
    // Enabling needs an active object and a component that is awake but not yet live, and
    // disabling needs a live one. Under a hidden object a change of the flag thus stays a change
    // of the flag, and neither engine call is made twice in a row for the same state.
    if (enabled && gameObject_->activeInHierarchy_ && awake_ && !live_)
        e.EnableComponent(*this);
    else if (!enabled && live_)
        e.DisableComponent(*this);
}

// Gives an empty handle (id 0) when the component is destroyed or its object is not live or not
// active; the routine is then freed without having run. The enabled flag is not consulted, so a
// disabled component on an active object may start routines.
RoutineHandle Component::StartRoutine(Routine routine) {
    return engine().StartRoutine(*this, std::move(routine));
}
// The handle alone decides what is stopped; it need not belong to this component. One whose
// routine has already ended is ignored, because the generation no longer matches.
void Component::StopRoutine(RoutineHandle handle) {
    engine().StopRoutine(handle);
}
void Component::StopAllRoutines() {
    engine().StopAllRoutines(*this);
}

// ---------------------------------------------------------------------------------------------------------
// Transform

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale first, then rotation, then offset; the result is in the parent's space and climbs on
    // to the root. With scale 2, no rotation and position (5,0,0), the local point (1,0,0) becomes
    // (7,0,0).
    Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    Transform* p = parent();
    return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in the opposite order: the ancestors first, then this object's offset,
// rotation and scale. In the example above (7,0,0) goes back through (2,0,0) to (1,0,0).
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Transform* p = parent();
    Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    Vector3 v = localRotation_.Inverse() * (inParent - localPosition_);
    // An axis scaled to 0 has been flattened and cannot be recovered; it yields 0 instead of an
    // infinity or NaN.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z)};
}

void Transform::SetPosition(Vector3 pos) {
    Transform* p = parent();
    Assign(localPosition_, p ? p->InverseTransformPoint(pos) : pos);
}

void Transform::SetRotation(Quaternion q) {
    Transform* p = parent();
    // World rotation is parent times local, so the local one is the parent's inverse times `q`.
    // Normalizing keeps rounding errors from building up over repeated calls.
    Assign(localRotation_, (p ? p->rotation().Inverse() * q : q).Normalized());
}

// Multiplies the scales axis by axis up the chain: a parent of (2,1,1) and a child of (3,1,1) give
// (6,1,1). Rotations between the levels are not taken into account, so under an unevenly scaled
// parent a rotated child gets an approximation.
Vector3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 d = target - position();
    // A target at the object's own position gives no direction to look in; the rotation is then
    // left as it was.
    if (d.SqrMagnitude() > 0) SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::Rotate(Vector3 eulerDegrees) {
    // The new turn is multiplied on the right, so it is about the object's own axes as they stand
    // now, not those of the parent.
    Assign(localRotation_, (localRotation_ * Quaternion::Euler(eulerDegrees)).Normalized());
}

int Transform::childCount() const {
    return static_cast<int>(gameObject().children_.size());
}

Transform* Transform::GetChild(int index) const {
    const auto& ch = gameObject().children_;
    if (index < 0 || index >= static_cast<int>(ch.size())) {
        engine().log().Error("Transform.GetChild: index " + std::to_string(index) + " out of range on '" +
                             name() + "'");
        return nullptr;
    }
    return ch[index]->transform_;
}

int Transform::GetSiblingIndex() const {
    GameObject& go = gameObject();
    // A root is counted among its scene's roots. An object with neither parent nor scene searches
    // its own children, where it cannot be found, and so gets 0.
    const auto& list = go.parent_ ? go.parent_->children_ : (go.scene_ ? go.scene_->roots_ : go.children_);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == &go) return static_cast<int>(i);
    return 0;
}

// Goes down one name at a time, taking the first child that matches: "Model/Bar" finds Model, then
// Bar beneath it. An empty path gives this transform itself, and a missing step gives null.
// Inactive children are found too.
Transform* Transform::Find(std::string_view path) const {
    const GameObject* at = &gameObject();
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : at->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at->transform_;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject& go = gameObject();
    GameObject* np = newParent ? &newParent->gameObject() : nullptr;
    // Giving the parent it already has changes nothing, so the place among its siblings is kept.
    if (np == go.parent_) return;
    // The climb starts at the new parent itself, so it also catches an object being made its own
    // child. A cycle would leave the walks to the root, such as scene(), without an end.
    for (GameObject* a = np; a; a = a->parent_)
        if (a == &go) {
            engine().log().Error("Transform.SetParent: '" + go.name() +
                                 "' cannot become a child of its own descendant");
            return;
        }
    // World values and the scene must be read before the detach: they are worked out through the
    // parent chain, which is about to be cut.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    Scene* oldScene = go.scene();
    GameObject* oldParent = go.parent_;

    // Detach.
    auto& oldList = go.parent_ ? go.parent_->children_ : (go.scene_ ? go.scene_->roots_ : go.children_);
    if (go.parent_ || go.scene_) std::erase(oldList, &go);
    go.parent_ = nullptr;
    // Only a root carries its scene; an object below one finds it by climbing, as scene() does.
    go.scene_ = nullptr;
    parent_ = nullptr;

    // Attach.
    if (np) {
        np->children_.push_back(&go);
        go.parent_ = np;
        parent_ = np->transform_;
    } else if (oldScene) {
        // An object taken out from under its parent becomes the last root of the scene it was in.
        // One that had no scene stays outside any.
        oldScene->roots_.push_back(&go);
        go.scene_ = oldScene;
    }
    // Runs after the attach, because SetPosition and SetRotation convert into the space of
    // whatever parent is set now.
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = np ? np->transform_->lossyScale() : Vector3::One();
        // Divides the old world scale by the new parent's: 6 under a parent of 2 becomes 3
        // locally. Where the parent's scale is 0 no local value could restore it, and the world
        // value is stored instead.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Needed even when the local values are kept, since the same values under another parent mean
    // another place in the world.
    Touch();
    if (go.live_) {
        // The old parent is reported separately: `go` no longer hangs below it, so a report for
        // `go` would not lead to that tree's root.
        if (oldParent) engine().TreeChanged(*oldParent, true);
        engine().TreeChanged(go, true);
        // Whether the object is active in the hierarchy depends on its ancestors and is worked out
        // anew; having no parent counts as having an active one.
        engine().RefreshActive(go, np ? np->activeInHierarchy_ : true);
    }
}

void Transform::Fields(FieldTable<Transform>&) {}

// ---------------------------------------------------------------------------------------------------------
// GameObject

GameObject::~GameObject() = default;

void GameObject::SetName(std::string name) {
    name_ = std::move(name);
    // Lookups go by name, so a rename counts as a change to the tree just as a move does.
    if (live_) engine_->TreeChanged(*this, true);
}

// The root's counter is the one read, so objects of the same tree report the same version.
uint64_t GameObject::treeVersion() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->treeVersion_;
}

Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->scene_;
}

void GameObject::SetActive(bool active) {
    engine_->SetActiveInternal(*this, active);
}

void GameObject::TouchTransform() {
    if (transform_) transform_->Touch();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c, const ComponentType* type) {
    return engine_->AttachComponent(*this, std::move(c), type);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const ComponentType* t = ComponentRegistry::Global().Find(typeName);
    // A type registered without a way to create it is treated like an unknown name.
    if (!t || !t->create) {
        engine_->log().Error("AddComponent: unknown component type '" + std::string(typeName) + "'");
        return nullptr;
    }
    return AddComponent(t->create(), t);
}

// Compares the exact registered name, so asking for a base type's name does not find a derived
// component. Of several with the same name the first wins; ReferencePath relies on that.
Component* GameObject::GetComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->type_ && c->type_->name == typeName) return c.get();
    return nullptr;
}

int GameObject::SendMessage(std::string_view method) {
    int handled = 0;
    // Taken first: a handler may add or remove components.
    const ComponentSnapshot targets(components_);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Component* c = targets[i];
        if (!c || !c->type_) continue;
        if (auto* m = c->type_->FindMethod(method)) {
            (*m)(*c);
            ++handled;
        }
    }
    // The number of components that had the method; 0 means nobody took the message.
    return handled;
}

// ---------------------------------------------------------------------------------------------------------
// Written arguments of bound methods: the whole text must convert, in the C locale's number syntax.

bool MethodArgument<int>::Parse(std::string_view s, int& out) {
    // std::from_chars does not accept a leading plus, so "+5" is read as "5".
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Conversion must reach the end of the text: "12px" stops at the p and is refused, as are an
    // empty text and a number too large for int.
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool MethodArgument<float>::Parse(std::string_view s, float& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return number_text::ParseFinite(s, out);
}

bool MethodArgument<bool>::Parse(std::string_view s, bool& out) {
    // Exact lowercase words or digits only; for anything else `out` keeps its value.
    if (s != "true" && s != "1" && s != "false" && s != "0") return false;
    out = s == "true" || s == "1";
    return true;
}

void GameObject::CollectInChildren(std::vector<Component*>& out, bool includeInactive,
                                   const std::function<bool(Component*)>& match) const {
    // An inactive object ends its whole branch, since nothing beneath it can be active either.
    // Templates are let through although they are not active. Results come parent first, then each
    // child's branch in order.
    if (!includeInactive && !activeInHierarchy_ && !template_) return;
    for (const auto& c : components_)
        if (match(c.get())) out.push_back(c.get());
    for (GameObject* ch : children_) ch->CollectInChildren(out, includeInactive, match);
}

// ---------------------------------------------------------------------------------------------------------
// Scene

GameObject* Scene::FindRoot(std::string_view name) const {
    for (GameObject* g : roots_)
        if (g->name() == name) return g;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Registry

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const ComponentType& ComponentRegistry::Add(ComponentType t) {
    t.isA = std::make_unique<std::atomic<int8_t>[]>(ComponentType::kKnownKinds);
    // Relaxed stores are enough here: the type is not yet in the registry, so no other thread can
    // be reading it.
    for (uint32_t i = 0; i < ComponentType::kKnownKinds; ++i) t.isA[i].store(-1, std::memory_order_relaxed);
    // Each type is allocated on its own so that its address survives the growth of types_; both
    // maps and the returned reference point at it.
    types_.push_back(std::make_unique<ComponentType>(std::move(t)));
    const ComponentType* added = types_.back().get();
    // try_emplace keeps an existing entry: when a name or C++ type is registered twice, lookups go
    // on giving the first, while this call returns the second.
    byName_.try_emplace(added->name, added);
    byType_.try_emplace(added->type, added);
    return *added;
}

void RegisterPlatformComponents() {
    ComponentRegistry::Global().Register<Transform>("Transform");
}

// ---------------------------------------------------------------------------------------------------------
// Layer sets

void DataTraits<LayerMask>::Read(const DataNode& n, LayerMask& v, LoadContext& ctx) {
    // The plain number is the form Write produces; the list of names is the other accepted form.
    // Any other kind is reported and leaves `v` unchanged.
    if (n.kind() == DataNode::Kind::Integer) {
        v = LayerMask(static_cast<uint32_t>(n.AsInt()));
        return;
    }
    if (!n.IsArray()) {
        ctx.Error(std::string("expected a list of layer names, found ") + DataNode::KindName(n.kind()));
        return;
    }
    uint32_t bits = 0;
    for (std::size_t i = 0; i < n.size(); ++i) {
        auto s = ctx.Index(i);
        DataNode e = n[i];
        // Stays -1 for an entry that is no string, for an unknown name, and when the context has
        // no engine to ask.
        int layer = -1;
        if (e.IsString() && ctx.engine()) layer = ctx.engine()->LayerIndex(e.AsString());
        if (layer < 0) {
            ctx.Error(e.IsString() ? "unknown layer '" + std::string(e.AsString()) + "'"
                                   : "expected a layer name");
            // A bad entry is reported and passed over; the remaining names still count.
            continue;
        }
        // One bit per layer: layers 0 and 3 give 1 | 8 = 9. A name listed twice changes nothing.
        bits |= 1u << layer;
    }
    v = LayerMask(bits);
}

void DataTraits<LayerMask>::Write(const LayerMask& v, DataWriter& w, SaveContext&) {
    w.SetInt(v.value);
}

// ---------------------------------------------------------------------------------------------------------
// References

namespace detail {

struct ObjectAccess {
    static Slot* SlotOf(const Object* o) { return o->slot_; }
};

static GameObject* ChildByName(GameObject* at, std::string_view name) {
    for (int i = 0; i < at->transform().childCount(); ++i) {
        GameObject* c = &at->transform().GetChild(i)->gameObject();
        if (c->name() == name) return c;
    }
    return nullptr;
}

// Follows a relative path ("./Model/Bar", "../Lamp"). Going up from a root reaches the scene's level, where
// the next name picks a root object.
static GameObject* WalkNames(const LoadContext& ctx, GameObject* at, std::string_view rest) {
    // Tells "above the roots" apart from "not found", since `at` is null in both. From a root,
    // "../Lamp" first sets this flag, and then "Lamp" is looked up among the roots.
    bool sceneLevel = false;
    while ((at || sceneLevel) && !rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Empty parts and "." stay where they are, so "./Model//Bar" means the same as
        // "./Model/Bar".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (sceneLevel) return nullptr;
            Transform* p = at->transform().parent();
            at = p ? &p->gameObject() : nullptr;
            sceneLevel = !at;
            continue;
        }
        if (sceneLevel) {
            sceneLevel = false;
            for (GameObject* r : ctx.roots)
                if (r->name() == part) {
                    at = r;
                    break;
                }
            // If no root has the name, `at` is still null and the flag is now off, which ends the
            // loop with nothing found.
            continue;
        }
        at = ChildByName(at, part);
    }
    // A path that ends at the scene's level, such as ".." from a root, names no object.
    return sceneLevel ? nullptr : at;
}

// Used for error messages. A type that is not registered falls back to the compiler's own
// spelling, which differs between platforms.
std::string TypeLabel(const std::type_info& type) {
    if (type == typeid(GameObject)) return "GameObject";
    if (type == typeid(Transform)) return "Transform";
    if (const ComponentType* t = ComponentRegistry::Global().Find(std::type_index(type))) return t->name;
    return type.name();
}

// The text before '#' finds an object, the text after it names a component on it; without '#',
// `pick` chooses what to return. The object may be given as a live handle, as child indices from
// buildRoot, relative to `self`, or by root name. Null comes back with `error` filled in, so
// `error` must not be null.
Object* ResolveReference(LoadContext& ctx, std::string_view path, const std::type_info& expected,
                         const std::function<Object*(GameObject*)>& pick, std::string* error) {
    std::string_view objectPath = path, typeName;
    if (auto hash = path.find('#'); hash != std::string_view::npos) {
        objectPath = path.substr(0, hash);
        typeName = path.substr(hash + 1);
    }
    GameObject* go = nullptr;
    // Must be tested before the plain "@" form, which would match this prefix as well.
    if (objectPath.starts_with("@ext:")) {
        // The handle holds a memory address, which means something only within the process that
        // wrote it.
        if (!ctx.allowLiveHandles) {
            *error = "live handle '" + std::string(path) + "' is only valid inside the running game";
            return nullptr;
        }
        unsigned long long addr = 0;
        unsigned gen = 0;
        std::string s(objectPath.substr(5));
        if (std::sscanf(s.c_str(), "%llx:%u", &addr, &gen) != 2) {
            *error = "malformed live handle '" + std::string(path) + "'";
            return nullptr;
        }
        auto* slot = reinterpret_cast<Slot*>(static_cast<uintptr_t>(addr));
        if (slot->generation != gen || !slot->object) {
            *error = "the object behind '" + std::string(path) + "' no longer exists";
            return nullptr;
        }
        Object* o = slot->object;
        if (typeName.empty()) return o;  // a component handle already names the component
        // With a "#Type" part the handle has to be a game object's; a component's handle gives
        // null here and ends in the "no object" error.
        go = dynamic_cast<GameObject*>(o);
    } else if (objectPath.starts_with("@")) {
        // A bare "@" is the build root itself. "@/2/0" goes to its third child and then to that
        // child's first.
        go = ctx.buildRoot;
        std::string_view rest = objectPath.substr(1);
        while (go && !rest.empty()) {
            if (rest[0] == '/') rest.remove_prefix(1);
            auto slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            // The slash is kept at the front of the remainder and removed at the start of the next
            // pass; after the last part nothing is left and the loop ends.
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
            int index = std::atoi(std::string(part).c_str());
            go = index < go->transform().childCount() ? &go->transform().GetChild(index)->gameObject()
                                                      : nullptr;
        }
    } else if (objectPath == "." || objectPath.starts_with("./") || objectPath.starts_with("..")) {
        go = WalkNames(ctx, ctx.self, objectPath);
    } else {
        auto slash = objectPath.find('/');
        std::string_view rootName = objectPath.substr(0, slash);
        for (GameObject* r : ctx.roots)
            if (r->name() == rootName) {
                go = r;
                break;
            }
        // The first part has already picked the root, so the walk gets only what follows the
        // slash: for "Lamp/Bulb" that is "Bulb".
        if (go && slash != std::string_view::npos) go = WalkNames(ctx, go, objectPath.substr(slash + 1));
    }
    if (!go) {
        *error = "no object at '" + std::string(objectPath) + "'";
        return nullptr;
    }
    if (!typeName.empty()) {
        if (typeName == "Transform") return &go->transform();
        if (Component* c = go->GetComponent(typeName)) return c;
        *error = "'" + std::string(objectPath) + "' has no component '" + std::string(typeName) + "'";
        return nullptr;
    }
    if (Object* o = pick(go)) return o;
    *error = "'" + std::string(objectPath) + "' has no " + TypeLabel(expected) + " component";
    return nullptr;
}

// Climbs from the target towards `root`, noting each sibling index, then writes them in reverse.
// The first child of the root's third child collects 0, 2 and gives "@/2/0"; the root itself gives
// "@". If the climb never meets `root` the answer is false and `out` is untouched.
static bool IndexPath(const GameObject* root, const GameObject* target, std::string& out) {
    std::vector<int> steps;
    for (const GameObject* g = target; g;
         g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
        if (g == root) {
            out = "@";
            for (auto it = steps.rbegin(); it != steps.rend(); ++it) out += "/" + std::to_string(*it);
            return true;
        }
        steps.push_back(g->transform().GetSiblingIndex());
    }
    return false;
}

// The counterpart of ResolveReference. A target inside the saved tree gets an index path, which
// holds in any copy of that tree; anything else gets a live handle. `target` must not be null,
// since its slot is read in the second case.
std::string ReferencePath(const SaveContext& ctx, const Object* target) {
    const auto* comp = dynamic_cast<const Component*>(target);
    const GameObject* go = comp ? &comp->gameObject() : dynamic_cast<const GameObject*>(target);
    std::string path;
    if (ctx.root && go && IndexPath(ctx.root, go, path)) {
        if (!comp) return path;
        if (dynamic_cast<const Transform*>(comp)) return path + "#Transform";
        if (comp->type()) {
            // The first component of that type is what "#Type" resolves to; name it only when it is this one.
            if (go->GetComponent(comp->type()->name) == comp) return path + "#" + comp->type()->name;
        }
    }
    // Reached when the target lies outside the saved tree, when there is no root, or when "#Type"
    // would resolve to an earlier component of the same type.
    Slot* s = ObjectAccess::SlotOf(target);
    char buf[64];
    // The same layout that ResolveReference scans: address in hex, then generation. At most 5 + 16
    // + 1 + 10 = 32 characters with 64-bit addresses, so the buffer has room to spare.
    std::snprintf(buf, sizeof buf, "@ext:%llx:%u",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s)), s->generation);
    return buf;
}

}  // namespace detail
}  // namespace nb
