// The tutorial's panels on every screen shape from a tall phone to a wide desktop, laid out as the window
// lays the HUD out: each panel's box stays on the screen and below the HUD's top row (the counters and the
// pause button stay readable and tappable), and a frame around a round control is round (in the menu too).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frontend/game_window.h"
#include "frontend/render/textures.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/content.h"
#include "support/rows.h"
#include "support/world.h"
#include "tutorial/highlights.h"
#include "tutorial/lessons.h"
#include "tutorial/tutorial_combat.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

struct Shape {
    const char* label;
    int width, height;  // the window's pixels
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

std::string Where(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) + ")";
}

bool Stretched(const RectTransform& rt) {
    return rt.anchorMin == Vector2{0, 0} && rt.anchorMax == Vector2{1, 1};
}

// A scene of the built content, laid out for one window shape.
class TutorialScenes {
protected:
    explicit TutorialScenes(Shape shape) : shape_(shape) {
        RegisterGameComponents();
        mounted_ = MountBuiltContent(world.engine);
    }

    // Loads a scene and lays its screen canvases out against the window's layout size, as the window does.
    void Load(const char* scene) {
        ASSERT_TRUE(mounted_);
        ASSERT_TRUE(world.engine.LoadScene(scene)) << scene;
        int lw = 0, lh = 0;
        fe::LayoutSize(shape_.width, shape_.height, lw, lh);
        world.engine.Service<Screen>().SetResolution(lw, lh);
        for (Canvas* c : world.engine.FindObjectsOfType<Canvas>())
            if (c->isScreenSpace() && c->isRootCanvas()) c->ResetScreenSize();
    }

    // Every panel a tutorial of the scene may show: the step panels, the warning and the broken-lamp lesson.
    std::vector<GameObject*> Panels() {
        std::set<GameObject*> panels;
        for (GameObject* g : world.engine.AllObjects())
            for (TutorialBase* t : g->GetComponents<TutorialBase>()) {
                for (const Ref<GameObject>& step : t->steps)
                    if (step) panels.insert(step.get());
                if (auto* combat = dynamic_cast<TutorialCombat*>(t); combat && combat->BeCareful)
                    panels.insert(combat->BeCareful.get());
                if (auto* lesson = dynamic_cast<TutorialLamp*>(t); lesson && lesson->PoUp)
                    panels.insert(lesson->PoUp.get());
            }
        return {panels.begin(), panels.end()};
    }

    World world;

private:
    Shape shape_;
    bool mounted_ = false;
};

class TutorialLayoutTest : public TutorialScenes, public ::testing::TestWithParam<Shape> {
protected:
    TutorialLayoutTest() : TutorialScenes(GetParam()) {}
};

class TutorialFramesTest : public TutorialScenes, public ::testing::Test {
protected:
    TutorialFramesTest() : TutorialScenes({"Phone9x16", 720, 1280}) {}
};

// The boxes (a panel's text and what sits on it) keep clear of everything pinned to the screen's top edge.
TEST_P(TutorialLayoutTest, PanelsSitBelowTheHudsTopRow) {
    for (const char* scene : {"Tutorial", "neighborhood"}) {
        SCOPED_TRACE(scene);
        Load(scene);
        GameUI* hud = world.engine.FindObjectOfType<GameUI>();
        ASSERT_TRUE(hud && hud->Content);
        GameObject* content = hud->Content.get();
        std::vector<std::pair<std::string, Rect>> topRow;
        for (int i = 0; i < content->transform().childCount(); ++i) {
            Transform* t = content->transform().GetChild(i);
            auto* rt = t->gameObject().GetComponent<RectTransform>();
            if (rt && rt->anchorMin.y == 1 && rt->anchorMax.y == 1)
                topRow.emplace_back(t->gameObject().name(), rt->GetWorldRect());
        }
        ASSERT_GE(topRow.size(), 5u) << "the top row was not found";
        const Vector2 screen = world.engine.Service<Screen>().size();
        const std::vector<GameObject*> panels = Panels();
        ASSERT_FALSE(panels.empty());
        int boxes = 0;
        for (GameObject* panel : panels)
            for (int i = 0; i < panel->transform().childCount(); ++i) {
                GameObject& box = panel->transform().GetChild(i)->gameObject();
                auto* rt = box.GetComponent<RectTransform>();
                if (!rt || !box.GetComponent<Image>() || Stretched(*rt) ||
                    box.GetComponent<TutorialHighlight>())
                    continue;
                ++boxes;
                const Rect r = rt->GetWorldRect();
                const std::string name = panel->name() + "/" + box.name();
                EXPECT_TRUE(r.xMin() >= 0 && r.yMin() >= 0 && r.xMax() <= screen.x && r.yMax() <= screen.y)
                    << name << " at " << Where(r) << " leaves the screen";
                for (const auto& [what, at] : topRow)
                    EXPECT_FALSE(Overlap(r, at))
                        << name << " at " << Where(r) << " covers " << what << " at " << Where(at);
            }
        EXPECT_GT(boxes, 0);
    }
}

