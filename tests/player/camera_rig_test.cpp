// The camera rig: the follow step, the death view and the return from it, and the constant-width view.
#include <gtest/gtest.h>

#include <string>

#include "platform/render.h"
#include "player/camera_rig.h"
#include "player_world.h"
#include "support/rows.h"

namespace nb {
namespace {

// Rows print as their labels.
using test::PrintTo;

// Puts the camera 20 units above a player at the origin and gives the rig a separate viewpoint for
// the death view, so each test begins with a rig that is following and at rest.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = &world.Object("Player")->transform();
        death = &world.Object("DeathView")->transform();
        death->SetPosition({0, 5, -6});
        rig = world.Add<CameraMovement>("Camera");
        rig->Player = player;
        rig->DeathPosition = death;
        rig->Dark = world.Object("Dark");
        rig->Dark->SetActive(false);
        camera().SetPosition({0, 20, 0});
        // The camera already hangs above the player, so this first frame leaves it at (0, 20, 0),
        // where the arithmetic of the tests begins.
        world.Frame();
    }

    Transform& camera() { return rig->transform(); }

    // Steps frames until `done` holds, at most `limit`; the number of frames stepped.
    template <class F>
    int FramesUntil(F done, int limit = 1200) {
        // The condition is checked before each step, so the result is 0 when it already holds.
        // Running into the limit is not reported as a failure; a test that depends on the
        // condition has to check it again.
        int n = 0;
        while (!done() && n < limit) {
            world.Frame();
            ++n;
        }
        return n;
    }

    test::PlayerWorld world;
    Transform* player = nullptr;
    Transform* death = nullptr;
    CameraMovement* rig = nullptr;
};

TEST_F(CameraTest, FollowClosesAThirdOfTheDistancePerFrameAt60Fps) {
    // The goal is the player's position raised by 20, here (0, 21, 30). One frame takes y from 20
    // to 20.33 and z from 0 to 10; the next covers a third of the remaining 20 and reaches z =
    // 16.67.
    player->SetPosition({0, 1, 30});
    world.Frame();
    EXPECT_NEAR(camera().position().y, 20 + 1.0f / 3, 1e-4);
    EXPECT_NEAR(camera().position().z, 10, 1e-4);
    world.Frame();
    EXPECT_NEAR(camera().position().z, 10 + 20.0f / 3, 1e-4);
    EXPECT_TRUE(camera().rotation() == rig->rotation.Normalized());
}

TEST_F(CameraTest, DeathViewFliesToTheViewpointAndTheReturnResumesFollowing) {
    player->SetPosition({1, 0, 2});
    rig->FollowDeathPosition();
    EXPECT_FALSE(rig->Follow);
    EXPECT_TRUE(rig->Dark->activeSelf());
    // The place to return to is fixed during the call and comes from the player, (1, 0, 2) raised
    // by 20, not from the camera's own (0, 20, 0).
    EXPECT_TRUE(rig->_normalPosition == Vector3(1, 20, 2));

    FramesUntil([&] { return camera().position() == death->position(); });
    ASSERT_TRUE(camera().position() == death->position());
    // Arriving must not end the view: after thirty more frames the camera is still there and
    // following is still off.
    world.Frames(30);
    EXPECT_TRUE(camera().position() == death->position());
    EXPECT_FALSE(rig->Follow);
    // By now it watches the player.
    const Vector3 toPlayer = (player->position() - camera().position()).Normalized();
    EXPECT_GT(Vector3::Dot(camera().forward(), toPlayer), 0.99f);

    rig->FollowNormalPosition();
    EXPECT_FALSE(rig->Dark->activeSelf());
    const int frames = FramesUntil([&] { return rig->Follow; });
    EXPECT_TRUE(rig->Follow) << "still returning after " << frames << " frames";
    // The return may end up to 0.01 short of its goal, so an exact comparison would be too strict
    // here.
    EXPECT_LE(Vector3::Distance(camera().position(), rig->_normalPosition), 0.01f);
    player->SetPosition({4, 0, 2});
    // Sixty follow steps leave (2/3)^60 of the 3 units moved in x, far below the tolerance.
    world.Frames(60);
    EXPECT_NEAR(camera().position().x, 4, 1e-3);
    EXPECT_TRUE(camera().rotation() == rig->rotation.Normalized());
}

