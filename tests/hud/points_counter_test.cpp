// The points counter: a kill's "+N" rises, flies to the counter and lands with a pop before the counter
// counts up to it; any other change shows at once; a held game holds the flight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hud/points_counter.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/controls.h"
#include "support/world.h"

namespace nb::test {
namespace {

class PointsCounterTest : public ::testing::Test {
public:
    World world{1, 1.0 / 60};
    PointsCounter* counter = nullptr;
    std::vector<Text*> flights;

    // A camera looking straight down on the ground, a screen-wide HUD with `labels` flight labels and the
    // counter in its upper-right corner.
    void Build(int labels) {
        auto* cam = world.Add<Camera>("Main");
        cam->gameObject().SetTag("MainCamera");
        cam->transform().SetPosition({0, 10, 0});
        cam->transform().SetRotation(Quaternion::Euler(90, 0, 0));
        GameObject* hud = world.Object("HUD");
        hud->AddComponent<Canvas>()->SetScreenSize({720, 1280});
        hud->AddComponent<RectTransform>();
        GameObject* area = world.Object("Area", &hud->transform());
        auto* areaRect = area->AddComponent<RectTransform>();
        areaRect->anchorMin = {0, 0};
        areaRect->anchorMax = {1, 1};
        areaRect->sizeDelta = {0, 0};
        for (int i = 0; i < labels; ++i) {
            GameObject* f = world.Object("Flight" + std::to_string(i), &area->transform());
            auto* rt = f->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = {0, 0};
            flights.push_back(f->AddComponent<Text>());
            f->SetActive(false);
        }
        GameObject* label = world.Object("Points", &hud->transform());
        auto* rt = label->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
        rt->sizeDelta = {200, 48};
        label->AddComponent<Text>()->text = "0";
        counter = label->AddComponent<PointsCounter>();
        counter->Area = areaRect;
        for (Text* t : flights) counter->Flights.emplace_back(t);
    }
    // A kill's "+N" over the ground at `at`, as the enemy leaves it.
    FloatPoints* Kill(Vector3 at, int points) {
        GameObject* g = world.Object("Points");
        g->transform().SetPosition(at);
        auto* f = g->AddComponent<FloatPoints>();
        GameObject* label = world.Object("Label", &g->transform());
        f->Value = label->AddComponent<TextMesh>();
        f->Value->text = std::to_string(points);
        return f;
    }
    int Pops() { return world.engine.Service<AudioManager>().CountFired("PointsPop"); }
    std::string Counter() { return counter->gameObject().GetComponent<Text>()->text; }
    Vector2 At(int flight) {
        return flights[static_cast<std::size_t>(flight)]->gameObject().GetComponent<RectTransform>()->anchoredPosition;
    }
};

TEST_F(PointsCounterTest, AKillsPointsFlyToTheCounterAndOnlyThenCountUp) {
    Build(2);
    counter->SetValue(30);
    world.Frame();
    ASSERT_EQ(Counter(), "30");
    FloatPoints* kill = Kill({1, 0, -2}, 10);
    counter->SetValue(40);
    world.Seconds(0.2);
    EXPECT_EQ(Counter(), "30");  // the "+N" still stands over the kill
    EXPECT_FALSE(flights[0]->gameObject().activeSelf());
    EXPECT_TRUE(kill->Value->gameObject().activeSelf());

    world.Seconds(0.15);
    ASSERT_TRUE(flights[0]->gameObject().activeSelf());
    EXPECT_EQ(flights[0]->text, "+10");
    EXPECT_FALSE(kill->Value->gameObject().activeSelf());
    // It set off from where the kill shows: below and right of the view's centre.
    const Vector2 early = At(0);
    EXPECT_GT(early.x, 360);
    EXPECT_LT(early.y, 640);
    const Vector2 counterAt{720 - 50, 1280 - 24};
    world.Seconds(0.25);
    const auto distance = [&](Vector2 p) { return std::hypot(p.x - counterAt.x, p.y - counterAt.y); };
    EXPECT_LT(distance(At(0)), distance(early));
    EXPECT_EQ(Counter(), "30");
    EXPECT_EQ(Pops(), 0);

    world.Seconds(0.25);  // landed
    EXPECT_FALSE(flights[0]->gameObject().activeSelf());
    EXPECT_EQ(Pops(), 1);
    EXPECT_NE(Counter(), "40");  // counting up
    world.Seconds(0.4);
    EXPECT_EQ(Counter(), "40");
    EXPECT_EQ(counter->inFlight(), 0);
    EXPECT_EQ(Pops(), 1);
}

TEST_F(PointsCounterTest, ChangesThatAreNoKillShowAtOnce) {
    Build(1);
    counter->SetValue(120);  // a resumed run's points
    world.Frame();
    EXPECT_EQ(Counter(), "120");
    counter->SetValue(0);  // a new level
    world.Frame();
    EXPECT_EQ(Counter(), "0");
    EXPECT_EQ(Pops(), 0);
}

// A kill-all drops many at once: those without a free label land when theirs would have flown.
TEST_F(PointsCounterTest, MoreKillsThanLabelsAllLandAndTheCounterEndsOnTheTotal) {
    Build(1);
    world.Frame();
    for (int i = 0; i < 4; ++i) Kill({static_cast<float>(i), 0, 1}, 10);
    counter->SetValue(40);
    world.Seconds(0.35);
    EXPECT_EQ(counter->inFlight(), 1);
    world.Seconds(0.4);
    EXPECT_EQ(Counter(), "30");  // the three that could not fly, while the fourth is still on its way
    world.Seconds(1);
    EXPECT_EQ(Counter(), "40");
    EXPECT_EQ(counter->inFlight(), 0);
    EXPECT_EQ(Pops(), 2);  // once for the three landing together, once for the one that flew
}

TEST_F(PointsCounterTest, AHeldGameHoldsTheFlight) {
    Build(1);
    world.Frame();
    Kill({0, 0, 2}, 25);
    counter->SetValue(25);
    world.Seconds(0.5);
    ASSERT_TRUE(flights[0]->gameObject().activeSelf());
    const Vector2 at = At(0);
    world.engine.time().SetTimeScale(0);
    world.Seconds(2);
    EXPECT_EQ(At(0), at);
    EXPECT_EQ(Counter(), "0");
    world.engine.time().SetTimeScale(1);
    world.Seconds(1);
    EXPECT_EQ(Counter(), "25");
}

}  // namespace
}  // namespace nb::test
