// Rendering data: cameras' aspect and look-up, fields from scene files (layers by name), and the debug
// drawing that stays off until a drawer is attached and enabled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render.h"
#include "support/world.h"

namespace nb {
namespace {

// Builds small scenes and checks what the render components compute, with nothing drawn to a
// screen: a camera's aspect, projection and layer mask, a light's intensity over time, and which
// debug shapes reach a drawer. Tests that need an engine make their own test::World, so log
// counts, layer names and screen size never carry over from one test to the next. Most act through
// setters or a scene file, then read back both the value and the log.
TEST(CameraTest, AspectFollowsTheScreenUntilSet) {
    test::World world;
    auto* cam = world.Add<Camera>("Main");
    EXPECT_FLOAT_EQ(cam->aspect(), 720.0f / 1280.0f);
    // The camera is not touched here, so the 0.5 below (1000 / 2000) shows that an unset aspect is
    // worked out from the current screen, not fixed when the camera is made.
    world.engine.Service<Screen>().SetResolution(1000, 2000);
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
    cam->SetAspect(2);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    cam->SetAspect(0);
    cam->SetAspect(-1);
    // One error for each refused call, zero and -1; the earlier value 2 stays in force.
    EXPECT_EQ(world.log().Count(LogLevel::Error, "Camera 'Main': aspect must be a positive number"), 2u);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    // Dropping the set value returns to the screen as it is now, 0.5, not to the 0.5625 of the
    // start.
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 0.5f);
}

// The HUD places things over the world with this: the view's centre, its edges, and a point's depth.
TEST(CameraTest, AWorldPointFindsItsPlaceInTheView) {
    test::World world;
    auto* cam = world.Add<Camera>("Main");
    // Half of 90° is 45° and tan 45° is 1, so at depth d the view reaches d up and down, and 2d to
    // each side with an aspect of 2.
    cam->fieldOfView = 90;
    cam->SetAspect(2);
    // Height 10 gives points on the ground a depth of 10, and x = 1 puts the view's centre over x
    // = 1.
    cam->transform().SetPosition({1, 10, 0});
    cam->transform().SetRotation(Quaternion::Euler(90, 0, 0));  // looking straight down, +z up the view
    // Viewport x and y run from 0 at the left and bottom to 1 at the right and top; z is the depth
    // along the view. The fourth case lies 20 left of the centre, the full half-width, so x is 0,
    // and 5 below it out of 10, so y is 0.5 - 0.25 = 0.25.
    struct Case {
        Vector3 world;
        Vector3 viewport;
    } cases[] = {
        {{1, 0, 0}, {0.5f, 0.5f, 10}},
        {{1, 0, 10}, {0.5f, 1, 10}},   // tan 45° × 10 above the centre: the top edge
        {{21, 0, 0}, {1, 0.5f, 10}},   // twice as far across: the right edge of a view twice as wide
        {{-19, 0, -5}, {0, 0.25f, 10}},
        {{1, 5, 0}, {0.5f, 0.5f, 5}},
    };
    for (const Case& c : cases) {
        const Vector3 v = cam->WorldToViewportPoint(c.world);
        EXPECT_NEAR(v.x, c.viewport.x, 1e-4f) << c.world.x << "," << c.world.z;
        EXPECT_NEAR(v.y, c.viewport.y, 1e-4f) << c.world.x << "," << c.world.z;
        EXPECT_NEAR(v.z, c.viewport.z, 1e-4f) << c.world.x << "," << c.world.z;
    }
    cam->orthographic = true;
    cam->orthographicSize = 5;
    // Here the half-height is 5 at every depth and the half-width 10. The point is 10 right and 5
    // up, so it lands on the corner (1, 1), and its depth is 10 - 3 = 7.
    const Vector3 v = cam->WorldToViewportPoint({11, 3, 5});
    EXPECT_NEAR(v.x, 1, 1e-4f);
    EXPECT_NEAR(v.y, 1, 1e-4f);
    EXPECT_NEAR(v.z, 7, 1e-4f);
}

TEST(CameraTest, TheMainCameraIsTheActiveOneTaggedSo) {
    test::World world;
    auto* preview = world.Add<Camera>("Preview");
    // An enabled camera without the tag is not taken as a fallback.
    EXPECT_EQ(Camera::Main(world.engine), nullptr);
    auto* main = world.Add<Camera>("Main");
    main->gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(world.engine), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::Main(world.engine), nullptr);
    (void)preview;
}

