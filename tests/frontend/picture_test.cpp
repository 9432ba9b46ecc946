// What the window shows of world 1 level 1, read back from a real GL context: the beam against the dark,
// enemies in and out of it, the battery bar, labels in every language, the placeholder of a missing sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "frontend/ui/text.h"
#include "platform/animation.h"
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

    // Switched off, the beam's ground goes as dark as the ground behind the player: no ghost of the beam
    // shows through the darkness.
    w.run->lamp()->ItsOff = true;
    w.run->lamp()->ToggleLamp();
    w.Frames(2);
    auto off = w.Capture();
    double litOff = 0, darkOff = 0;
    for (float d : {2.5f, 3.5f, 4.5f}) {
        Vector2 in = w.PixelOf(Ahead(p, d)), out = w.PixelOf(Ahead(p, -d));
        litOff += off.Brightness(static_cast<int>(in.x), static_cast<int>(in.y), 6);
        darkOff += off.Brightness(static_cast<int>(out.x), static_cast<int>(out.y), 6);
    }
    EXPECT_LT(litOff, lit / 4);
    EXPECT_LT(litOff, darkOff + 3 * 1.5) << "the dark lamp's beam still shows: " << litOff << " vs " << darkOff;
}

TEST(WindowPicture, ThePlayerCanBeSeenWhereTheyStandLampLitOrDark) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(10);
    Player& p = *w.run->player();
    // The body seen from above, a little off the beam's apex (where the lamp's own light starts), against the
    // ground far behind.
    Vector3 at = p.transform().position() - p.transform().forward() * 0.15f;
    Vector3 far = Ahead(p, -5);
    for (bool off : {false, true}) {
        w.run->lamp()->ItsOff = off;
        w.run->lamp()->ToggleLamp();
        w.Frames(2);
        auto pic = w.Capture();
        Vector2 body = w.PixelOf(at), ground = w.PixelOf(far);
        double seen = pic.Brightness(static_cast<int>(body.x), static_cast<int>(body.y), 4);
        double dark = pic.Brightness(static_cast<int>(ground.x), static_cast<int>(ground.y), 4);
        EXPECT_GT(seen, dark + 12) << (off ? "lamp off" : "lamp lit") << ": the player is lost in the dark ("
                                   << seen << " vs " << dark << ")";
    }
}

// The framebuffer rows between the HUD's top row and its buttons, where the level plays: [top, bottom).
std::pair<int, int> PlayfieldRows(WindowWorld& w, const WindowWorld::Picture& pic) {
    Screen& screen = w.engine().Service<Screen>();
    float sy = static_cast<float>(pic.height) / static_cast<float>(screen.height());
    float topRow = static_cast<float>(screen.height()), buttons = 0;
    for (const char* path : {"HUD/Content/Battery", "HUD/Content/LevelInfo", "HUD/Content/PointsBox"})
        if (GameObject* g = w.engine().Find(path))
            topRow = std::min(topRow, g->GetComponent<RectTransform>()->GetWorldRect().yMin());
    for (const char* path : {"HUD/Content/RotateLeft", "HUD/Content/RotateRight", "HUD/Content/LampButton"})
        if (GameObject* g = w.engine().Find(path))
            buttons = std::max(buttons, g->GetComponent<RectTransform>()->GetWorldRect().yMax());
    return {static_cast<int>((static_cast<float>(screen.height()) - topRow) * sy),
            static_cast<int>((static_cast<float>(screen.height()) - buttons) * sy)};
}

