// The level HUD as drawn: in every language and both orientations the top row's battery, level (or survival)
// name and number, points and counters keep apart and every text stays on the screen; on every screen shape
// the power-up buttons stand off the ground the beam lights, so no zombie the player can see walks under
// them.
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
    // Pixels per layout unit, from the heights alone: a drawable 2560 high over a screen 1280 high
    // gives 2. Layout below works in pixels, so the box is multiplied by this and each quad
    // divided by it.
    float s = static_cast<float>(ph) / static_cast<float>(screen.height());
    int px = static_cast<int>(std::lround(static_cast<float>(t->fontSize) * s));
    // The bounds start inside out, so the first glyph replaces all four. If the layout yields no
    // glyph, x1 stays below x0 and the return gives the empty rect.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& g : tr->Layout(t->text, px, r.width * s, r.height * s, t->alignment)) {
        x0 = std::min(x0, r.x + g.quad.x / s), y0 = std::min(y0, r.y + g.quad.y / s);
        x1 = std::max(x1, r.x + g.quad.xMax() / s), y1 = std::max(y1, r.y + g.quad.yMax() / s);
    }
    return x1 < x0 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
}

// Edges that only touch do not count: spans 0 to 10 and 10 to 20 fail the strict 10 < 10. The
// width test is needed because an empty rect lying inside another would otherwise pass the
// comparisons.
bool Overlap(const Rect& a, const Rect& b) {
    return a.width > 0 && b.width > 0 && a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
           b.yMin() < a.yMax();
}

// Fractions are cut off, so an overlap of less than one unit can read as mere touching in the
// failure message.
std::string Where(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) + ")";
}

// The label becomes the end of the test's name, so it must be unique and hold only letters, digits
// or underscores, as GoogleTest requires.
struct Size {
    const char* label;
    int width, height;
};

class HudLayoutTest : public ::testing::TestWithParam<Size> {};

