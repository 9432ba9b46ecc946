// The autoplay bot: it goes by what a player hears and sees, never by where an unseen zombie is; and its
// hands are steady (no turn reversed on the spot, no lamp blinking) the way a person's would be.
#include <gtest/gtest.h>

#include <cmath>

#include "app/runner.h"
#include "bot/autoplay_geometry.h"
#include "level/enemy.h"
#include "hud/game_ui.h"
#include "level/spawner.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/player.h"
#include "support/run_content.h"

namespace nb {
namespace {

using namespace nb::test;

std::unique_ptr<HeadlessRun> StartRun(RunOptions o) {
    statics::ResetAll();
    auto r = std::make_unique<HeadlessRun>(std::move(o));
    std::string error;
    EXPECT_TRUE(r->Start(error)) << error;
    return r;
}

float Yaw(HeadlessRun& r) {
    return YawOf(r.player()->transform().forward());
}

// A zombie stands silent and unlit on one side; a rising is heard on the other, where there is nothing.
// A bot that knew where the zombie was would turn to it; this one turns to the sound and keeps looking
// there.
TEST(Autoplay, GoesByTheSoundAndNotByAnEnemyItCannotPerceive) {
    // The wave's kind does not exist, so nothing comes but what the test places.
    RunOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.fps = 30;
    o.autoplay = true;
    o.printWaves = false;
    o.prepare = AddContent(Levels({LevelOf(0, 0, {WaveOf("Ghost", 1)})}));
    auto r = StartRun(std::move(o));
    while (r->engine().time().time() < 3) ASSERT_TRUE(r->Step()) << r->result();

    const Vector3 me = r->player()->transform().position();
    auto at = [&](float yaw, float dist) {
        const float a = yaw / kRad2Deg;
        return Vector3{me.x + dist * std::sin(a), 0, me.z + dist * std::cos(a)};
    };
    GameObject* t = r->engine().resources().LoadTemplate("Enemies/Idle");
    ASSERT_NE(t, nullptr);
    GameObject* silent = r->engine().Instantiate(t);
    silent->transform().SetPosition(at(-30, 8));  // beyond the lamp's reach: never shown
    if (auto* e = silent->GetComponent<Enemie>()) {
        e->spawner = r->spawner();
        e->player = r->player();
        e->PlayerLamp = r->lamp();
        e->UI = r->ui();
    }
    r->engine().Service<AudioManager>().FireCustomEvent("SpawnEnemy", at(30, 8));

    float nearest = 180;
    for (int i = 0; i < 30 * 8; ++i) {
        ASSERT_TRUE(r->Step()) << r->result();
        if (i > 30 * 4) nearest = std::min(nearest, std::fabs(WrapAngle(Yaw(*r) - 30)));
        EXPECT_GT(Yaw(*r), -10) << "turned towards the zombie it could not see, at frame " << i;
    }
    EXPECT_LT(nearest, 12) << "it never faced where the sound came from";
}

// Over two minutes of the game's own first world: a turn is never reversed within a fifth of a second of
// letting go, and the player never switches the lamp twice within 0.3 s.
TEST(Autoplay, TurnsAndLightsWithoutJitter) {
    RunOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.fps = 60;
    o.autoplay = true;
    o.printWaves = false;
    auto r = StartRun(std::move(o));
    RotationButton* left = nullptr;
    RotationButton* right = nullptr;
    int turn = 0, lastTurn = 0;  // -1 left, +1 right, 0 none
    double released = -1, lastSwitch = -100;
    bool lit = false, litKnown = false;
    int reversals = 0, flickers = 0, turns = 0, switches = 0;
    while (r->Step() && r->engine().time().time() < 120) {
        if (!left || !right)
            for (RotationButton* b : r->engine().FindObjectsOfType<RotationButton>())
                (static_cast<int>(b->Direction) == 0 ? left : right) = b;
        if (!left || !right || !r->lamp()) continue;
        const double now = r->engine().time().unscaledTime();
        const int held = right->_rotation ? 1 : left->_rotation ? -1 : 0;
        if (held != turn) {
            if (held != 0 && turn == -held) ++reversals;  // straight from one button to the other
            if (held != 0) {
                ++turns;
                if (lastTurn == -held && released >= 0 && now - released < 0.2) ++reversals;
            } else {
                released = now;
                lastTurn = turn;
            }
            turn = held;
        }
        const bool nowLit = !r->lamp()->ItsOff;
        // The game lights the lamp itself on the way to the next point; only the player's switches count.
        const bool playing = r->ui() && !r->ui()->Completed && !r->ui()->GameOver;
        if (litKnown && playing && nowLit != lit && !r->lamp()->IsBroken) {
            ++switches;
            if (now - lastSwitch < 0.3) ++flickers;
            lastSwitch = now;
        }
        lit = nowLit;
        litKnown = true;
    }
    EXPECT_GT(turns, 10);
    EXPECT_GT(switches, 10);
    EXPECT_EQ(reversals, 0) << "of " << turns << " turns";
    EXPECT_EQ(flickers, 0) << "of " << switches << " lamp switches";
}

}  // namespace
}  // namespace nb