double Luma(const uint8_t* p) {
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// With the lamp off the moon and the night's ambient show the ground and props around the player, fading
// towards the edge of the screen; the beam stays the bright thing, and what the lamp has not revealed stays
// unseen.
TEST(WindowPicture, TheNightIsReadableWithTheLampOffAndTheBeamStillOutshinesIt) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(10);
    Player& p = *w.run->player();
    Lamp& lamp = *w.run->lamp();
    auto lit = w.Capture();
    lamp.ItsOff = true;
    lamp.ToggleLamp();
    w.Frames(2);
    auto off = w.Capture();

    auto [top, bottom] = PlayfieldRows(w, off);
    ASSERT_LT(top, bottom);
    long seen = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < off.width; ++x, ++all) seen += Luma(off.At(x, y)) >= 18;
    double share = static_cast<double>(seen) / static_cast<double>(all);
    EXPECT_GE(share, 0.30) << "with the lamp off the night is black: " << share * 100 << "% of the playfield shows";
    std::printf("lamp off: %.1f%% of the playfield at luma >= 18\n", share * 100);

    // The beam's wedge, lit and dark.
    double inLit = 0, inOff = 0;
    const float halfWidth = std::tan(25 * kDeg2Rad);
    for (float d : {2.0f, 3.0f, 4.0f, 5.0f})
        for (float across : {-0.5f, 0.0f, 0.5f}) {
            Vector2 at = w.PixelOf(Ahead(p, d) + p.transform().right() * (across * halfWidth * d));
            inLit += lit.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 4);
            inOff += off.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 4);
        }
    EXPECT_GE(inLit, 2.5 * inOff) << "the beam's area lit " << inLit / 12 << ", dark " << inOff / 12;
    std::printf("the beam's area: lit %.1f, dark %.1f (%.1fx)\n", inLit / 12, inOff / 12, inLit / inOff);

    // Near the player the ground shows; far out, at the playfield's edge, it has sunk into the dark.
    Vector3 farAt = Ahead(p, 9) + p.transform().right() * 6;
    Vector2 near = w.PixelOf(Ahead(p, -3)), far = w.PixelOf(farAt);
    ASSERT_TRUE(far.y > top && far.y < bottom && far.x > 0 && far.x < off.width) << "the far ground is off screen";
    double nearSeen = off.Brightness(static_cast<int>(near.x), static_cast<int>(near.y), 6),
           farSeen = off.Brightness(static_cast<int>(far.x), static_cast<int>(far.y), 6);
    EXPECT_LT(farSeen, nearSeen / 2) << "no fall-off: near " << nearSeen << ", far " << farSeen;
    std::printf("ground with the lamp off: near %.1f, far %.1f\n", nearSeen, farSeen);

    // The moonlight reveals no enemy: where the beam would be and beside the player.
    Vector3 ahead = Ahead(p, 3), beside = Ahead(p, 0) + p.transform().right() * 2.5f;
    Vector2 a = w.PixelOf(ahead + Vector3{0, 1.2f, 0}), b = w.PixelOf(beside + Vector3{0, 1.2f, 0});
    w.PlaceEnemy(ahead);
    w.PlaceEnemy(beside);
    w.Frames(240);
    auto after = w.Capture();
    for (auto [name, at] : {std::pair{"ahead", a}, std::pair{"beside", b}}) {
        double before = off.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 8),
               now = after.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 8);
        EXPECT_LT(std::abs(now - before), 2) << "the unrevealed enemy " << name << " shows in the moonlight";
    }
}

// On every aspect from tall portrait to wide landscape the beam's whole reach, whichever way the player faces,
// lies in the playfield, and the lit beam shows out to its far end.
struct Aspect {
    const char* name;
    int width, height;
};

void PrintTo(const Aspect& a, std::ostream* os) {
    *os << a.name << " " << a.width << "x" << a.height;
}

class FramingTest : public ::testing::TestWithParam<Aspect> {};

TEST_P(FramingTest, TheBeamsReachStaysInThePlayfield) {
    const Aspect a = GetParam();
    WindowWorld w(a.width, a.height);
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(30);
    Player& p = *w.run->player();
    auto pic = w.Capture();
    auto [top, bottom] = PlayfieldRows(w, pic);
    const float reach = 7.5f;  // the lamp's range
    Vector3 centre = Ahead(p, 0);
    auto inPlayfield = [&](Vector2 px) { return px.x >= 0 && px.x < pic.width && px.y >= top && px.y < bottom; };
    EXPECT_TRUE(inPlayfield(w.PixelOf(p.transform().position()))) << a.name << ": the player is under the HUD";
    for (int deg = 0; deg < 360; deg += 30) {
        float r = static_cast<float>(deg) * kDeg2Rad;
        Vector2 px = w.PixelOf(centre + Vector3{std::sin(r), 0, std::cos(r)} * reach);
        EXPECT_TRUE(inPlayfield(px)) << a.name << ": the beam's reach at " << deg << " degrees shows at (" << px.x
                                     << ", " << px.y << "), the playfield is rows " << top << "-" << bottom;
    }
    // The beam's far end is lit on screen, not cut off.
    Vector2 end = w.PixelOf(Ahead(p, reach - 1.5f));
    ASSERT_TRUE(inPlayfield(end)) << a.name;
    EXPECT_GT(pic.Brightness(static_cast<int>(end.x), static_cast<int>(end.y), 3), 40) << a.name;
}

