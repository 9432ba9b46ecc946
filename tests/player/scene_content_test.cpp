// Scene files can name every player and lamp component with its fields, and copies keep the values.
#include <gtest/gtest.h>

#include <string>

#include "player/abilities.h"
#include "player/camera_rig.h"
#include "player/controls.h"
#include "player/powerups.h"
#include "player_world.h"

namespace nb {
namespace {

// Loads a JSON scene that names components by type, then finds them in the engine and compares
// their fields; a second test clones a lamp built in code. References are written as paths:
// "./Mask" starts at the object itself, "HUD/Radar" at a root object, and "Player#Lamp" picks a
// component. A path may name an object listed further down, as Radar does with Player/RadarObj.
// Masks are lists of layer names, so those names must be registered before the scene loads.
const char* kScene = R"({ "objects": [
  { "name": "HUD", "components": [ {"type": "RectTransform"}, {"type": "GameUI"} ], "children": [
      { "name": "LampButton", "components": [ {"type": "Image"},
          {"type": "LampButton", "UI": "HUD", "OffSprite": "off", "OnSprite": "on", "ButtonImage": "./", "Lock": true} ] },
      { "name": "Repair", "components": [ {"type": "LampBroken", "TapsCount": 4} ] },
      { "name": "Right", "components": [ {"type": "RotationButton", "Direction": "right", "UI": "HUD"} ] },
      { "name": "KillAll", "components": [ {"type": "RectTransform"},
          {"type": "PowerUpButton", "powerUpType": "backlight", "Count": "HUD/KillAll/Count", "CountNull": "HUD/KillAll/Empty",
           "levelController": null} ],
        "children": [ {"name": "Count", "components": [{"type": "Text"}]}, {"name": "Empty", "active": false} ] },
      { "name": "Reward", "components": [ {"type": "PowerRewardWindow", "powerCount": 2, "random": true,
          "Powers": ["HUD/Reward/P0", null, null, null], "Counts": [null, null, null, null]} ],
        "children": [ {"name": "P0"} ] },
      { "name": "Radar", "components": [ {"type": "RadarRotate", "Radar": "Player/RadarObj", "Image": "HUD/Radar"} ] }
  ] },
  { "name": "Player", "layer": 0, "components": [
      {"type": "Player", "RotationSpeed": 12, "RotationMaskRight": ["BlockRight"], "RotationMaskLeft": ["BlockLeft"],
       "ArrowsMask": ["Arrows"], "EnemyMask": ["Enemy"], "lamp": "Player#Lamp", "RadarObj": "./RadarObj",
       "RadarImage": "HUD/Radar", "BeamImage": "HUD/LampButton", "PlayerAnimator": "./Model"},
      {"type": "Lamp", "WidthCurve": [[0, 0.5], [1, 2]], "BeamMask": "beam", "OffMask": "off",
       "Capacity": 100, "MaxCapacity": 100, "Mask": "./Mask", "RadarMask": "./Mask", "RadarMaskImage": "HUD/LampButton",
       "LampImages": ["HUD/LampButton"], "leftBorder": "./Left", "RightBorder": "./Right", "LampMask": "./Left",
       "BeamLight": "./Light"} ],
    "children": [
      {"name": "RadarObj"}, {"name": "Mask", "components": [{"type": "SoftMask"}]},
      {"name": "Left"}, {"name": "Right"}, {"name": "Light", "components": [{"type": "Light", "lightType": "Spot"}]},
      {"name": "Model", "components": [{"type": "Animator"}, {"type": "PlayerAnimatorEvents", "player": "Player"}]} ] },
  { "name": "Camera", "components": [ {"type": "Camera"},
      {"type": "CameraMovement", "Player": "Player", "DeathPosition": "Camera/Death", "Dark": "Camera/Death",
       "rotation": [90, 0, 0]},
      {"type": "CameraConstantWidth", "DefaultResolution": [720, 1280], "WidthOrHeight": 0.5} ],
    "children": [ {"name": "Death"} ] },
  { "name": "Marker", "components": [ {"type": "ArrowsPoint"} ], "children": [
      {"name": "Arrow", "components": [ {"type": "Animator"}, {"type": "ArrowAnim", "arrow": "Marker/Arrow", "_up": false} ]} ] },
  { "name": "Bar", "components": [ {"type": "HealthRotation", "rotation": [90, 0, 0]} ] },
  { "name": "Points", "components": [ {"type": "TextMesh"}, {"type": "FloatPoints", "Value": "./"} ] },
  { "name": "Window", "components": [ {"type": "RectTransform"},
      {"type": "SelectAbilityWindow", "IconsContent": "Window", "abilityGenerated": [1, 2, 3]} ] },
  { "name": "Icon", "components": [ {"type": "AbilityIcon", "Icons": ["a", "b"], "Type": "radarAbility"} ] }
] })";

