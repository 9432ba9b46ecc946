// What the window shows of world 1 level 1, read back from a real GL context: the beam against the dark,
// enemies in and out of it, the battery bar, labels in every language, the placeholder of a missing sprite.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frontend/ui/text.h"
#include "text/localization_manager.h"
#include "window_world.h"

namespace nb::test {
namespace {

// World points in front of and behind the player, at the height the lamp's beam lights.
Vector3 Ahead(Player& p, float d) {
    return p.transform().position() + p.transform().forward() * d + Vector3{0, -1, 0};
}

TEST(WindowPicture, TheBeamIsTheBrightThingInTheDark) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(10);
    auto pic = w.Capture();
    Player& p = *w.run->player();
    double lit = 0, dark = 0;
    for (float d : {2.5f, 3.5f, 4.5f}) {
        Vector2 in = w.PixelOf(Ahead(p, d)), out = w.PixelOf(Ahead(p, -d));
        lit += pic.Brightness(static_cast<int>(in.x), static_cast<int>(in.y), 6);
        dark += pic.Brightness(static_cast<int>(out.x), static_cast<int>(out.y), 6);
    }
    EXPECT_GT(lit, 30 * 3) << "the lit ground is too dark to see";
    EXPECT_GT(lit, 4 * (dark + 3)) << "lit " << lit << ", dark " << dark;

    // Switched off, the beam's ground goes as dark as the rest.
    w.run->lamp()->ItsOff = true;
    w.run->lamp()->ToggleLamp();
    w.Frames(2);
    auto off = w.Capture();
    double litOff = 0;
    for (float d : {2.5f, 3.5f, 4.5f}) {
        Vector2 in = w.PixelOf(Ahead(p, d));
        litOff += off.Brightness(static_cast<int>(in.x), static_cast<int>(in.y), 6);
    }
    EXPECT_LT(litOff, lit / 4);
}

TEST(WindowPicture, AnEnemyInTheBeamShowsAndOneInTheDarkDoesNot) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(5);
    Player& p = *w.run->player();
    Vector3 inBeam = Ahead(p, 4), behind = Ahead(p, -4);
    Vector2 a = w.PixelOf(inBeam + Vector3{0, 1.2f, 0}), b = w.PixelOf(behind + Vector3{0, 1.2f, 0});
    auto before = w.Capture();
    w.PlaceEnemy(inBeam);
    w.PlaceEnemy(behind);
    // Out of the ground and standing (the spawn scenario's rise), revealed or not by the beam.
    w.Frames(240);
    auto after = w.Capture();
    auto change = [&](Vector2 at) {
        return std::abs(after.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 8) -
                        before.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 8));
    };
    EXPECT_GT(change(a), 15) << "the enemy in the beam is not drawn";
    EXPECT_LT(change(b), 2) << "the enemy in the dark shows";
}

TEST(WindowPicture, TheBatteryBarIsAsWideAsTheCharge) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    GameUI& ui = *w.run->ui();
    Lamp& lamp = *w.run->lamp();
    RectTransform* rt = ui.Charge->GetComponent<RectTransform>();
    Screen& screen = w.engine().Service<Screen>();
    auto drawnWidth = [&](float share) {
        lamp.Capacity = lamp.MaxCapacity * share;
        w.Frame();  // the HUD's battery step sets the fill from the charge
        auto pic = w.Capture();
        Rect r = rt->GetWorldRect();
        float sx = static_cast<float>(pic.width) / static_cast<float>(screen.width());
        float sy = static_cast<float>(pic.height) / static_cast<float>(screen.height());
        int row = static_cast<int>((static_cast<float>(screen.height()) - r.center().y) * sy);
        int lit = 0;
        for (int x = static_cast<int>(r.xMin() * sx); x < static_cast<int>(r.xMax() * sx); ++x) {
            const uint8_t* px = pic.At(x, row);
            lit += px[0] > 150 && px[1] > 130 && px[2] < 120;  // the bar's yellow
        }
        return static_cast<double>(lit) / (r.width * sx);
    };
    double full = drawnWidth(1), half = drawnWidth(0.5f), quarter = drawnWidth(0.25f),
           empty = drawnWidth(-0.2f);
    EXPECT_GT(full, 0.95);
    EXPECT_NEAR(half, 0.5, 0.04);
    EXPECT_NEAR(quarter, 0.25, 0.04);
    EXPECT_LT(empty, 0.01) << "a charge below zero shows an empty bar";
}