INSTANTIATE_TEST_SUITE_P(Aspects, FramingTest,
                         ::testing::Values(Aspect{"Portrait9x21", 360, 840}, Aspect{"Portrait9x16", 720, 1280},
                                           Aspect{"Landscape16x9", 1280, 720}, Aspect{"Landscape16x9Large", 1600, 900},
                                           Aspect{"Landscape21x9", 1680, 720}),
                         [](const ::testing::TestParamInfo<Aspect>& param) { return param.param.name; });

TEST(WindowPicture, AnEnemyInTheBeamShowsAndOneInTheDarkDoesNot) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(5);
    Player& p = *w.run->player();
    // Unseen: far behind, and close behind the player, where the light the player is seen by reaches.
    Vector3 inBeam = Ahead(p, 4), behind = Ahead(p, -4), close = Ahead(p, -2) + p.transform().right() * 0.5f;
    Vector2 a = w.PixelOf(inBeam + Vector3{0, 1.2f, 0}), b = w.PixelOf(behind + Vector3{0, 1.2f, 0}),
            c = w.PixelOf(close + Vector3{0, 1.2f, 0});
    auto before = w.Capture();
    w.PlaceEnemy(inBeam);
    w.PlaceEnemy(behind);
    w.PlaceEnemy(close);
    // Out of the ground and standing (the spawn scenario's rise), revealed or not by the beam.
    w.Frames(240);
    auto after = w.Capture();
    auto change = [&](Vector2 at) {
        return std::abs(after.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 8) -
                        before.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 8));
    };
    EXPECT_GT(change(a), 15) << "the enemy in the beam is not drawn";
    EXPECT_LT(change(b), 2) << "the enemy in the dark shows";
    EXPECT_LT(change(c), 2) << "the enemy in the dark beside the player shows";
}

// The street has more lamps than a frame shades with: the lamp in view by the player lights its pool of the
// pavement, whatever the scene lists first, and the lamps far down the street (out of view) take no share.
TEST(WindowPicture, TheLampInViewLightsItsPoolAmongManyLamps) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(10);
    GameObject* lamp = w.engine().Find("Environment/Place/LampNear0");
    ASSERT_NE(lamp, nullptr);
    // The pavement under the lamp's head, at ground level.
    Vector3 head = lamp->transform().position();
    Vector2 pool = w.PixelOf({head.x, w.run->player()->transform().position().y - 1, head.z});
    auto look = [&](const WindowWorld::Picture& pic) {
        return pic.Brightness(static_cast<int>(pool.x), static_cast<int>(pool.y), 8);
    };
    double lit = look(w.Capture());
    lamp->SetActive(false);
    w.Frames(2);
    double dark = look(w.Capture());
    EXPECT_GT(lit, dark + 4) << "the lamp by the player lights nothing (" << lit << " lit, " << dark << " out)";
    std::printf("under the lamp: %.1f lit, %.1f with it out\n", lit, dark);
}

// A zombie climbing out of the ground breaks it where it stands: the thrown earth and dust show in the
// moonlight while its body, not yet revealed, stays unseen; once it is up the ground settles back.
TEST(WindowPicture, ARisingZombieBreaksTheGroundBeforeTheBeamFindsIt) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(60);
    Player& p = *w.run->player();
    Vector3 side = p.transform().right();
    Vector3 at = Ahead(p, -2.5f) + side * 1.5f, mirrorAt = Ahead(p, -2.5f) - side * 1.5f;
    Vector2 spot = w.PixelOf(at + Vector3{0, 0.4f, 0}), mirror = w.PixelOf(mirrorAt + Vector3{0, 0.4f, 0});
    auto look = [](const WindowWorld::Picture& pic, Vector2 v) {
        return pic.Brightness(static_cast<int>(v.x), static_cast<int>(v.y), 10);
    };
    auto before = w.Capture();
    const double ground = look(before, spot) - look(before, mirror);
    Enemie* e = w.PlaceEnemy(at);
    w.Frames(2);
    Animator* body = e->animator.get();
    ASSERT_NE(body, nullptr);
    body->Play("Wake_forward", 0, 0.15f);
    w.Frames(3);
    auto rising = w.Capture();
    EXPECT_FALSE(e->IsShown()) << "the body is revealed by its own rise";
    const double broken = look(rising, spot) - look(rising, mirror);
    EXPECT_GT(std::abs(broken - ground), 6) << "no broken ground shows where it rises (" << look(rising, spot)
                                            << " vs " << look(rising, mirror) << ")";
    std::printf("rising: %.1f where it breaks the ground, %.1f beside (%.1f before)\n", look(rising, spot),
                look(rising, mirror), look(before, spot));
    body->Play("Idle_a");
    w.Frames(3);
    auto up = w.Capture();
    EXPECT_LT(std::abs(look(up, spot) - look(before, spot)), 2) << "the broken ground stays after the rise";
}

