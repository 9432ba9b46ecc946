// The Physics service: registered colliders, keeping their world shapes and grid cells current, the
// queries, the trigger contacts of each fixed step, and the debug drawing walk.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/physics/grid.h"
#include "platform/physics/shapes.h"

namespace nb {

namespace {

using physics::kTouch;

constexpr Color kSolidColor{0.55f, 0.55f, 0.6f};
constexpr Color kTriggerColor{0.2f, 0.8f, 0.3f};
constexpr Color kContactColor{1.0f, 0.6f, 0.1f};
constexpr Color kQueryColor{0.3f, 0.6f, 1.0f};
constexpr float kLongestDrawnRay = 1000;  // an endless ray is drawn this long

constexpr float kInf = std::numeric_limits<float>::infinity();
// The box of a slot without a volume: nothing overlaps it.
constexpr physics::Aabb kNoBox{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};

// Whether a ray (unit direction) meets a box, grown by the touch distance, before `maxDistance`.
bool RayMeetsBox(const physics::Aabb& b, Vector3 o, Vector3 d, float maxDistance) {
    float t0 = 0, t1 = maxDistance;
    const float lo[3] = {b.min.x - kTouch, b.min.y - kTouch, b.min.z - kTouch};
    const float hi[3] = {b.max.x + kTouch, b.max.y + kTouch, b.max.z + kTouch};
    const float org[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(dir[k]) < 1e-12f) {
            if (org[k] < lo[k] || org[k] > hi[k]) return false;
            continue;
        }
        float a = (lo[k] - org[k]) / dir[k], c = (hi[k] - org[k]) / dir[k];
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    return true;
}

uint64_t Key(uint32_t trigger, uint32_t other) {
    return (static_cast<uint64_t>(trigger) << 32) | other;
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Describe(const Collider& c) {
    return std::string(c.type() ? c.type()->name : "Collider") + " on '" + c.gameObject().name() + "'";
}

}  // namespace

struct Physics::Impl {
    struct Entry {
        Collider* collider = nullptr;
        uint32_t serial = 0;  // registration order; 0 for a free slot
        bool valid = false;   // has a volume and is in the grid
        bool problemLogged = false;
        std::vector<const Transform*> ancestors;  // the chain above the collider's own transform
        std::string problem;  // why the shape has no volume, or what was wrong with its fields
    };
    // What every sync looks at, kept apart from the rest so the loop over all colliders stays compact.
    struct Watch {
        Collider* collider = nullptr;  // nullptr for a free slot
        const Transform* own = nullptr;
        uint64_t builtAt = 0;  // the engine's change clock when the shape was built
    };
    // A trigger contact. Each side is told of the end only if it was told of the start.
    struct Contact {
        uint64_t key;
        Ref<Collider> trigger, other;
        bool triggerEntered = false, otherEntered = false;
    };
    struct Pair {
        uint64_t key;
        uint32_t trigger, other;  // slots
        bool operator<(const Pair& o) const { return key < o.key; }
    };

    explicit Impl(Engine& e) : engine(e) {}

    Engine& engine;
    std::vector<Entry> entries;  // by slot
    // The world shape and object of each slot, side by side for the queries and the pair search.
    std::vector<physics::Shape> shapes;
    std::vector<const GameObject*> objects;
    std::vector<Watch> watch;     // by slot
    std::vector<uint32_t> edited;  // slots whose colliders' fields changed since the last sync
    // World bounds, layer and trigger flag by slot, side by side, so that queries reject most candidates
    // without touching the colliders. Refreshed by every sync.
    std::vector<physics::Aabb> boxes;
    struct Tag {
        uint32_t serial = 0;
        uint8_t layer = 0;
        bool trigger = false;
        bool valid = false;  // has a volume and is in the grid
    };
    std::vector<Tag> tags;
    // The moving body each slot belongs to, as of bodiesVersion `known` (0: not worked out).
    struct BodyOf {
        const GameObject* body = nullptr;
        uint64_t known = 0;
    };
    std::vector<BodyOf> bodyOf;
    std::vector<uint32_t> freeSlots;
    uint32_t nextSerial = 1;
    std::size_t registered = 0;
    physics::SpatialGrid grid;
    std::unordered_map<const GameObject*, int> bodies;  // objects with a live Rigidbody
    uint64_t bodiesVersion = 1;
    std::vector<Contact> contacts;  // sorted by key
    PhysicsDebugDraw* debug = nullptr;
    bool problemsPending = false;
    uint64_t syncedAt = 0;        // the engine's change clock at the last sync; nothing moved while it holds
    std::vector<uint32_t> found;  // scratch
    std::vector<Pair> pairs;      // scratch
    std::vector<Pair> pairScratch;
    std::vector<uint32_t> triggerSlots, moverSlots;  // scratch of FindPairs
    std::vector<Contact> nextScratch, endedScratch;
    std::vector<uint64_t> begunScratch;