// Whether a sprite's outline is round: nothing solid in any of its corner squares (15% of each side), where
// a rectangle's body or rim always reaches (a soft shadow or halo does not count).
bool Round(const std::string& sprite) {
    std::ifstream in(std::string(NB_TEST_ASSETS_DIR) + "/sprites/" + sprite + ".png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    std::string rgba, error;
    EXPECT_TRUE(fe::TextureLibrary::DecodePng(bytes, w, h, rgba, error)) << sprite << ": " << error;
    const int cw = w * 15 / 100, ch = h * 15 / 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool corner = (x < cw || x >= w - cw) && (y < ch || y >= h - ch);
            if (corner && static_cast<uint8_t>(rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3]) > 200)
                return false;
        }
    return w > 0;
}

// A frame has its control's outline: a round button gets a ring, a rectangular one a rounded rectangle.
TEST_F(TutorialFramesTest, AFrameHasTheOutlineOfItsControl) {
    int framed = 0, round = 0;
    for (const char* scene : {"Tutorial", "neighborhood", "MainMenu"}) {
        SCOPED_TRACE(scene);
        Load(scene);
        for (GameObject* g : world.engine.AllObjects())
            for (TutorialHighlight* h : g->GetComponents<TutorialHighlight>()) {
                Button* target = nullptr;
                GameObject* frame = nullptr;
                if (auto* b = dynamic_cast<TutorialButton*>(h)) {
                    target = b->TargetButton.get();
                    frame = b->ThisButton ? &b->ThisButton->gameObject() : nullptr;
                } else if (auto* r = dynamic_cast<TutorialRect*>(h)) {
                    target = r->TargetButton.get();
                    frame = r->rect ? &r->rect->gameObject() : nullptr;
                } else if (auto* rb = dynamic_cast<TutorialRectBroken*>(h)) {
                    target = rb->TargetButton.get();
                    frame = rb->rect ? &rb->rect->gameObject() : nullptr;
                }
                if (!target && !h->TargetName.empty())
                    for (GameObject* o : world.engine.AllObjects())
                        if (o->name() == h->TargetName && o->GetComponent<Button>())
                            target = o->GetComponent<Button>();
                Image* look = target ? target->GetComponent<Image>() : nullptr;
                Image* ring = frame ? frame->GetComponent<Image>() : nullptr;
                if (!look || !ring || look->sprite.empty()) continue;
                ++framed;
                const bool roundControl = Round(look->sprite);
                round += roundControl;
                EXPECT_EQ(Round(ring->sprite), roundControl)
                    << g->name() << " frames " << target->gameObject().name() << " (" << look->sprite
                    << ") with " << ring->sprite;
                // A sliced frame stretches its middle and keeps its corners: a ring drawn that way would be a
                // rounded square again.
                if (roundControl) {
                    EXPECT_NE(ring->imageType, ImageType::Sliced) << g->name();
                }
            }
    }
    EXPECT_GT(framed, round) << "no rectangular control was framed";
    EXPECT_GT(round, 0) << "no round control was framed";
}

INSTANTIATE_TEST_SUITE_P(Shapes, TutorialLayoutTest,
                         ::testing::Values(Shape{"Phone9x21", 1080, 2520}, Shape{"Phone9x16", 720, 1280},
                                           Shape{"Tablet3x4", 1536, 2048}, Shape{"Desktop16x9", 1600, 900},
                                           Shape{"Wide21x9", 2520, 1080}),
                         test::RowName());

}  // namespace
}  // namespace nb::test