// The second-chance and kill-all flashes are bright shapes around the player: while one shines it reads as a
// flash, not as a grey ghost under the night's darkness, and it still shows no enemy the lamp has not revealed.
TEST(WindowPicture, AFlashShinesThroughTheDarkAndRevealsNoHiddenEnemy) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    // Plain bright discs in place of the art, so the figure is the darkness over them, whatever the art is.
    for (const char* fx : {"fx_second_chance", "fx_kill_all_flash"})
        w.window->renderer().meshes().Add(fx, FlatQuad(3, 1));
    w.Frames(60);  // the darkness has faded in
    Player& p = *w.run->player();
    Vector3 root = p.transform().position();
    Vector3 back = p.transform().forward() * -1, side = p.transform().right();
    // Beside the player, away from the beam, inside the flash's reach; a hidden enemy further out on one side,
    // the same ground on the other side to compare it with.
    Vector2 spot = w.PixelOf(root + back * 0.8f);
    Vector3 hiddenAt = Ahead(p, -3) + side * 1.2f, mirrorAt = Ahead(p, -3) - side * 1.2f;
    w.PlaceEnemy(hiddenAt);
    w.Frames(240);
    Vector2 hidden = w.PixelOf(hiddenAt + Vector3{0, 0.6f, 0}), mirror = w.PixelOf(mirrorAt + Vector3{0, 0.6f, 0});
    auto at = [](const WindowWorld::Picture& pic, Vector2 v) {
        return pic.Brightness(static_cast<int>(v.x), static_cast<int>(v.y), 6);
    };
    double restSpot = at(w.Capture(), spot);
    struct Case {
        const char* name;
        Ref<Animator> Player::*flash;
    };
    for (const Case& c : {Case{"second chance", &Player::SecondChanceLight}, Case{"kill all", &Player::KilAllLight}}) {
        Animator* flash = (p.*c.flash).get();
        ASSERT_NE(flash, nullptr) << c.name;
        flash->Rebind();
        flash->SetTrigger("Start");
        w.Frames(6);  // early in the flash, while it is near its brightest
        auto pic = w.Capture();
        EXPECT_GT(at(pic, spot), 140) << c.name << ": the flash reads dimly (" << at(pic, spot) << ", at rest "
                                      << restSpot << ")";
        EXPECT_LT(std::abs(at(pic, hidden) - at(pic, mirror)), 3)
            << c.name << ": the enemy in the dark shows in the flash (" << at(pic, hidden) << " vs "
            << at(pic, mirror) << ")";
        w.Frames(90);  // over: the night is as dark as before
        EXPECT_LT(at(w.Capture(), spot), restSpot + 3) << c.name;
    }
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

