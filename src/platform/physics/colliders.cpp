// The collider and Rigidbody components: their file fields, their world shapes and their registration.
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/cell_pool.h"
#include "platform/physics.h"
#include "platform/physics/shapes.h"

namespace nb {

namespace {

std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// A field behind its getter and setter, so that a loaded value is an edit the Physics service hears of.
template <class C, class V>
void AddField(FieldTable<C>& f, std::string name, V (C::*get)() const, void (C::*set)(V)) {
    // Loading goes through the setter, not straight into the member, because Physics rebuilds only
    // the shapes it was told about.
    f.Custom(
        std::move(name),
        [get, set](C& c, const DataNode& n, LoadContext& ctx) {
            // Read starts from the current value, so if it leaves `v` alone the setter gets an
            // equal value and no edit is noted.
            V v = (c.*get)();
            DataTraits<V>::Read(n, v, ctx);
            (c.*set)(v);
        },
        [get](const C& c, DataWriter& w, SaveContext& s) { DataTraits<V>::Write((c.*get)(), w, s); });
}

// A size field: a file may not make it negative (the error names the file and member; the value stays).
template <class C>
void AddSize(FieldTable<C>& f, std::string name, float (C::*get)() const, void (C::*set)(float)) {
    f.Custom(
        std::move(name),
        [get, set](C& c, const DataNode& n, LoadContext& ctx) {
            float v = (c.*get)();
            data::Read(n, v, ctx);
            // The negated test also refuses NaN, which `v < 0` would let through. -1 and NaN are
            // refused and the setter is not called; 0 and -0 pass.
            if (!(v >= 0)) {
                ctx.Error("expected a size of 0 or more, found " + Number(v));
                return;
            }
            (c.*set)(v);
        },
        [get](const C& c, DataWriter& w, SaveContext&) { data::Write((c.*get)(), w); });
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Signs are dropped before comparing because a mirrored object has negative scale: -3 and 2 give
// 3.
float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}

// Where the object is, as every shape needs it; false when the transform holds a non-finite value.
struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};
// `p` is filled even when the answer is false, so callers must return before using it. `problem`
// is written only on failure and may be null.
bool ReadPose(const Transform& t, Pose& p, std::string* problem) {
    p.position = t.position();
    p.rotation = t.rotation();
    p.scale = t.lossyScale();
    bool ok = Finite(p.position) && Finite(p.scale) && std::isfinite(p.rotation.x) &&
              std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) && std::isfinite(p.rotation.w);
    if (!ok && problem) *problem = "its transform holds a value that is not a finite number";
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Collider memory

void* Collider::operator new(std::size_t size) {
    return detail::PoolAllocate(detail::PoolKind::Collider, size);
}

// The destructor is virtual, so `size` is that of the most derived type, the same one operator new
// received for the object.
void Collider::operator delete(void* p, std::size_t size) noexcept {
    detail::PoolFree(detail::PoolKind::Collider, p, size);
}

// ---------------------------------------------------------------------------------------------------------
// Collider

Collider::~Collider() {
    // Normally OnDisable has taken it out already. A collider freed some other way leaves quietly: it is
    // half gone, so nobody may be handed it in a callback.
    if (physics_) physics_->Unregister(*this, false);
}

void Collider::OnEnable() {
    engine().Service<Physics>().Register(*this);
}

void Collider::OnDisable() {
    if (physics_) physics_->Unregister(*this);
}

// The search begins at the collider's own object and climbs to the root. A Rigidbody that is
// inactive or disabled does not end it: the walk goes on to the next ancestor.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* body = t->gameObject().GetComponent<Rigidbody>(); body && body->isActiveAndEnabled())
            return body;
    return nullptr;
}

Bounds Collider::bounds() const {
    physics::Shape s;
    // No reason is asked for here, which also spares a prism its convexity check. On failure the
    // box shrinks to the object's position.
    if (!BuildColliderShape(*this, s)) {
        Vector3 p = transform().position();
        return {p, p};
    }
    return {s.bounds.min, s.bounds.max};
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    // Only the tag changes: the shape keeps its complaint, if it has one.
    if (physics_) physics_->Edited(*this);
}

void Collider::SetCenter(Vector3 center) {
    Set(center_, center);
}

// `edited_` is set even while the collider is unregistered, so an edit made before OnEnable is
// still on record; the service itself is told only while `physics_` is set.
void Collider::NoteEdit() {
    edited_ = true;
    if (physics_) physics_->Edited(*this);
}