// Two kinds of check: the load may log no error, and sample fields must hold the values from the
// text. The scene has one component of each type looked up, so finding by type is unambiguous.
TEST(SceneContentTest, EveryComponentLoadsWithItsFields) {
    test::PlayerWorld world;
    // The numbers are what the mask checks below expect: "BlockRight" in the scene must become the
    // mask of layer 8.
    world.engine.SetLayerName(8, "BlockRight");
    world.engine.SetLayerName(9, "BlockLeft");
    world.engine.SetLayerName(10, "Arrows");
    world.engine.SetLayerName(11, "Enemy");
    world.engine.RegisterSceneSource("PlayerContent", kScene);
    // Drops what building the world logged, so the loop below judges the load alone.
    world.log().Clear();
    // Stops here on failure, since the lines below dereference what the scene should have created.
    ASSERT_TRUE(world.engine.LoadScene("PlayerContent"));
    for (const LogEntry& e : world.log().entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;

    Engine& e = world.engine;
    Player* player = e.FindObjectOfType<Player>();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->RotationSpeed, 12);
    EXPECT_EQ(player->RotationMaskRight, LayerMask::Of(8));
    EXPECT_EQ(player->EnemyMask, LayerMask::Of(11));
    // Compares addresses: the path must lead to the very Lamp in the scene.
    EXPECT_EQ(player->lamp.get(), e.FindObjectOfType<Lamp>());
    Lamp* lamp = e.FindObjectOfType<Lamp>();
    // Between the keys (0, 0.5) and (1, 2) the curve is a straight line: 0.5 + 0.2 * 1.5 = 0.8.
    EXPECT_FLOAT_EQ(lamp->WidthCurve.Evaluate(0.2f), 0.8f);
    EXPECT_EQ(lamp->LampImages.size(), 1u);
    EXPECT_TRUE(lamp->BeamLight);
    EXPECT_TRUE(e.FindObjectOfType<LampButton>()->Lock);
    EXPECT_EQ(e.FindObjectOfType<LampBroken>()->TapsCount, 4);
    // Enums are written by name in the scene, here "right".
    EXPECT_EQ(e.FindObjectOfType<RotationButton>()->Direction, Rotation::right);
    // The scene calls this field powerUpType, while the member is named type.
    EXPECT_EQ(e.FindObjectOfType<PowerUpButton>()->type, PowerUpType::backlight);
    // The object behind this reference is inactive in the scene and must be bound all the same.
    EXPECT_TRUE(e.FindObjectOfType<PowerUpButton>()->CountNull);
    // Its Powers and Counts lists contain nulls, which have to load as empty slots without an
    // error.
    EXPECT_EQ(e.FindObjectOfType<PowerRewardWindow>()->powerCount, 2);
    // Three numbers in the scene are Euler angles in degrees and arrive as a quaternion.
    EXPECT_TRUE(e.FindObjectOfType<CameraMovement>()->rotation == Quaternion::Euler(90, 0, 0));
    EXPECT_FLOAT_EQ(e.FindObjectOfType<CameraConstantWidth>()->WidthOrHeight, 0.5f);
    // The marker hides its arrows when it is enabled.
    Transform* arrow = e.FindObjectOfType<ArrowsPoint>()->transform().Find("Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->gameObject().activeSelf());
    // A hidden object's components get their scene values too.
    EXPECT_FALSE(arrow->gameObject().GetComponent<ArrowAnim>()->_up);
    EXPECT_EQ(e.FindObjectOfType<SelectAbilityWindow>()->abilityGenerated, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(e.FindObjectOfType<AbilityIcon>()->Type, AbilityType::radarAbility);
    EXPECT_TRUE(e.FindObjectOfType<FloatPoints>()->Value);
    // The last three are checked for presence only.
    EXPECT_NE(e.FindObjectOfType<PlayerAnimatorEvents>(), nullptr);
    EXPECT_NE(e.FindObjectOfType<RadarRotate>(), nullptr);
    EXPECT_NE(e.FindObjectOfType<HealthRotation>(), nullptr);
}

// The copy must carry the original's present values, both those the helper gave the lamp and those
// changed afterwards.
TEST(SceneContentTest, CopiesOfALampKeepItsSceneValues) {
    test::PlayerWorld world;
    Lamp* lamp = world.AddLamp();
    // Changed on the live lamp, so a copy made from defaults would fail.
    lamp->BatteryLevel = 2;
    lamp->startChance = 0.3f;
    GameObject* copy = world.engine.Instantiate(&lamp->gameObject());
    Lamp* copied = copy->GetComponent<Lamp>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->BeamMask, "beam");
    EXPECT_EQ(copied->WidthCurve.keys.size(), 2u);
    EXPECT_EQ(copied->BatteryLevel, 2);
    EXPECT_FLOAT_EQ(copied->startChance, 0.3f);
    // The reference is copied as it is: both lamps point at one mask object.
    EXPECT_EQ(copied->Mask.get(), lamp->Mask.get());
}

}  // namespace
}  // namespace nb