// An Image whose sprite names a camera's render texture shows what that camera sees (the menu's level preview),
// whether the image or the camera came first.
TEST(WindowPicture, AnImageShowsTheRenderTextureItNames) {
    for (bool cameraFirst : {true, false}) {
        WindowWorld w;
        ASSERT_TRUE(w.started) << w.startError;
        Engine& e = w.engine();
        auto addCamera = [&] {
            GameObject* g = e.CreateObject("PreviewCamera");
            g->transform().SetPosition({0, 50, 0});
            auto* cam = g->AddComponent<Camera>();
            cam->targetTexture = "TestPreview";
            cam->clearColor = Color(0.9f, 0.1f, 0.1f, 1);  // nothing in its view: the clear colour is the picture
        };
        auto addImage = [&] {
            GameObject* canvas = e.CreateObject("PreviewCanvas");
            canvas->AddComponent<Canvas>()->sortingOrder = 100;
            canvas->AddComponent<RectTransform>();
            GameObject* g = e.CreateObject("Preview", &canvas->transform());
            auto* rt = g->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->sizeDelta = {300, 300};
            g->AddComponent<Image>()->sprite = "TestPreview";
        };
        if (cameraFirst) addCamera();
        addImage();
        w.Frames(2);
        if (!cameraFirst) addCamera();
        w.Frames(3);
        auto pic = w.Capture();
        int red = 0, n = 0;
        for (int y = pic.height / 2 - 100; y < pic.height / 2 + 100; y += 4)
            for (int x = pic.width / 2 - 100; x < pic.width / 2 + 100; x += 4, ++n) {
                const uint8_t* p = pic.At(x, y);
                red += p[0] > 180 && p[1] < 70 && p[2] < 70;
            }
        EXPECT_GT(red, n * 9 / 10) << (cameraFirst ? "camera first" : "image first");
        // Outside the image the level shows, not the preview.
        const uint8_t* corner = pic.At(pic.width / 2 - 200, pic.height / 2 - 200);
        EXPECT_FALSE(corner[0] > 180 && corner[1] < 70) << "the preview spilled past its image";
        // With its camera there first (the world scene loads before the menu), the name is never taken for a
        // missing sprite file. Shown before any camera draws into it, it is one until the camera comes.
        if (cameraFirst) {
            EXPECT_EQ(e.log().Count(LogLevel::Warning, "TestPreview"), 0u);
        }
    }
}

// A camera's picture grown over the whole screen (the menu's zoom into a level, at its end) is that camera's
// own full-screen view: with the preview camera standing where the level camera stands, the picture and the
// level's own frame match pixel for pixel, not a stretched, half-size copy of it.
TEST(WindowPicture, APictureGrownOverTheScreenIsTheCamerasOwnView) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{720, 1280}, Size{1600, 900}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        WindowWorld w(size.width, size.height);
        ASSERT_TRUE(w.started) << w.startError;
        Engine& e = w.engine();
        // The scene alone: the interface and the night's darkness are not what is compared.
        for (Canvas* c : e.FindObjectsOfType<Canvas>())
            if (c->isScreenSpace()) c->gameObject().SetActive(false);
        Camera* main = Camera::Main(e);
        ASSERT_NE(main, nullptr);

        GameObject* g = e.CreateObject("PreviewCamera");
        auto* preview = g->AddComponent<Camera>();
        preview->targetTexture = "TestPreview";
        preview->clearColor = main->clearColor;
        preview->cullingMask = main->cullingMask;
        preview->depth = main->depth - 1;
        auto pose = [&] {
            g->transform().SetPosition(main->transform().position());
            g->transform().SetRotation(main->transform().rotation());
            preview->fieldOfView = main->fieldOfView;
        };
        GameObject* canvas = e.CreateObject("PreviewCanvas");
        canvas->AddComponent<Canvas>()->sortingOrder = 100;
        canvas->AddComponent<RectTransform>();
        GameObject* image = e.CreateObject("Preview", &canvas->transform());
        auto* rt = image->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        // A square picture grown well past the screen, as the menu's is when its zoom ends.
        const Screen& screen = e.Service<Screen>();
        const float side = 2.5f * static_cast<float>(std::max(screen.width(), screen.height()));
        rt->sizeDelta = {side, side};
        image->AddComponent<Image>()->sprite = "TestPreview";
        pose();
        w.Frames(3);
        pose();
        const auto zoomed = w.Capture();
        // The same moment without the picture: the level's own frame.
        canvas->SetActive(false);
        const auto level = w.Capture();
        ASSERT_EQ(zoomed.width, level.width);
        ASSERT_EQ(zoomed.height, level.height);
        double sum = 0;
        std::size_t off = 0, n = 0;
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x, ++n) {
                const uint8_t* a = level.At(x, y);
                const uint8_t* b = zoomed.At(x, y);
                int worst = 0;
                for (int k = 0; k < 3; ++k) {
                    const int d = std::abs(a[k] - b[k]);
                    sum += d;
                    worst = std::max(worst, d);
                }
                off += worst > 24;
            }
        const double mean = sum / (3.0 * static_cast<double>(n));
        const double offShare = static_cast<double>(off) / static_cast<double>(n);
        std::printf(
            "picture against the level's own frame at %dx%d: mean difference %.3f, %.4f of pixels off\n",
            size.width, size.height, mean, offShare);
        EXPECT_LT(mean, 1.0);
        EXPECT_LT(offShare, 0.002);
    }
}

}  // namespace
}  // namespace nb::test