    // --- shapes

    // Whether the collider's transform, an ancestor's, or its object's layer changed since its shape was
    // built: the transforms stamp every change with the engine's clock.
    bool Moved(uint32_t slot) const {
        const Watch& w = watch[slot];
        if (w.own->changeStamp() > w.builtAt) return true;
        for (const Transform* t : entries[slot].ancestors)
            if (t->changeStamp() > w.builtAt) return true;
        return false;
    }

    void Rebuild(uint32_t slot) {
        Entry& e = entries[slot];
        Collider& c = *e.collider;
        Retag(slot);
        watch[slot].own = &c.transform();
        watch[slot].builtAt = engine.changeClock();
        e.ancestors.clear();
        for (const Transform* t = c.transform().parent(); t; t = t->parent()) e.ancestors.push_back(t);
        if (c.edited_) {
            c.edited_ = false;
            e.problemLogged = false;  // a new set of fields deserves its own complaint
        }
        bodyOf[slot].known = 0;
        e.valid = BuildColliderShape(c, shapes[slot], &e.problem);
        tags[slot].valid = e.valid;
        problemsPending |= !e.problem.empty() && !e.problemLogged;
        // An invalid collider gets a box that nothing overlaps.
        boxes[slot] = e.valid ? shapes[slot].bounds : kNoBox;
        if (e.valid) {
            const physics::Aabb& b = shapes[slot].bounds;
            // Padded by the touch distance, so that whatever touches the shape finds it in its cells.
            grid.Place(slot, b.min.x - kTouch, b.min.z - kTouch, b.max.x + kTouch, b.max.z + kTouch);
        } else {
            grid.Remove(slot);
        }
    }

    // Complaints wait for the end of the frame or the next step, so that code which adds a collider and
    // then fills in its fields is not blamed for the empty collider in between.
    void ReportProblems() {
        if (!problemsPending) return;
        problemsPending = false;
        for (auto& e : entries) {
            if (!e.serial || e.problem.empty() || e.problemLogged) continue;
            e.problemLogged = true;
            if (e.valid)
                engine.log().Warning("Physics: " + Describe(*e.collider) + ": " + e.problem);
            else
                engine.log().Error("Physics: " + Describe(*e.collider) +
                                   " has no volume and is ignored: " + e.problem);
        }
    }

    void Retag(uint32_t slot) {
        Collider& c = *watch[slot].collider;
        tags[slot].layer = static_cast<uint8_t>(c.gameObject().layer());
        tags[slot].trigger = c.isTrigger_;
    }

    // Transforms are looked at only when one of them changed since the last sync; fields only of the
    // colliders whose setters reported an edit.
    void Sync() {
        const uint64_t now = engine.changeClock();
        if (now != syncedAt)
            for (uint32_t slot = 0; slot < watch.size(); ++slot)
                if (watch[slot].collider && Moved(slot)) Rebuild(slot);
        // A rebuild may log nothing and call nothing, so the list cannot grow while it is walked; a slot
        // freed since its edit (or taken by a newer collider, built when registered) is passed over.
        for (uint32_t slot : edited) {
            Collider* c = watch[slot].collider;
            if (!c || !c->queued_) continue;
            c->queued_ = false;
            Rebuild(slot);
        }
        edited.clear();
        syncedAt = now;
    }

