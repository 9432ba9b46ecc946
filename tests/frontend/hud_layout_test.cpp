// The level HUD's top row as drawn, in every language and both orientations: the battery, the level (or
// survival) name and number, the points and the counters keep apart, and every text stays on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui/text.h"
#include "support/rows.h"
#include "text/localization_manager.h"
#include "window_world.h"

namespace nb::test {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Where a label's glyphs land, in layout units (the box the text renderer places them in, as the HUD draws
// it); an empty rect when it draws nothing.
Rect InkOf(WindowWorld& w, GameObject& label) {
    Text* t = label.GetComponent<Text>();
    Rect r = label.GetComponent<RectTransform>()->GetWorldRect();
    fe::TextRenderer* tr = w.window->renderer().text();
    if (!t || !tr || t->text.empty()) return {};
    Screen& screen = w.engine().Service<Screen>();
    int pw = 0, ph = 0;
    w.window->window().DrawableSize(pw, ph);
    float s = static_cast<float>(ph) / static_cast<float>(screen.height());
    int px = static_cast<int>(std::lround(static_cast<float>(t->fontSize) * s));
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& g : tr->Layout(t->text, px, r.width * s, r.height * s, t->alignment)) {
        x0 = std::min(x0, r.x + g.quad.x / s), y0 = std::min(y0, r.y + g.quad.y / s);
        x1 = std::max(x1, r.x + g.quad.xMax() / s), y1 = std::max(y1, r.y + g.quad.yMax() / s);
    }
    return x1 < x0 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.width > 0 && b.width > 0 && a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
           b.yMin() < a.yMax();
}

std::string Where(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) + ")";
}

struct Size {
    const char* label;
    int width, height;
};

class HudLayoutTest : public ::testing::TestWithParam<Size> {};

TEST_P(HudLayoutTest, TheTopRowKeepsApartInEveryLanguage) {
    WindowWorld w(GetParam().width, GetParam().height);
    ASSERT_TRUE(w.started) << w.startError;
    auto* loc = w.engine().FindObjectOfType<LocalizationManager>();
    ASSERT_NE(loc, nullptr);
    Screen& screen = w.engine().Service<Screen>();
    const Rect onScreen{0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    GameObject* levelName = w.run->ui()->LevelName.get();
    GameObject* survivalName = w.run->ui()->SurvivalName.get();
    ASSERT_TRUE(levelName && survivalName);
    struct Part {
        const char* path;
        bool text;  // its glyphs, else its whole rect (a bar or a button)
    };
    const std::vector<Part> parts = {{"HUD/Content/Battery/BatteryFrame", false},
                                     {"HUD/Content/Battery/BatteryLabel", true},
                                     {"LevelName", true},
                                     {"SurvivalName", true},
                                     {"HUD/Content/LevelInfo/LevelNumber", true},
                                     {"HUD/Content/PointsBox/PointsLabel", true},
                                     {"HUD/Content/PointsBox/Points", true},
                                     {"HUD/Content/PauseButton", false},
                                     {"HUD/Content/KilledEnemiesObj/KilledEnemies", true}};
    for (const char* lang : {"en", "de", "fr", "ru"}) {
        loc->SetLanguage(lang);
        // The story level's name, then the survival level's in its place (the HUD shows one of them).
        for (bool survival : {false, true}) {
            levelName->SetActive(!survival);
            survivalName->SetActive(survival);
            w.Frames(2);
            std::vector<std::pair<std::string, Rect>> drawn;
            for (const Part& p : parts) {
                std::string path = p.path;
                GameObject* g = path == "LevelName"      ? levelName
                                : path == "SurvivalName" ? survivalName
                                                         : w.engine().Find(p.path);
                ASSERT_NE(g, nullptr) << p.path;
                if (!g->activeInHierarchy()) continue;
                Rect r = p.text ? InkOf(w, *g) : g->GetComponent<RectTransform>()->GetWorldRect();
                if (r.width <= 0) continue;
                std::string name = std::string(p.path).substr(std::string(p.path).rfind('/') + 1);
                if (p.text) name += " '" + g->GetComponent<Text>()->text + "'";
                EXPECT_TRUE(r.xMin() >= onScreen.xMin() && r.xMax() <= onScreen.xMax() &&
                            r.yMin() >= onScreen.yMin() && r.yMax() <= onScreen.yMax())
                    << lang << ": " << name << " leaves the screen";
                drawn.emplace_back(name, r);
            }
            for (std::size_t i = 0; i < drawn.size(); ++i)
                for (std::size_t j = i + 1; j < drawn.size(); ++j)
                    EXPECT_FALSE(Overlap(drawn[i].second, drawn[j].second))
                        << lang << ": " << drawn[i].first << " at " << Where(drawn[i].second) << " overlaps "
                        << drawn[j].first << " at " << Where(drawn[j].second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, HudLayoutTest,
                         ::testing::Values(Size{"Portrait", 720, 1280}, Size{"Landscape", 1600, 900}),
                         test::RowName());

}  // namespace
}  // namespace nb::test
