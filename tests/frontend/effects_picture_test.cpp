// Pictures of what a kill and the power-ups show, read back from the window: embers on a burning zombie
// that grow as it burns, a frozen zombie's frost, the backlight lighting the area round the player, and the
// kill-all flash under the HUD.
#include <gtest/gtest.h>

#include <functional>

#include "level/enemy_look.h"
#include "level/level_controller.h"
#include "platform/particles.h"
#include "player/lamp.h"
#include "window_world.h"

namespace nb::test {
namespace {

Vector3 Ahead(Player& p, float d) {
    return p.transform().position() + p.transform().forward() * d;
}

// Pixels in a box of `radius` around `at` that `pick` accepts.
int Count(const WindowWorld::Picture& pic, Vector2 at, int radius,
          const std::function<bool(const uint8_t*)>& pick) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(at.y) - radius);
         y <= std::min(pic.height - 1, static_cast<int>(at.y) + radius); ++y)
        for (int x = std::max(0, static_cast<int>(at.x) - radius);
             x <= std::min(pic.width - 1, static_cast<int>(at.x) + radius); ++x)
            n += pick(pic.At(x, y));
    return n;
}

bool Ember(const uint8_t* p) {
    return p[0] > 150 && p[0] - p[2] > 90 && p[1] > 50 && p[1] < p[0] - 25;
}

// Blue over red, averaged over a box: how cold a patch looks.
double Cold(const WindowWorld::Picture& pic, Vector2 at, int radius) {
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y)
        for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x) {
            const uint8_t* p = pic.At(x, y);
            sum += p[2] - p[0];
            ++n;
        }
    return sum / n;
}

TEST(WindowPicture, ABurningZombieGivesOffEmbersThatGrowAsItsHealthFalls) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Player& p = *w.run->player();
    Lamp& lamp = *w.run->lamp();
    lamp.ItsOff = true;
    lamp.ToggleLamp();
    Vector3 at = Ahead(p, 3.5f);
    Enemie* e = w.PlaceEnemy(at);
    w.Frames(240);  // out of the ground and standing
    const Vector2 body = w.PixelOf(at + Vector3{0, 1.6f, 0});
    const int dark = Count(w.Capture(), body, 60, Ember);
    lamp.ItsOff = false;
    lamp.ToggleLamp();
    lamp.Capacity = lamp.MaxCapacity;
    w.Frames(40);
    const int fresh = Count(w.Capture(), body, 60, Ember);
    e->Health = e->_maxHealth * 0.1f;  // nearly burnt through (it still never dies)
    lamp.Capacity = lamp.MaxCapacity;
    w.Frames(40);
    const int burnt = Count(w.Capture(), body, 60, Ember);
    EXPECT_LT(dark, 15) << "embers on a zombie nobody burns";
    EXPECT_GT(fresh, dark + 20) << "no embers in the beam";
    EXPECT_GT(burnt, fresh * 3 / 2) << "the fire does not grow as the health falls (" << fresh << " then "
                                    << burnt << ")";
}

TEST(WindowPicture, AParalyzedZombieLooksFrozen) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    Player& p = *w.run->player();
    Vector3 at = Ahead(p, 3.5f);
    Enemie* e = w.PlaceEnemy(at);
    w.Frames(240);
    Lamp& lamp = *w.run->lamp();
    lamp.Capacity = lamp.MaxCapacity;
    // The embers would colour the body too: only the frost is looked at here.
    for (auto* fx : e->gameObject().GetComponentsInChildren<ParticleEmitter>(true)) fx->gameObject().SetActive(false);
    const Vector2 body = w.PixelOf(at + Vector3{0, 0.9f, 0});
    const double before = Cold(w.Capture(), body, 6);
    e->UseParalyze();
    w.Frames(30);
    const double frozen = Cold(w.Capture(), body, 6);
    EXPECT_GT(frozen, before + 25) << "the paralyzed zombie does not look cold (" << before << " then " << frozen
                                   << ")";
}

TEST(WindowPicture, TheBacklightLightsTheWholeAreaForItsTime) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(60);  // the darkness has faded in
    Player& p = *w.run->player();
    // Behind the player, away from the beam, well inside the backlight's reach.
    const Vector2 behind = w.PixelOf(Ahead(p, -3)), side = w.PixelOf(Ahead(p, 0) + p.transform().right() * 4);
    auto rest = w.Capture();
    LevelController* level = w.run->levelController();
    ASSERT_NE(level, nullptr);
    level->UseBacklight();
    w.Frames(30);
    auto lit = w.Capture();
    for (Vector2 at : {behind, side})
        EXPECT_GT(lit.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 10),
                  rest.Brightness(static_cast<int>(at.x), static_cast<int>(at.y), 10) + 20)
            << "the backlight leaves the area round the player dark at " << at.x << "," << at.y;
    w.Frames(240);  // its three seconds are over
    auto after = w.Capture();
    EXPECT_LT(after.Brightness(static_cast<int>(behind.x), static_cast<int>(behind.y), 10),
              rest.Brightness(static_cast<int>(behind.x), static_cast<int>(behind.y), 10) + 3);
}

TEST(WindowPicture, TheKillAllFlashShinesUnderTheHud) {
    WindowWorld w;
    ASSERT_TRUE(w.started) << w.startError;
    w.Frames(60);
    const Vector2 pause = w.WindowPointOf("PauseButton");
    int ww = 0, wh = 0, dw = 0, dh = 0;
    w.window->window().WindowSize(ww, wh);
    w.window->window().DrawableSize(dw, dh);
    const int x = static_cast<int>(pause.x * dw / ww), y = static_cast<int>(pause.y * dh / wh);
    const double rest = w.Capture().Brightness(x, y, 4);
    w.run->levelController()->UseKillAll();
    w.Frames(6);  // the flash near its brightest
    const double flash = w.Capture().Brightness(x, y, 4);
    EXPECT_NEAR(flash, rest, 6) << "the flash is drawn over the pause button";
}

}  // namespace
}  // namespace nb::test