    const GameObject* Body(uint32_t slot) {
        BodyOf& b = bodyOf[slot];
        if (b.known != bodiesVersion) {
            b.body = nullptr;
            for (const Transform* t = &entries[slot].collider->transform(); t && !b.body; t = t->parent())
                if (bodies.count(&t->gameObject())) b.body = &t->gameObject();
            b.known = bodiesVersion;
        }
        return b.body;
    }

    // --- contacts

    std::vector<Contact>::iterator FindContact(uint64_t key) {
        auto it = std::lower_bound(contacts.begin(), contacts.end(), key,
                                   [](const Contact& c, uint64_t k) { return c.key < k; });
        return it != contacts.end() && it->key == key ? it : contacts.end();
    }

    void SendExit(const Contact& c) {
        // The colliders are read again before each call: the first callback may have destroyed either.
        if (c.triggerEntered)
            if (Collider* t = c.trigger.get(); t && c.other.get())
                engine.SendTriggerExit(t->gameObject(), *c.other);
        if (c.otherEntered)
            if (Collider* o = c.other.get(); o && c.trigger.get())
                engine.SendTriggerExit(o->gameObject(), *c.trigger);
    }

    // Delivers the start of a contact side by side; a callback may end the contact in between, and then
    // the other side is not told of a start that has already ended.
    void SendEnter(uint64_t key) {
        auto it = FindContact(key);
        if (it == contacts.end()) return;
        it->triggerEntered = true;
        Ref<Collider> trigger = it->trigger, other = it->other;
        if (trigger && other) engine.SendTriggerEnter(trigger->gameObject(), *other);
        it = FindContact(key);
        if (it == contacts.end()) return;
        it->otherEntered = true;
        if (trigger && other) engine.SendTriggerEnter(other->gameObject(), *trigger);
    }

    void FindPairs() {
        pairs.clear();
        triggerSlots.clear();
        moverSlots.clear();
        for (uint32_t slot = 0; slot < tags.size(); ++slot) {
            if (!tags[slot].serial || !tags[slot].valid) continue;
            if (tags[slot].trigger) triggerSlots.push_back(slot);
            if (Body(slot)) moverSlots.push_back(slot);
        }
        // Every contact has a trigger and a moving body in it: search from whichever kind is rarer.
        const bool fromTriggers = triggerSlots.size() <= moverSlots.size();
        auto searched = [&](uint32_t slot) {
            return fromTriggers ? tags[slot].trigger : Body(slot) != nullptr;
        };
        for (uint32_t a : fromTriggers ? triggerSlots : moverSlots) {
            auto consider = [&](uint32_t b) {
                if (b == a || !boxes[a].Overlaps(boxes[b], kTouch)) return;
                const uint32_t sa = tags[a].serial, sb = tags[b].serial;
                // A pair of two searched colliders is taken up from the earlier one only.
                if (searched(b) && sb < sa) return;
                const bool ta = tags[a].trigger, tb = tags[b].trigger;
                if (!ta && !tb) return;
                const GameObject *ba = Body(a), *bb = Body(b);
                if (!ba && !bb) return;
                if (ba == bb) return;  // parts of one moving body never touch each other
                if (objects[a] == objects[b]) return;
                if (!physics::Overlaps(shapes[a], shapes[b])) return;
                // The trigger side is the trigger, or of two triggers the earlier one.
                bool aIsTrigger = ta && (!tb || sa < sb);
                uint32_t t = aIsTrigger ? a : b, o = aIsTrigger ? b : a;
                pairs.push_back({Key(tags[t].serial, tags[o].serial), t, o});
            };
            // A trigger that does not move can only touch moving bodies, and a moving solid only
            // triggers: when those are fewer than the cells its box covers, they are tried directly.
            // Pairs are sorted below, so the way they are found leaves no trace.
            const physics::Aabb& box = shapes[a].bounds;
            const float x0 = box.min.x - kTouch, z0 = box.min.z - kTouch;
            const float x1 = box.max.x + kTouch, z1 = box.max.z + kTouch;
            const bool ta = tags[a].trigger, moves = Body(a) != nullptr;
            const std::vector<uint32_t>* partners = ta && !moves   ? &moverSlots
                                                    : !ta && moves ? &triggerSlots
                                                                   : nullptr;
            if (partners && partners->size() <= 4 * grid.CellsCovered(x0, z0, x1, z1))
                for (uint32_t b : *partners) consider(b);
            else
                grid.VisitArea(x0, z0, x1, z1, consider);
        }
        SortPairs();
    }

