// A test world for the physics service: shape builders, a contact recorder, and a trace of what it heard.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "support/world.h"

namespace nb::test {

// Writes "<own object> enter|exit <other collider's object>" into a shared trace for every trigger hook.
class ContactRecorder : public Component {
public:
    std::vector<std::string>* trace = nullptr;
    std::function<void(const std::string& line)> onLine;  // runs after the line is written

protected:
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }

private:
    void Note(const char* what, Collider& other) {
        std::string line = name() + " " + what + " " + other.gameObject().name();
        if (trace) trace->push_back(line);
        if (onLine) onLine(line);
    }
};

// Public members: table rows reach into the fixture through their lambdas.
class PhysicsWorld : public ::testing::Test {
public:
    PhysicsWorld() { RegisterPhysicsComponents(); }

    std::vector<std::string> trace;  // outlives the world: its teardown still reports leaves
    World world{1, 1.0 / 50};        // one fixed step per frame
    Physics& physics = world.engine.Service<Physics>();

    GameObject* Object(const std::string& name, Vector3 position, Transform* parent = nullptr) {
        GameObject* g = world.Object(name, parent);
        g->transform().SetPosition(position);
        return g;
    }
    // Hooks a recorder onto an object so its trigger hooks land in `trace`.
    ContactRecorder* Record(GameObject* g) {
        auto* r = g->AddComponent<ContactRecorder>();
        r->trace = &trace;
        return r;
    }
    SphereCollider* Sphere(GameObject* g, float radius, bool trigger = false) {
        auto* c = g->AddComponent<SphereCollider>();
        c->SetRadius(radius);
        c->SetTrigger(trigger);
        return c;
    }
    CapsuleCollider* Capsule(GameObject* g, float radius, float height, bool trigger = false) {
        auto* c = g->AddComponent<CapsuleCollider>();
        c->SetRadius(radius);
        c->SetHeight(height);
        c->SetTrigger(trigger);
        return c;
    }
    BoxCollider* Box(GameObject* g, Vector3 size, bool trigger = false) {
        auto* c = g->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetTrigger(trigger);
        return c;
    }
    PrismCollider* Prism(GameObject* g, std::vector<Vector2> points, float height, bool trigger = false) {
        auto* c = g->AddComponent<PrismCollider>();
        c->SetPoints(std::move(points));
        c->SetHeight(height);
        c->SetTrigger(trigger);
        return c;
    }
    std::vector<std::string> Names(const std::vector<Collider*>& found) {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->gameObject().name());
        return out;
    }
};

}  // namespace nb::test