TEST(WindowPicture, LabelsDrawGlyphsInEveryLanguage) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    auto* loc = w.engine().FindObjectOfType<LocalizationManager>();
    ASSERT_NE(loc, nullptr);
    GameObject* label = w.engine().Find("HUD/Content/Battery/BatteryLabel");
    ASSERT_NE(label, nullptr);
    Text* text = label->GetComponent<Text>();
    Screen& screen = w.engine().Service<Screen>();
    std::map<std::string, std::string> texts;
    for (const char* lang : {"en", "de", "fr", "ru"}) {
        loc->SetLanguage(lang);
        w.Frames(2);
        texts[lang] = text->text;
        auto pic = w.Capture();
        Rect r = label->GetComponent<RectTransform>()->GetWorldRect();
        float s = static_cast<float>(pic.height) / static_cast<float>(screen.height());
        int ink = 0, cells = 0;
        for (int y = static_cast<int>((screen.height() - r.yMax()) * s);
             y < static_cast<int>((screen.height() - r.yMin()) * s); ++y)
            for (int x = static_cast<int>(r.xMin() * s); x < static_cast<int>(r.xMax() * s); ++x, ++cells)
                ink += pic.At(x, y)[0] > 120;
        EXPECT_GT(ink, 60) << lang << ": '" << text->text << "' drew no glyphs";
        EXPECT_LT(ink, cells / 2) << lang << ": not glyphs but a block";
    }
    EXPECT_NE(texts["en"], texts["ru"]);
    // Cyrillic comes from the font itself, not the stand-in for a missing glyph.
    fe::TextRenderer* tr = w.window->renderer().text();
    ASSERT_NE(tr, nullptr);
    auto question = tr->Layout("?", 30, 1000, 100, TextAnchor::UpperLeft);
    auto cyrillic = tr->Layout(texts["ru"], 30, 1000, 100, TextAnchor::UpperLeft);
    ASSERT_FALSE(cyrillic.empty());
    ASSERT_EQ(question.size(), 1u);
    for (const auto& g : cyrillic)
        EXPECT_FALSE(g.uv == question[0].uv) << "'" << texts["ru"] << "' drew a '?'";
}

TEST(WindowPicture, AMissingSpriteDrawsThePlaceholderAndWarnsOnce) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Engine& e = w.engine();
    GameObject* canvas = e.CreateObject("TestCanvas");
    canvas->AddComponent<Canvas>()->sortingOrder = 100;
    canvas->AddComponent<RectTransform>();
    GameObject* g = e.CreateObject("Missing", &canvas->transform());
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    rt->sizeDelta = {200, 200};
    g->AddComponent<Image>()->sprite = "no_such_sprite_anywhere";
    w.Frames(3);
    auto pic = w.Capture();
    int magenta = 0, n = 0;
    for (int y = pic.height / 2 - 60; y < pic.height / 2 + 60; ++y)
        for (int x = pic.width / 2 - 60; x < pic.width / 2 + 60; ++x, ++n) {
            const uint8_t* p = pic.At(x, y);
            magenta += p[0] > 200 && p[1] < 60 && p[2] > 200;
        }
    EXPECT_GT(magenta, n / 4);
    EXPECT_LT(magenta, 3 * n / 4) << "a checker, not a plain square";
    EXPECT_EQ(e.log().Count(LogLevel::Warning, "no_such_sprite_anywhere"), 1u);
}

}  // namespace
}  // namespace nb::test