// One world serves a whole orientation: four languages times two names makes eight layouts, each
// measured afresh.
TEST_P(HudLayoutTest, TheTopRowKeepsApartInEveryLanguage) {
    WindowWorld w(GetParam().width, GetParam().height);
    ASSERT_TRUE(w.started) << w.startError;
    auto* loc = w.engine().FindObjectOfType<LocalizationManager>();
    ASSERT_NE(loc, nullptr);
    Screen& screen = w.engine().Service<Screen>();
    // In layout units, like the rects from InkOf, so the two compare directly whatever the
    // drawable's pixel size.
    const Rect onScreen{0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    GameObject* levelName = w.run->ui()->LevelName.get();
    GameObject* survivalName = w.run->ui()->SurvivalName.get();
    ASSERT_TRUE(levelName && survivalName);
    struct Part {
        const char* path;
        bool text;  // its glyphs, else its whole rect (a bar or a button)
    };
    // LevelName and SurvivalName are keys for the pointers taken above, not paths for Find; the
    // loop compares them by exact spelling.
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
            // The new language and the switched name need frames to run before the rects are
            // measured.
            w.Frames(2);
            std::vector<std::pair<std::string, Rect>> drawn;
            for (const Part& p : parts) {
                std::string path = p.path;
                GameObject* g = path == "LevelName"      ? levelName
                                : path == "SurvivalName" ? survivalName
                                                         : w.engine().Find(p.path);
                ASSERT_NE(g, nullptr) << p.path;
                // A part that cannot be found fails the test, but one that is hidden or draws
                // nothing is left out of both checks.
                if (!g->activeInHierarchy()) continue;
                Rect r = p.text ? InkOf(w, *g) : g->GetComponent<RectTransform>()->GetWorldRect();
                if (r.width <= 0) continue;
                // Without a slash rfind gives npos, and adding 1 wraps to 0, so "LevelName" stays
                // whole while "HUD/Content/PauseButton" becomes "PauseButton".
                std::string name = std::string(p.path).substr(std::string(p.path).rfind('/') + 1);
                if (p.text) name += " '" + g->GetComponent<Text>()->text + "'";
                // Touching the screen's edge is allowed. EXPECT rather than ASSERT lets the
                // remaining parts and languages still be reported.
                EXPECT_TRUE(r.xMin() >= onScreen.xMin() && r.xMax() <= onScreen.xMax() &&
                            r.yMin() >= onScreen.yMin() && r.yMax() <= onScreen.yMax())
                    << lang << ": " << name << " leaves the screen";
                drawn.emplace_back(name, r);
            }
            // Starting j after i compares each pair once and no part with itself: eight drawn
            // parts give 28 pairs.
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

// As far as the beam reaches (the far end of its mask): beyond it a zombie is not seen, so nothing is hidden.
constexpr float kBeamReach = 7;

class PowerUpColumnTest : public ::testing::TestWithParam<Size> {};

TEST_P(PowerUpColumnTest, NoZombieTheBeamCanLightWalksUnderAPowerUp) {
    WindowWorld w(GetParam().width, GetParam().height);
    ASSERT_TRUE(w.started) << w.startError;
    Player& p = *w.run->player();
    // A walker, to learn where its health bar stands over its feet.
    Enemie* walker = w.PlaceEnemy(p.transform().position() + Vector3{0, -1, 3});
    w.Frames(2);
    ASSERT_TRUE(walker && walker->HealthBar);
    const Vector3 feet0 = walker->transform().position();
    const float bar = walker->HealthBar->transform().position().y - feet0.y;
    ASSERT_GT(bar, 1.0f);
    std::vector<std::pair<std::string, Rect>> buttons;  // in framebuffer pixels, y from the top
    GameObject* column = w.engine().Find("HUD/PowerUps");
    ASSERT_NE(column, nullptr);
    for (int i = 0; i < column->transform().childCount(); ++i)
        column->transform().GetChild(i)->gameObject().SetActive(true);
    w.Frames(2);
    Screen& screen = w.engine().Service<Screen>();
    int pw = 0, ph = 0;
    w.window->window().DrawableSize(pw, ph);
    const float sx = static_cast<float>(pw) / static_cast<float>(screen.width()),
                sy = static_cast<float>(ph) / static_cast<float>(screen.height());
    for (int i = 0; i < column->transform().childCount(); ++i) {
        GameObject& b = column->transform().GetChild(i)->gameObject();
        Rect r = b.GetComponent<RectTransform>()->GetWorldRect();
        buttons.emplace_back(b.name(), Rect{r.x * sx, (static_cast<float>(screen.height()) - r.yMax()) * sy,
                                            r.width * sx, r.height * sy});
    }
    ASSERT_EQ(buttons.size(), 4u);
    auto under = [&](Vector3 at) -> std::string {
        const Vector2 px = w.PixelOf(at);
        for (const auto& [name, r] : buttons)
            if (px.x >= r.xMin() && px.x <= r.xMax() && px.y >= r.yMin() && px.y <= r.yMax()) return name;
        return {};
    };
    int hidden = 0;
    for (int degrees = 0; degrees < 360; degrees += 5)
        for (float d = 0.5f; d <= kBeamReach; d += 0.25f) {
            const float a = static_cast<float>(degrees) * kDeg2Rad;
            const Vector3 feet{p.transform().position().x + std::cos(a) * d, feet0.y,
                               p.transform().position().z + std::sin(a) * d};
            for (const auto& [what, at] :
                 {std::pair{"feet", feet}, std::pair{"health bar", feet + Vector3{0, bar, 0}}})
                if (std::string name = under(at); !name.empty() && ++hidden <= 5)
                    ADD_FAILURE() << "a zombie " << d << " units away at " << degrees << " degrees has its "
                                  << what << " under " << name;
        }
    EXPECT_EQ(hidden, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PowerUpColumnTest,
                         ::testing::Values(Size{"Phone9x16", 720, 1280}, Size{"Phone9x21", 1080, 2520},
                                           Size{"Desktop16x9", 1600, 900}, Size{"Wide21x9", 2520, 1080}),
                         test::RowName());

}  // namespace
}  // namespace nb::test