TEST_F(CameraTest, ReturnBeforeAnyDeathViewEndsAfterOneFrame) {
    // No death view has stored a place to return to, so _normalPosition is still zero. The return
    // must then hand back control without flying the camera to the origin.
    rig->Follow = false;
    camera().SetPosition({3, 20, 3});
    rig->FollowNormalPosition();
    world.Frame();
    EXPECT_TRUE(rig->Follow);
    EXPECT_TRUE(camera().position() == Vector3(3, 20, 3));
    EXPECT_TRUE(rig->_normalPosition == Vector3(0, 0, 0));
}

TEST_F(CameraTest, DeathViewStopsARunningReturn) {
    rig->FollowDeathPosition();
    FramesUntil([&] { return camera().position() == death->position(); });
    rig->FollowNormalPosition();
    // Five frames are enough to leave the viewpoint but not to finish, so the second death view
    // starts while the return is in progress.
    world.Frames(5);
    ASSERT_FALSE(rig->Follow);
    ASSERT_FALSE(camera().position() == death->position());

    rig->FollowDeathPosition();
    FramesUntil([&] { return camera().position() == death->position(); });
    // A return that was still running would pull the camera off the viewpoint or switch Follow
    // back on within these ten seconds.
    world.Frames(600);
    EXPECT_TRUE(camera().position() == death->position());
    EXPECT_FALSE(rig->Follow);
    EXPECT_TRUE(rig->Dark->activeSelf());
}

// --- constant width

struct WidthCase {
    const char* label;
    bool orthographic;
    float aspect;
    // 0 keeps the width, 1 keeps the height, and a value between blends the two results.
    float widthOrHeight;
    float expected;  // field of view, or orthographic size
    float tolerance;
};

class ConstantWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ConstantWidthTest, KeepsTheReferenceWidth) {
    const WidthCase& c = GetParam();
    test::PlayerWorld world;
    GameObject* g = world.Object("Camera");
    auto* camera = g->AddComponent<Camera>();
    // The starting values have to be set before the first frame, because that frame takes them as
    // the reference.
    camera->fieldOfView = 60;
    camera->orthographic = c.orthographic;
    camera->orthographicSize = 5;
    camera->SetAspect(c.aspect);
    auto* width = g->AddComponent<CameraConstantWidth>();
    width->WidthOrHeight = c.widthOrHeight;
    world.Frame();
    EXPECT_FLOAT_EQ(width->targetAspect, 0.5625f);
    EXPECT_NEAR(c.orthographic ? camera->orthographicSize : camera->fieldOfView, c.expected, c.tolerance);
    world.Frames(3);  // every frame recomputes from the first frame's values, so it does not drift
    EXPECT_NEAR(c.orthographic ? camera->orthographicSize : camera->fieldOfView, c.expected, c.tolerance);
}

// At aspect 0.5 the orthographic size becomes 5 * 0.5625 / 0.5 = 5.625, and halfway to the
// unchanged 5 is 5.3125. In perspective the tangent of the half angle is scaled instead: tan(30°)
// * 1.125 = 0.6495, a half angle of 33°, so a field of view of 66°.
INSTANTIATE_TEST_SUITE_P(Screens, ConstantWidthTest,
                         ::testing::Values(WidthCase{"ReferenceAspectKeeps60", false, 0.5625f, 0, 60, 1e-3f},
                                           WidthCase{"NarrowerScreenWidens", false, 0.5f, 0, 66.0f, 0.05f},
                                           WidthCase{"KeepHeightOnNarrow", false, 0.5f, 1, 60, 1e-4f},
                                           WidthCase{"KeepHeightOnWide", false, 0.75f, 1, 60, 1e-4f},
                                           WidthCase{"OrthographicNarrow", true, 0.5f, 0, 5.625f, 1e-4f},
                                           WidthCase{"OrthographicHalfway", true, 0.5f, 0.5f, 5.3125f,
                                                     1e-4f}),
                         test::RowName());

}  // namespace
}  // namespace nb
