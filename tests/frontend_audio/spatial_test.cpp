// Where placed sounds are heard: pan by the side of the screen they fire on, fainter further from its
// middle, silent far away; the camera's height above the ground changes nothing.
#include <gtest/gtest.h>

#include "frontend/audio/spatial.h"

namespace nb::fe {
namespace {

// The level camera: high above the player, looking straight down, screen-right along +x.
Listener TopDown(float height = 21) {
    return {{0, height, 0}, {0, -1, 0}, {1, 0, 0}};
}

TEST(Spatial, PanFollowsTheSideAndGainTheDistanceFromTheMiddle) {
    struct Case {
        const char* what;
        Vector3 at;
        float pan;             // expected, within 0.01
        float gainLo, gainHi;  // expected range
    };
    const Case cases[] = {
        {"under the camera", {0, 0, 0}, 0, 1, 1},
        {"ahead, inside the beam's reach", {0, 0, 5}, 0, 1, 1},
        {"right edge of the screen", {7, 0, 0}, 0.8f, 6.0f / 7, 6.0f / 7},
        {"left, half way", {-3.5f, 0, 0}, -0.4f, 1, 1},
        {"on the spawn ring, behind", {0, 0, -9}, 0, 6.0f / 9, 6.0f / 9},
        {"far right: pan held at the limit", {20, 0, 0}, 0.8f, 6.0f / 20, 6.0f / 20},
        {"next level point: fading out", {24, 0, 24}, 0.8f, 0.01f, 6.0f / 33.9f - 0.01f},
        {"another street", {0, 0, 45}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement p = Place(TopDown(), c.at);
        EXPECT_NEAR(p.pan, c.pan, 0.01f);
        EXPECT_GE(p.gain, c.gainLo - 0.001f);
        EXPECT_LE(p.gain, c.gainHi + 0.001f);
    }
}

TEST(Spatial, TheCamerasHeightDoesNotMakeSoundsFainter) {
    for (float height : {5.0f, 21.0f, 60.0f}) {
        SCOPED_TRACE(height);
        EXPECT_NEAR(Place(TopDown(height), {4, 0, 3}).gain, 1.0f, 1e-5f);
        EXPECT_NEAR(Place(TopDown(height), {0, 0, 12}).gain, 0.5f, 1e-5f);
    }
}

TEST(Spatial, PanMapsToMixerSidesWithAFullCentre) {
    struct Case {
        float pan;
        int left, right;
    };
    const Case cases[] = {{0, 255, 255},    {1, 0, 255},       {-1, 255, 0},
                          {0.5f, 180, 255}, {-0.5f, 255, 180}, {3, 0, 255}};
    for (const Case& c : cases) {
        int l = -1, r = -1;
        PanToSides(c.pan, l, r);
        EXPECT_EQ(l, c.left) << c.pan;
        EXPECT_EQ(r, c.right) << c.pan;
    }
}

}  // namespace
}  // namespace nb::fe
