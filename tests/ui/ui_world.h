// A test world with a screen-space canvas of a known size, and helpers that place UI elements on it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "support/world.h"

namespace nb::test {

inline ::testing::AssertionResult RectNear(const Rect& actual, const Rect& expected, float eps = 1e-3f) {
    auto near = [eps](float a, float b) { return std::abs(a - b) <= eps; };
    if (near(actual.x, expected.x) && near(actual.y, expected.y) && near(actual.width, expected.width) &&
        near(actual.height, expected.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rect (" << actual.x << ", " << actual.y << ", " << actual.width << ", " << actual.height
           << "), expected (" << expected.x << ", " << expected.y << ", " << expected.width << ", "
           << expected.height << ")";
}

// Records every pointer event it receives, as "down", "up" and "click".
class PointerRecorder : public Component,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler {
public:
    std::vector<std::string> events;
    std::string lastTarget;
    void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(const PointerEventData& e) override { Note("click", e); }

private:
    void Note(const char* what, const PointerEventData& e) {
        events.push_back(what);
        lastTarget = e.target ? e.target->name() : "";
    }
};

class UiWorld : public ::testing::Test {
public:
    World world;
    UISystem& ui = world.engine.Service<UISystem>();
    Canvas* canvas = nullptr;

    void SetUp() override { canvas = MakeCanvas("Canvas", 0); }

    Canvas* MakeCanvas(std::string name, int sortingOrder) {
        GameObject* g = world.Object(std::move(name));
        g->AddComponent<RectTransform>();
        auto* c = g->AddComponent<Canvas>();
        c->SetScreenSize({800, 600});
        c->sortingOrder = sortingOrder;
        return c;
    }

    // An element placed at `at` (screen pixels) under `parent` (the canvas when null), with an Image.
    GameObject* Element(std::string name, Rect at, GameObject* parent = nullptr) {
        GameObject* p = parent ? parent : &canvas->gameObject();
        GameObject* g = world.Object(std::move(name), &p->transform());
        auto* rt = g->AddComponent<RectTransform>();
        // Place it in absolute screen terms relative to the parent's lower-left corner.
        Rect pr = p->GetComponent<RectTransform>()->GetWorldRect();
        rt->anchorMin = rt->anchorMax = Vector2{0, 0};
        rt->pivot = Vector2{0, 0};
        rt->anchoredPosition = Vector2{at.x - pr.x, at.y - pr.y};
        rt->sizeDelta = at.size();
        g->AddComponent<Image>();
        return g;
    }

    GameObject* ButtonElement(std::string name, Rect at, int* clicks, GameObject* parent = nullptr) {
        GameObject* g = Element(std::move(name), at, parent);
        g->AddComponent<Button>()->onClick.AddListener([clicks] { ++*clicks; });
        return g;
    }

    void Tap(Vector2 p) {
        ui.PointerDown(p);
        ui.PointerUp(p);
    }
};

}  // namespace nb::test