TEST(RenderFields, SceneFilesSetCamerasLightsAndModels) {
    test::World world;
    // The names must exist before the scene loads, since the file refers to layers by name and an
    // unknown one is reported as an error.
    world.engine.SetLayerName(8, "Enemy");
    world.engine.SetLayerName(9, "Invis");
    world.engine.RegisterSceneSource("Level", R"({"objects": [
        {"name": "TextureCamera", "components": [{"type": "Camera", "fieldOfView": 72,
            "cullingMask": ["Default", "Enemy"], "targetTexture": "MenuLevel", "aspect": 1.5}]},
        {"name": "BeamLight", "components": [{"type": "Light", "lightType": "Spot", "spotAngle": 50,
            "flicker": 0.4}]},
        {"name": "Zombie", "layer": "Invis", "components": [{"type": "ModelRenderer", "model": "zombie_a",
            "tint": [1, 0.5, 0.5]}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Level"));
    EXPECT_EQ(world.log().Count(LogLevel::Error, ""), 0u);

    auto* cam = world.engine.Find("TextureCamera")->GetComponent<Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 72);
    EXPECT_EQ(cam->targetTexture, "MenuLevel");
    EXPECT_FLOAT_EQ(cam->aspect(), 1.5f);
    GameObject* zombie = world.engine.Find("Zombie");
    // The mask holds Default and Enemy but not Invis; changing the object's layer alone makes it
    // visible to this camera.
    EXPECT_FALSE(cam->Draws(zombie->layer()));  // hidden in the dark
    zombie->SetLayer(world.engine.LayerIndex("Enemy"));
    EXPECT_TRUE(cam->Draws(zombie->layer()));

    auto* light = world.engine.Find("BeamLight")->GetComponent<Light>();
    EXPECT_EQ(light->lightType, LightType::Spot);
    EXPECT_FLOAT_EQ(light->spotAngle, 50);
    EXPECT_FLOAT_EQ(light->flicker, 0.4f);
    auto* model = zombie->GetComponent<ModelRenderer>();
    EXPECT_EQ(model->model, "zombie_a");
    EXPECT_EQ(model->tint, Color(1, 0.5f, 0.5f));
    EXPECT_TRUE(model->isDrawn());
    zombie->SetActive(false);
    EXPECT_FALSE(model->isDrawn());
}

// A flickering light keeps to its intensity most of the time and dips by its share now and then, the same
// way at the same moment; a steady one never moves.
TEST(LightFlicker, DipsNowAndThenByItsShareAndASteadyLightNever) {
    // No engine is needed: the intensity follows from the light's own fields and the time passed
    // in.
    Light steady, failing;
    steady.intensity = failing.intensity = 2;
    failing.flicker = 0.6f;
    int dipped = 0, lit = 0;
    const int samples = 1200;  // a hundred seconds at twelve a second
    for (int i = 0; i < samples; ++i) {
        const double t = i / 12.0 + 0.04;
        EXPECT_EQ(steady.IntensityAt(t), 2.0f);
        const float v = failing.IntensityAt(t);
        // The floor is 2 × 0.4 × 0.96 = 0.768, less a small allowance for float rounding.
        ASSERT_GE(v, 2 * (1 - 0.6f) * 0.96f - 1e-4f) << "at " << t << " s";
        ASSERT_LE(v, 2.0f);
        EXPECT_EQ(v, failing.IntensityAt(t)) << "the same moment flickers the same way";
        // Values from 1.2 to 1.85 count as neither dipped nor lit.
        dipped += v < 1.2f;
        lit += v > 1.85f;
    }
    EXPECT_GT(dipped, 0) << "it never flickers";
    EXPECT_GT(lit, samples / 2) << "it is more often dark than lit";
}

TEST(RenderFields, BadValuesAreReportedWithTheFile) {
    test::World world;
    world.engine.RegisterSceneSource("Broken", R"({"objects": [
        {"name": "Cam", "components": [{"type": "Camera", "aspect": -2, "cullingMask": ["Nope"]}]}]})");
    // A bad field does not fail the load: it is logged with its path in the file, and the camera
    // keeps its default.
    ASSERT_TRUE(world.engine.LoadScene("Broken"));
    EXPECT_TRUE(world.Logged(LogLevel::Error,
                             "scene 'Broken': objects[0].components[0](Camera).aspect: aspect must"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "unknown layer 'Nope'"));
    EXPECT_FLOAT_EQ(world.engine.Find("Cam")->GetComponent<Camera>()->aspect(), 720.0f / 1280.0f);
}

// Notes the kind of each shape in call order and drops positions, radius and colour; a polygon
// also records its point count, so three points give "polygon3".
class LineRecorder : public DebugDraw {
public:
    std::vector<std::string> calls;
    void Line(Vector3, Vector3, Color) override { calls.push_back("line"); }
    void WireSphere(Vector3, float, Color) override { calls.push_back("sphere"); }
    void WirePolygon(const std::vector<Vector3>& p, Color) override {
        calls.push_back("polygon" + std::to_string(p.size()));
    }
};

TEST(DebugDrawing, CallsReachTheDrawerOnlyWhenEnabled) {
    test::World world;
    auto& gizmos = world.engine.Service<Gizmos>();
    LineRecorder drawer;
    gizmos.WireSphere({}, 1, Color::White());  // no drawer
    gizmos.SetDrawer(&drawer);
    gizmos.Line({}, {1, 0, 0}, Color::White());  // attached but off
    EXPECT_FALSE(gizmos.active());
    gizmos.SetEnabled(true);
    gizmos.Line({}, {1, 0, 0}, Color::White());
    gizmos.WireSphere({}, 0.2f, Color(0, 0, 1));
    gizmos.WirePolygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, Color(1, 0, 0));
    // The sphere and line sent before enabling are dropped, not queued; otherwise five entries
    // would be here.
    EXPECT_EQ(drawer.calls, (std::vector<std::string>{"line", "sphere", "polygon3"}));
}

}  // namespace
}  // namespace nb
