// 3D physics queries and trigger volumes: colliders, the moving-body marker, and the Physics service.
//
// Colliders register with the engine's Physics service while they are active and enabled. Queries
// (OverlapSphere, Raycast) see every registered collider where its transform puts it at the moment of the
// call. In each fixed step the service reports trigger contacts: a pair of colliders, at least one of them a
// trigger and at least one on a moving body (a Rigidbody on the object or an ancestor), whose shapes touch.
// Each side's components get OnTriggerEnter once when the contact starts and OnTriggerExit once when it ends.
// Starts and ends are found in the fixed step and delivered leaves first, then starts, each in the order of
// the trigger's registration and then the other's. A collider that is disabled, destroyed or hidden ends its
// contacts at once, inside that call: the other side hears the leave; its own object hears it too unless it
// is being hidden (the engine sends nothing to hidden objects). Colliders of one object, or of one moving
// body, never touch each other.
//
// Shapes: a sphere; a capsule that always stands upright in the world; a box turned by the object's full
// rotation; a prism, a convex outline in the object's horizontal plane extruded upwards, turned by the
// object's yaw only. Sizes follow the object's lossy scale. Touching (within 1e-5) counts as overlapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace nb {

class Physics;
class Rigidbody;

namespace physics {
struct Shape;
}  // namespace physics

// An axis-aligned box in world space.
struct Bounds {
    Vector3 min, max;
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
};

// The volume of an object for queries and trigger contacts. Abstract: use one of the shapes below.
// The collider's layer is its object's layer. Its fields are set through setters, which tell the Physics
// service of the edit: a query re-reads only colliders that were edited or moved since the last one.
class Collider : public Component {
public:
    ~Collider() override;

    // A trigger volume reports contacts; solid colliders only take part in them.
    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's own space.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 center);

    // The Rigidbody on this object or the nearest ancestor that has one; nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    // The world bounding box of the shape as the transform places it now (zero-sized when it has no volume).
    Bounds bounds() const;

    static void Fields(FieldTable<Collider>& f);

    // Colliders have cells of their own (see Component), so the colliders of a crowd sit close together.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    enum class Kind : uint8_t { Sphere, Capsule, Box, Prism };
    explicit Collider(Kind kind) : kind_(kind) {}
    void OnEnable() override;
    void OnDisable() override;
    // A field now holds a different value: the shape is rebuilt before the next query or step. A value
    // equal to the old one (+0 for -0) is no edit; a NaN never equals itself, so setting one always is.
    void NoteEdit();
    template <class T>
    void Set(T& field, const T& value) {
        if (Same(field, value)) return;
        field = value;
        NoteEdit();
    }
    static bool Same(float a, float b) { return a == b; }
    static bool Same(bool a, bool b) { return a == b; }
    static bool Same(Vector3 a, Vector3 b) { return a.ExactlyEqual(b); }
    static bool Same(const std::vector<Vector2>& a, const std::vector<Vector2>& b) { return a == b; }

private:
    friend class Physics;
    friend bool BuildColliderShape(const Collider& c, physics::Shape& out, std::string* problem);
    // Fills `out` with the world shape; false (and the reason) when the shape has no volume.
    virtual bool MakeShape(physics::Shape& out, std::string* problem) const = 0;

    bool isTrigger_ = false;
    Vector3 center_;
    Physics* physics_ = nullptr;  // set while registered
    uint32_t slot_ = 0;
    bool edited_ = false;  // fields changed since the shape was last built (a new set earns a new complaint)
    bool queued_ = false;  // waiting in the service's list of edited colliders
    const Kind kind_;
};

// A ball of `radius` (scaled by the largest axis of the lossy scale) around `center`.
class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius() const { return radius_; }
    void SetRadius(float radius) { Set(radius_, radius); }
    static void Fields(FieldTable<SphereCollider>& f);

private:
    bool MakeShape(physics::Shape& out, std::string* problem) const override;
    float radius_ = 0.5f;
};

// An upright capsule: `height` from end to end (scaled by the lossy scale's y), `radius` scaled by the
// larger of x and z. It stays vertical in world space whatever the object's rotation.
class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius() const { return radius_; }
    void SetRadius(float radius) { Set(radius_, radius); }
    float height() const { return height_; }
    void SetHeight(float height) { Set(height_, height); }
    static void Fields(FieldTable<CapsuleCollider>& f);

private:
    bool MakeShape(physics::Shape& out, std::string* problem) const override;
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// A box of `size` (per axis, scaled by the lossy scale) around `center`, turned with the object.
class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 size() const { return size_; }
    void SetSize(Vector3 size) { Set(size_, size); }
    static void Fields(FieldTable<BoxCollider>& f);

private:
    bool MakeShape(physics::Shape& out, std::string* problem) const override;
    Vector3 size_ = Vector3::One();
};