    // Pairs by key. Keys are unique, so any sort gives the same order; a crowd yields tens of thousands
    // of pairs a step, so they go by radix, one pass per key byte that differs between them.
    void SortPairs() {
        const std::size_t n = pairs.size();
        if (n < 256) {
            std::sort(pairs.begin(), pairs.end());
            return;
        }
        uint32_t counts[8][256] = {};
        for (const Pair& p : pairs)
            for (int d = 0; d < 8; ++d) ++counts[d][(p.key >> (8 * d)) & 0xff];
        pairScratch.resize(n);
        Pair* from = pairs.data();
        Pair* to = pairScratch.data();
        for (int d = 0; d < 8; ++d) {
            uint32_t* c = counts[d];
            if (c[(from[0].key >> (8 * d)) & 0xff] == n) continue;  // every key has this byte
            uint32_t at = 0;
            for (int b = 0; b < 256; ++b) at += std::exchange(c[b], at);
            for (std::size_t i = 0; i < n; ++i) to[c[(from[i].key >> (8 * d)) & 0xff]++] = from[i];
            std::swap(from, to);
        }
        if (from != pairs.data()) pairs.swap(pairScratch);
    }

    void Step() {
        Sync();
        ReportProblems();
        FindPairs();
        // The lists keep their storage from step to step; taken out while in use, in case a callback
        // steps the physics again.
        std::vector<Contact> next, ended;
        std::vector<uint64_t> begun;
        next.swap(nextScratch);
        ended.swap(endedScratch);
        begun.swap(begunScratch);
        next.clear();
        ended.clear();
        begun.clear();
        next.reserve(pairs.size());
        auto old = contacts.begin();
        for (const Pair& p : pairs) {
            while (old != contacts.end() && old->key < p.key) ended.push_back(std::move(*old++));
            if (old != contacts.end() && old->key == p.key) {
                next.push_back(std::move(*old++));
            } else {
                next.push_back({p.key, entries[p.trigger].collider, entries[p.other].collider});
                begun.push_back(p.key);
            }
        }
        while (old != contacts.end()) ended.push_back(std::move(*old++));
        contacts.swap(next);
        // Leaves first, then starts, each in key order: by the trigger's registration, then the other's.
        for (const Contact& c : ended) SendExit(c);
        for (uint64_t key : begun) SendEnter(key);
        next.clear();
        ended.clear();
        nextScratch.swap(next);
        endedScratch.swap(ended);
        begunScratch.swap(begun);
    }

    // --- drawing

    void Draw(const physics::Shape& s, Color color) {
        switch (s.kind) {
            case physics::ShapeKind::Sphere:
                debug->DrawSphere(s.center, s.radius, color);
                break;
            case physics::ShapeKind::Capsule:
                debug->DrawCapsule({s.center.x, s.y0, s.center.z}, {s.center.x, s.y1, s.center.z}, s.radius,
                                   color);
                break;
            case physics::ShapeKind::Box:
                debug->DrawBox(s.center, s.rotation, s.half, color);
                break;
            case physics::ShapeKind::Prism: {
                std::vector<Vector3> bottom;
                for (Vector2 p : s.outline) bottom.push_back({p.x, s.y0, p.y});
                debug->DrawPrism(bottom, s.y1 - s.y0, color);
                break;
            }
        }
    }