void Collider::Fields(FieldTable<Collider>& f) {
    AddField(f, "isTrigger", &Collider::isTrigger, &Collider::SetTrigger);
    AddField(f, "center", &Collider::center, &Collider::SetCenter);
}

// MakeShape leaves `out.bounds` unset, so shapes should be built through here. True does not mean
// `problem` is empty: a prism with a non-convex outline succeeds and still leaves a remark. After
// false, `out` may be partly filled.
bool BuildColliderShape(const Collider& c, physics::Shape& out, std::string* problem) {
    if (problem) problem->clear();
    if (!c.MakeShape(out, problem)) return false;
    physics::UpdateBounds(out);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Shapes

bool SphereCollider::MakeShape(physics::Shape& out, std::string* problem) const {
    Pose p;
    if (!ReadPose(transform(), p, problem)) return false;
    out.kind = physics::ShapeKind::Sphere;
    out.center = transform().TransformPoint(center());
    // The setter takes any float, so a negative or NaN radius is brought to 0 here; 0 must stay
    // the first argument of std::max for NaN to lose. Radius 0.5 under scale (1, -3, 2) gives 1.5.
    out.radius = std::max(0.0f, radius_) * std::max(MaxAbs(p.scale.x, p.scale.y), std::fabs(p.scale.z));
    out.y0 = out.y1 = out.center.y;
    return true;
}
void SphereCollider::Fields(FieldTable<SphereCollider>& f) {
    f.Inherit<Collider>();
    AddSize(f, "radius", &SphereCollider::radius, &SphereCollider::SetRadius);
}

bool CapsuleCollider::MakeShape(physics::Shape& out, std::string* problem) const {
    Pose p;
    if (!ReadPose(transform(), p, problem)) return false;
    out.kind = physics::ShapeKind::Capsule;
    out.center = transform().TransformPoint(center());
    out.radius = std::max(0.0f, radius_) * MaxAbs(p.scale.x, p.scale.z);
    // The end spheres sit inside the height; a capsule shorter than its width is a ball.
    float core = std::max(0.0f, std::max(0.0f, height_) * std::fabs(p.scale.y) * 0.5f - out.radius);
    // `core` is half the distance between the centres of the end spheres. Height 2, radius 0.5 and
    // scale 1 give 1 - 0.5 = 0.5, so the ends reach 1 above and below the centre. With radius 1.5
    // it is 0 and both spheres coincide.
    out.y0 = out.center.y - core;
    out.y1 = out.center.y + core;
    return true;
}
void CapsuleCollider::Fields(FieldTable<CapsuleCollider>& f) {
    f.Inherit<Collider>();
    AddSize(f, "radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius);
    AddSize(f, "height", &CapsuleCollider::height, &CapsuleCollider::SetHeight);
}

bool BoxCollider::MakeShape(physics::Shape& out, std::string* problem) const {
    Pose p;
    if (!ReadPose(transform(), p, problem)) return false;
    out.kind = physics::ShapeKind::Box;
    out.center = transform().TransformPoint(center());
    out.radius = 0;
    out.rotation = p.rotation;
    // The axes carry direction only; all of the size, scale included, is in `half`.
    out.axis[0] = (p.rotation * Vector3::Right()).Normalized();
    out.axis[1] = (p.rotation * Vector3::Up()).Normalized();
    out.axis[2] = (p.rotation * Vector3::Forward()).Normalized();
    // The absolute value is taken after multiplying, so neither a mirrored scale nor a negative
    // size from SetSize gives a negative extent: size 2 under scale -3 gives 3.
    out.half = {std::fabs(size_.x * p.scale.x) * 0.5f, std::fabs(size_.y * p.scale.y) * 0.5f,
                std::fabs(size_.z * p.scale.z) * 0.5f};
    out.y0 = out.y1 = out.center.y;
    return true;
}
void BoxCollider::Fields(FieldTable<BoxCollider>& f) {
    f.Inherit<Collider>();
    f.Custom(
        "size",
        [](BoxCollider& c, const DataNode& n, LoadContext& ctx) {
            Vector3 v = c.size();
            data::Read(n, v, ctx);
            // One bad axis, NaN included, refuses the whole vector, so a size is never half
            // applied.
            if (!(v.x >= 0 && v.y >= 0 && v.z >= 0)) {
                ctx.Error("expected sizes of 0 or more, found [" + Number(v.x) + ", " + Number(v.y) + ", " +
                          Number(v.z) + "]");
                return;
            }
            c.SetSize(v);
        },
        [](const BoxCollider& c, DataWriter& w, SaveContext&) { data::Write(c.size(), w); });
}

bool PrismCollider::MakeShape(physics::Shape& out, std::string* problem) const {
    Pose p;
    if (!ReadPose(transform(), p, problem)) return false;
    out.kind = physics::ShapeKind::Prism;
    out.radius = 0;
    // Only the heading turns a prism: it stays upright however the object is tilted.
    Vector3 f = p.rotation * Vector3::Forward();
    float yaw;
    // When forward points almost straight up or down, its horizontal part is too short to give a
    // heading, so the right axis is used. Under a pure yaw that axis is (cos, 0, -sin), hence the
    // swapped arguments and the minus sign below.
    if (f.x * f.x + f.z * f.z > 1e-8f) {
        yaw = std::atan2(f.x, f.z);
    } else {
        Vector3 r = p.rotation * Vector3::Right();
        yaw = std::atan2(-r.z, r.x);
    }
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    // A beam turns every frame the player does: its outline is rebuilt in storage kept from the last time.
    thread_local std::vector<Vector2> world;
    world.clear();
    for (Vector2 q : points_) {
        // An outline point's `y` is the object's z. Scale keeps its sign here, so a negative one
        // mirrors the outline. At a yaw of 90 degrees, lx = 0 and lz = 2 land 2 units along world
        // x.
        float lx = p.scale.x * (center().x + q.x), lz = p.scale.z * (center().z + q.y);
        world.push_back({p.position.x + lx * cs + lz * sn, p.position.z - lx * sn + lz * cs});
    }
    physics::ConvexHullInto(world, out.outline);
    // The offset follows the sign of the scale but the height does not, so the prism extends
    // upwards even when mirrored: scale.y -2, center.y 1 and height 1 span from 2 below the
    // object's position up to it.
    out.y0 = p.position.y + p.scale.y * center().y;
    out.y1 = out.y0 + std::fabs(p.scale.y) * std::max(0.0f, height_);
    if (out.outline.size() < 3) {
        if (problem) *problem = "it needs at least 3 points that are not all on one line";
        return false;
    }
    // Convexity is checked only for callers who want a reason, and it never fails the shape.
    // `points_` cannot be empty by now, so the first check differs from the empty `convexChecked_`
    // and `convex_` is computed before it is read.
    if (problem) {
        // The outline's shape only changes with its points: the answer is kept until they do.
        if (points_ != convexChecked_) {
            convexChecked_ = points_;
            convex_ = physics::IsConvex(points_);
        }
        if (!convex_) *problem = "its points do not outline a convex polygon; their convex hull is used";
    }
    return true;
}
void PrismCollider::Fields(FieldTable<PrismCollider>& f) {
    f.Inherit<Collider>();
    f.Custom(
        "points",
        [](PrismCollider& c, const DataNode& n, LoadContext& ctx) {
            std::vector<Vector2> v;
            // Comparing the error count before and after shows whether this read reported
            // anything; if so, the old points stay.
            std::size_t errors = ctx.errors().size();
            DataTraits<std::vector<Vector2>>::Read(n, v, ctx);
            if (ctx.errors().size() != errors) return;
            if (v.size() < 3) {
                ctx.Error("a prism needs at least 3 points, found " + std::to_string(v.size()));
                return;
            }
            // Files are held to a stricter rule than code: SetPoints accepts a non-convex outline,
            // and MakeShape then uses its hull.
            if (!physics::IsConvex(v)) {
                ctx.Error("the points do not outline a convex polygon");
                return;
            }
            c.SetPoints(std::move(v));
        },
        [](const PrismCollider& c, DataWriter& w, SaveContext& s) {
            DataTraits<std::vector<Vector2>>::Write(c.points(), w, s);
        });
    AddSize(f, "height", &PrismCollider::height, &PrismCollider::SetHeight);
}

// ---------------------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() {
    engine().Service<Physics>().AddBody(*this);
}
void Rigidbody::OnDisable() {
    engine().Service<Physics>().RemoveBody(*this);
}
void Rigidbody::Fields(FieldTable<Rigidbody>& f) {
    // No shape is built from this flag, so it is bound as a plain member, with no setter to notify
    // Physics.
    f.Add("isKinematic", &Rigidbody::isKinematic);
}

void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Global();
    r.Register<Collider>("Collider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<PrismCollider>("PrismCollider");
    r.Register<Rigidbody>("Rigidbody");
}

}  // namespace nb