// A convex outline `points` (x, z) in the object's horizontal plane, offset by center.x and center.z,
// extruded upwards by `height` from the object's y plus center.y; it turns with the object's yaw only.
// A flashlight beam's volume is one of these.
class PrismCollider final : public Collider {
public:
    PrismCollider() : Collider(Kind::Prism) {}
    // (x, z) pairs; at least three, convex, in either winding.
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points) {
        if (Same(points_, points)) return;
        points_ = std::move(points);
        NoteEdit();
    }
    float height() const { return height_; }
    void SetHeight(float height) { Set(height_, height); }
    static void Fields(FieldTable<PrismCollider>& f);

private:
    bool MakeShape(physics::Shape& out, std::string* problem) const override;
    std::vector<Vector2> points_;
    float height_ = 1.0f;
    mutable std::vector<Vector2> convexChecked_;  // the points last checked for convexity, and the answer
    mutable bool convex_ = false;
};

// Marks an object (and its children's colliders) as a moving body. Trigger contacts are only reported for
// pairs in which at least one collider belongs to a moving body.
class Rigidbody final : public Component {
public:
    bool isKinematic = true;  // moved by its transform, not by forces (the only kind this engine has)
    static void Fields(FieldTable<Rigidbody>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The first collider a ray meets.
struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    float distance = 0;
};

// Wire shapes for a debug view; the front end implements it. Colours tell solids, triggers, triggers in
// contact and queries apart.
class PhysicsDebugDraw {
public:
    virtual ~PhysicsDebugDraw() = default;
    virtual void DrawSphere(Vector3 center, float radius, Color color) = 0;
    // An upright capsule whose end spheres (of `radius`) are centred on `bottom` and `top`.
    virtual void DrawCapsule(Vector3 bottom, Vector3 top, float radius, Color color) = 0;
    virtual void DrawBox(Vector3 center, Quaternion rotation, Vector3 halfExtents, Color color) = 0;
    // A prism: its bottom outline (world points at one height) extruded up by `height`.
    virtual void DrawPrism(const std::vector<Vector3>& bottom, float height, Color color) = 0;
    virtual void DrawLine(Vector3 from, Vector3 to, Color color) = 0;
};

// The engine's physics service, reached as engine.Service<Physics>().
class Physics final : public EngineService {
public:
    explicit Physics(Engine& engine);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Colliders on `mask` layers touching the sphere, in the order they were registered. Triggers are left
    // out when includeTriggers is false. A negative or non-finite radius logs an error and finds nothing.
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                         LayerMask mask = LayerMask::Everything(),
                                         bool includeTriggers = true);
    // The first collider on `mask` layers that the ray from `origin` along `direction` (any length, not
    // zero) meets within maxDistance; fills `hit` when given. A ray that starts inside a collider hits it at
    // distance 0. Equal distances go to the earlier registered collider.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                 LayerMask mask = LayerMask::Everything(), RaycastHit* hit = nullptr,
                 bool includeTriggers = true);

    // Brings every collider's world shape up to date with its transform and fields. Queries and fixed steps
    // do it themselves while autoSyncTransforms is on.
    void SyncTransforms();
    // On (the default): each query first syncs, so it sees colliders moved since the last fixed step. Off:
    // queries see the colliders where the last sync left them (for long runs of queries with nothing moving).
    bool autoSyncTransforms = true;

    // Edge of a grid cell on x and z in world units (default 2); re-sorts every collider.
    void SetCellSize(float size);
    float cellSize() const;

    // Draws every collider through `draw` at the end of each frame, and each query as it runs; nullptr
    // (the default) turns the drawing off. The service does not own `draw`.
    void SetDebugDraw(PhysicsDebugDraw* draw);

    // Registered colliders (active and enabled) and current trigger contacts.
    std::size_t colliderCount() const;
    std::size_t contactCount() const;

    // Syncs, then reports the trigger contacts that started and ended since the last step.
    void FixedStep() override;
    // Logs colliders found without a volume since the last frame, and draws when a debug view is set.
    void FrameEnd() override;

private:
    friend class Collider;
    friend class Rigidbody;
    void Register(Collider& c);
    // Takes a collider out; its contacts end, and with `notify` both sides hear that they did.
    void Unregister(Collider& c, bool notify = true);
    // A registered collider's field changed: its shape is rebuilt at the next sync.
    void Edited(Collider& c);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The world shape of a collider as its transform places it now (for tests and tools that check the
// service against a plain scan). False, with the reason, when the shape has no volume.
bool BuildColliderShape(const Collider& c, physics::Shape& out, std::string* problem = nullptr);

// Registers the collider and Rigidbody component types so that scene files can name them.
void RegisterPhysicsComponents();

}  // namespace nb