    void DrawAll() {
        std::unordered_set<uint32_t> touching;
        for (const Contact& c : contacts) touching.insert(static_cast<uint32_t>(c.key >> 32));
        for (uint32_t slot = 0; slot < entries.size(); ++slot) {
            const Entry& e = entries[slot];
            if (!e.serial || !e.valid) continue;
            Color color = !e.collider->isTrigger()     ? kSolidColor
                          : touching.count(e.serial) ? kContactColor
                                                     : kTriggerColor;
            Draw(shapes[slot], color);
        }
    }
};

// ---------------------------------------------------------------------------------------------------------

Physics::Physics(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    RegisterPhysicsComponents();
}

Physics::~Physics() {
    // Colliders outlive nothing here: the engine frees objects before services. Any left just forget us.
    for (auto& e : impl_->entries)
        if (e.serial) e.collider->physics_ = nullptr;
}

void Physics::Register(Collider& c) {
    if (c.physics_) return;
    Impl& m = *impl_;
    uint32_t slot;
    if (!m.freeSlots.empty()) {
        slot = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m.entries.size());
        m.entries.emplace_back();
        m.watch.emplace_back();
        m.boxes.emplace_back();
        m.tags.emplace_back();
        m.bodyOf.emplace_back();
        m.shapes.emplace_back();
        m.objects.emplace_back();
    }
    m.watch[slot].collider = &c;
    m.objects[slot] = &c.gameObject();
    Impl::Entry& e = m.entries[slot];
    e.collider = &c;
    e.serial = m.nextSerial++;
    m.tags[slot].serial = e.serial;
    e.problemLogged = false;
    c.physics_ = this;
    c.slot_ = slot;
    c.queued_ = false;
    ++m.registered;
    // Built at once, so a query right after the collider appears already finds it.
    m.Rebuild(slot);
}

void Physics::Unregister(Collider& c, bool notify) {
    if (c.physics_ != this) return;
    Impl& m = *impl_;
    const uint32_t slot = c.slot_;
    const uint32_t serial = m.entries[slot].serial;
    m.grid.Remove(slot);
    c.queued_ = false;
    Impl::Entry& e = m.entries[slot];
    e.collider = nullptr;
    e.serial = 0;
    e.valid = false;
    e.ancestors.clear();
    m.watch[slot] = {};
    m.boxes[slot] = kNoBox;
    m.tags[slot] = {};
    m.freeSlots.push_back(slot);
    c.physics_ = nullptr;
    --m.registered;
    // Its contacts end now, while the collider can still be handed to the other side.
    std::vector<Impl::Contact> ending;
    std::erase_if(m.contacts, [&](Impl::Contact& k) {
        if (static_cast<uint32_t>(k.key >> 32) != serial && static_cast<uint32_t>(k.key) != serial)
            return false;
        ending.push_back(std::move(k));
        return true;
    });
    if (notify)
        for (const Impl::Contact& k : ending) m.SendExit(k);
}

void Physics::Edited(Collider& c) {
    if (c.physics_ != this || c.queued_) return;
    c.queued_ = true;
    impl_->edited.push_back(c.slot_);
}

void Physics::AddBody(Rigidbody& body) {
    ++impl_->bodies[&body.gameObject()];
    ++impl_->bodiesVersion;
}

void Physics::RemoveBody(Rigidbody& body) {
    auto it = impl_->bodies.find(&body.gameObject());
    if (it == impl_->bodies.end()) return;
    if (--it->second == 0) impl_->bodies.erase(it);
    ++impl_->bodiesVersion;
}

void Physics::SyncTransforms() {
    impl_->Sync();
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, LayerMask mask,
                                              bool includeTriggers) {
    Impl& m = *impl_;
    if (!Finite(center) || !(radius >= 0) || !std::isfinite(radius)) {
        m.engine.log().Error(
            "Physics.OverlapSphere: needs a finite centre and a radius of 0 or more, got radius " +
            std::to_string(radius));
        return {};
    }
    if (autoSyncTransforms) m.Sync();
    if (m.debug) m.debug->DrawSphere(center, radius, kQueryColor);
    const physics::Aabb query{center - Vector3{radius, radius, radius},
                              center + Vector3{radius, radius, radius}};
    m.found.clear();
    m.grid.VisitArea(query.min.x - kTouch, query.min.z - kTouch, query.max.x + kTouch, query.max.z + kTouch,
                     [&](uint32_t slot) {
                         if (!m.boxes[slot].Overlaps(query, kTouch)) return;
                         const Impl::Tag tag = m.tags[slot];
                         if (!mask.Contains(tag.layer) || (!includeTriggers && tag.trigger)) return;
                         if (physics::OverlapsSphere(m.shapes[slot], center, radius)) m.found.push_back(slot);
                     });
    std::sort(m.found.begin(), m.found.end(),
              [&](uint32_t a, uint32_t b) { return m.tags[a].serial < m.tags[b].serial; });
    std::vector<Collider*> out;
    out.reserve(m.found.size());
    for (uint32_t slot : m.found) out.push_back(m.entries[slot].collider);
    return out;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask, RaycastHit* hit,
                      bool includeTriggers) {
    Impl& m = *impl_;
    const float length = direction.Magnitude();
    if (!Finite(origin) || !Finite(direction) || !(length > 1e-12f) || std::isnan(maxDistance)) {
        m.engine.log().Error(
            "Physics.Raycast: needs a finite origin, a direction that is not zero and a "
            "maximum distance");
        return false;
    }
    if (maxDistance < 0) return false;
    if (autoSyncTransforms) m.Sync();
    const Vector3 d = direction / length;
    float best = kInf;
    uint32_t bestSlot = 0, bestSerial = 0;
    m.grid.VisitRay(
        origin, d, maxDistance,
        [&](uint32_t slot) {
            if (!RayMeetsBox(m.boxes[slot], origin, d, std::min(best, maxDistance))) return;
            const Impl::Tag tag = m.tags[slot];
            if (!mask.Contains(tag.layer) || (!includeTriggers && tag.trigger)) return;
            float t;
            if (!physics::Raycast(m.shapes[slot], origin, d, maxDistance, &t)) return;
            const uint32_t serial = tag.serial;
            if (t < best || (t == best && serial < bestSerial))
                best = t, bestSlot = slot, bestSerial = serial;
        },
        // Whatever lies in cells further on is hit later than the end of this one.
        [&](float cellExit) { return best < cellExit; });
    const bool found = bestSerial != 0;
    if (m.debug)
        m.debug->DrawLine(origin, origin + d * (found ? best : std::min(maxDistance, kLongestDrawnRay)),
                          found ? kContactColor : kQueryColor);
    if (found && hit) *hit = {m.entries[bestSlot].collider, origin + d * best, best};
    return found;
}

void Physics::SetCellSize(float size) {
    Impl& m = *impl_;
    if (!(size > 0) || !std::isfinite(size)) {
        m.engine.log().Error("Physics.SetCellSize: the cell size must be a positive number, got " +
                             std::to_string(size));
        return;
    }
    m.grid.Reset(size);
    for (uint32_t slot = 0; slot < m.entries.size(); ++slot)
        if (m.entries[slot].serial) m.Rebuild(slot);
}

float Physics::cellSize() const {
    return impl_->grid.cellSize();
}

void Physics::SetDebugDraw(PhysicsDebugDraw* draw) {
    impl_->debug = draw;
}

std::size_t Physics::colliderCount() const {
    return impl_->registered;
}

std::size_t Physics::contactCount() const {
    return impl_->contacts.size();
}

void Physics::FixedStep() {
    impl_->Step();
}

void Physics::FrameEnd() {
    impl_->ReportProblems();
    if (!impl_->debug) return;
    impl_->Sync();
    impl_->DrawAll();
}

}  // namespace nb
