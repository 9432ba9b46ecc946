// Test world for the HUD, progress and flow tests: content assets, a boot scene and level scenes.
#pragma once

#include <string>

#include "flow/scene_loader.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "progress/upgrades.h"
#include "support/level_rig.h"

namespace nb::test {

// Two story worlds of three levels each, a two-level tutorial and the survival level.
inline constexpr const char* kLevelsJson = R"({
  "Worlds": [
    { "WorldId": 0, "SceneName": "neighborhood", "randomReward": false, "powers": [1, 0, 2, 0], "powerCount": 1,
      "Levels": [ { "LevelId": 0, "LevelPoint": 0, "type": "kill_enemies", "GoalValue": 5 },
                  { "LevelId": 1, "LevelPoint": 1, "type": "kill_enemies", "GoalValue": 6 },
                  { "LevelId": 2, "LevelPoint": 2, "type": "hold_out", "GoalValue": 30 } ] },
    { "WorldId": 1, "SceneName": "forest", "randomReward": false, "powers": [0, 1, 0, 0], "powerCount": 1,
      "Levels": [ { "LevelId": 0, "LevelPoint": 0 }, { "LevelId": 1, "LevelPoint": 1 },
                  { "LevelId": 2, "LevelPoint": 2 } ] } ],
  "TutorialWorld": { "WorldId": 0, "SceneName": "tutorial",
                     "Levels": [ { "LevelId": 0, "LevelPoint": 0 }, { "LevelId": 1, "LevelPoint": 1 } ] },
  "SurvivalLevel": { "LevelId": -1, "LevelPoint": 0, "type": "kill_enemies" }
})";

// The step lists differ in length: two entries for capacity and rotation speed, one for charging,
// power and width, and none for discharge. Tests can thus reach the end of a list in one or two
// steps and also meet an upgrade that has no steps at all.
inline constexpr const char* kUpgradesJson = R"({
  "CapacityBase": 100, "ChargingBase": 5.5, "DischargeBase": 11, "PowerBase": 90, "WidthBase": 0.2,
  "RotationSpeedBase": 10,
  "CapacityValues": [ { "value": 10, "points": 100 }, { "value": 20, "points": 200 } ],
  "ChargingValues": [ { "value": 1, "points": 50 } ],
  "DischargeValues": [],
  "PowerValues": [ { "value": 5, "points": 300 } ],
  "WidthValues": [ { "value": 0.1, "points": 150 } ],
  "RotationSpeedValues": [ { "value": 1.5, "points": 100 }, { "value": 2.0, "points": 200 } ]
})";

// The four prices differ (110, 120, 130, 140), so an amount tells which one was used. The single
// combo row asks for 3 kills, with a time of 1 and a modifier of 1.5.
inline constexpr const char* kCharacterJson = R"({
  "StartBreakingChance": 0.2, "UpBreakingChance": 0.07, "RepairsTapCount": 6, "CheckSeconds": 8,
  "KillAllPrice": 110, "BacklightPrice": 120, "ParalyzerPrice": 130, "AccumulatorPrice": 140,
  "ShowComboTime": 1.5,
  "Combo": [ { "Kills": 3, "Time": 1, "Modifier": 1.5, "Name": "ID_COMBO_1" } ]
})";

// One root object carries the loader and the four managers. The paths, such as
// "Boot/Loading/Bar/Line", start at that root, so renaming or moving an object here means changing
// its path too. Loading and Bar start inactive, so the references must resolve to objects that are
// not active. "LevelsEditor" is the resource name under which the constructor adds kLevelsJson.
inline constexpr const char* kBootJson = R"({ "objects": [
  { "name": "Boot",
    "components": [
      { "type": "SceneLoader", "LevelsEditor": "LevelsEditor", "LoadingLine": "Boot/Loading/Bar/Line",
        "LoadingUI": "Boot/Loading", "LoadingBar": "Boot/Loading/Bar" },
      { "type": "CharacterManager" }, { "type": "CurrencyManager" }, { "type": "UpgradesManager" },
      { "type": "SaveSceneManager" } ],
    "children": [ { "name": "Loading", "active": false,
                    "children": [ { "name": "Bar", "active": false,
                                    "children": [ { "name": "Line", "components": [ { "type": "Image" } ] } ] } ] } ] }
] })";

// A level scene: level points, the spawner, the player with its lamp and radar, and the HUD.
inline constexpr const char* kLevelSceneJson = R"({ "objects": [
  { "name": "Level",
    "components": [ { "type": "LevelController", "Points": "Level/Points", "spawner": "Spawner#Spawner",
                      "UI": "HUD#GameUI" } ],
    "children": [ { "name": "Points", "children": [ { "name": "P0", "position": [0, 0, 0] },
                                                    { "name": "P1", "position": [10, 0, 0] },
                                                    { "name": "P2", "position": [20, 0, 0] } ] } ] },
  { "name": "Spawner",
    "components": [ { "type": "Spawner", "levelController": "Level#LevelController", "UI": "HUD#GameUI" } ] },
  { "name": "Player",
    "components": [ { "type": "Player", "lamp": "Player/Lamp", "RadarObj": "Player/Radar" } ],
    "children": [ { "name": "Lamp", "components": [ { "type": "Lamp" } ] }, { "name": "Radar" } ] },
  { "name": "HUD",
    "components": [ { "type": "RectTransform" },
      { "type": "GameUI", "levelController": "Level#LevelController", "spawner": "Spawner#Spawner",
        "Content": "HUD/Content", "LevelNumber": "HUD/Content/LevelNumber", "KilledEnemies": "HUD/Content/Kills",
        "TimeLeft": "HUD/Content/Time", "Points": "HUD/Content/Points", "Charge": "HUD/Content/Charge",
        "SurvivalName": "HUD/Content/SurvivalName", "LevelName": "HUD/Content/LevelName",
        "DefeatPanel": "HUD/Defeat", "PointsSurvival": "HUD/Defeat/Points",
        "UpgradesSurvival": "HUD/Defeat/Upgrades", "RestartSurvival": "HUD/Defeat/Restart",
        "RetryLevel": "HUD/Defeat/Retry",
        "CompletedWorldPanel": "HUD/Completed", "PointsLevel": "HUD/Completed/Points",
        "PauseWindow": "HUD/Pause", "UpgradesSrtartLevel": "HUD/UpgradeOffer", "BrokenButton": "HUD/Broken",
        "PowerReward": "HUD/Reward",
        "PowerButtons": [ "HUD/Content/KillAll", "HUD/Content/Backlight", "HUD/Content/Paralyzer",
                          "HUD/Content/Accumulator" ],
        "DebugObjects": [ "HUD/Debug" ] } ],
    "children": [
      { "name": "Content", "active": false, "children": [
          { "name": "LevelNumber", "components": [ { "type": "Text" } ] },
          { "name": "Kills", "components": [ { "type": "Text" } ] },
          { "name": "Time", "components": [ { "type": "Text" } ] },
          { "name": "Points", "components": [ { "type": "Text" } ] },
          { "name": "Charge", "components": [ { "type": "Image" } ] },
          { "name": "SurvivalName", "active": false }, { "name": "LevelName" },
          { "name": "KillAll" }, { "name": "Backlight" }, { "name": "Paralyzer" }, { "name": "Accumulator" } ] },
      { "name": "Defeat", "active": false, "children": [
          { "name": "Points", "active": false, "components": [ { "type": "Text" } ] },
          { "name": "Upgrades", "active": false }, { "name": "Restart", "active": false },
          { "name": "Retry", "active": false } ] },
      { "name": "Completed", "active": false, "children": [ { "name": "Points", "components": [ { "type": "Text" } ] } ] },
      { "name": "Pause", "active": false }, { "name": "UpgradeOffer", "active": false },
      { "name": "Broken", "active": false },
      { "name": "Reward", "active": false, "components": [ { "type": "PowerRewardWindow" } ] },
      { "name": "Debug" } ] }
] })";

// A single object without the "objects" list of a scene, since it is added as a resource and not
// registered as a scene. Its position and scale are not the defaults, so a test can tell whether
// the code that creates the window keeps or resets them.
inline constexpr const char* kAbilityWindowJson =
    R"({ "name": "SelectAbilityWindow", "position": [5, 5, 5], "scale": [2, 2, 2],
         "components": [ { "type": "SelectAbilityWindow" } ] })";

// The level rig with the game's content as scene files; Boot() and LoadLevel() build the scenes a test
// needs.
class HudWorld : public LevelRig {
public:
    // Only hands the texts to the engine under the names the game asks for; no scene is loaded
    // yet. A test can still write settings before it calls Boot().
    HudWorld() {
        Resources& r = engine.resources();
        r.AddSource("LevelsEditor", kLevelsJson);
        r.AddSource("UpgradesData", kUpgradesJson);
        r.AddSource("CharacterData", kCharacterJson);
        r.AddSource("Level/SelectAbilityWindow", kAbilityWindowJson);
        engine.RegisterSceneSource("Boot", kBootJson);
        // All four names get the same layout, so what tells two levels apart in a test is the
        // selection made in the loader, not the scene's content.
        for (const char* scene : {"neighborhood", "forest", "tutorial", "Old Gas Station"})
            engine.RegisterSceneSource(scene, kLevelSceneJson);
    }

    // A reference to the engine's own store, not a copy, so a value written through it is seen by
    // the engine.
    Settings& settings() { return engine.settings(); }

    // Loads the boot scene and runs its first frame (the progress record loads there). Stored settings a
    // test wants read at start must be written before.
    void Boot() {
        engine.LoadScene("Boot");
        // The lookups need the scene's objects, so they follow the load. They fill pointers kept
        // by the rig, which stay valid only as long as the Boot object lives. LoadLevel() and
        // LoadTutorial() go through loader, so Boot() has to run before either of them.
        loader = engine.FindObjectOfType<SceneLoader>();
        saves = engine.FindObjectOfType<SaveSceneManager>();
        upgrades = engine.FindObjectOfType<UpgradesManager>();
        characters = engine.FindObjectOfType<CharacterManager>();
        // Runs last, so the pointers are already set when the components take their first step.
        Frame();
    }

    // Loads a level scene at once, selects world `world` and its level `level`, and runs one frame so
    // the scene's components have started.
    void LoadLevel(const std::string& scene, int world, int level) {
        // Loads through the engine and not through the loader, so the steps after it set by hand
        // what the loader must know: the scene's name and the selected level. The boot scene's
        // objects have to survive this call, since loader is used right after it.
        engine.LoadScene(scene);
        engine.SetActiveScene(scene);
        loader->SceneName = scene;
        // -1 is the LevelId of the survival level in kLevelsJson; `world` is ignored in that case.
        if (level == -1)
            loader->SelectSurvival();
        else
            loader->Select(world, level);
        // Comes after the load, when the level's objects exist, and before the frame. The
        // selection is also made by then, so components that read it as they start find the right
        // level; with the frame first they would start on the previous selection or on none.
        FindLevel();
        Frame();
    }

    // Loads the tutorial scene with tutorial level `level` selected, as the tutorial boot does.
    void LoadTutorial(int level) {
        engine.LoadScene("tutorial");
        engine.SetActiveScene("tutorial");
        loader->SceneName = "tutorial";
        // The tutorial world has WorldId 0, just like the first story world, so a world number
        // could not tell them apart and the selection is set directly. This is the address of the
        // loader's own data, not a copy.
        loader->SelectedWorld = &loader->Levels()->TutorialWorld;
        // Makes a copy of the level, so changes a test makes to the selected level leave the
        // loaded data as it was. `level` is used as an index without a check; kLevelsJson has
        // tutorial levels 0 and 1.
        loader->SelectedLevel = std::make_shared<LevelData>(loader->Levels()->TutorialWorld.Levels[level]);
        FindLevel();
        Frame();
    }

    // An unset label gives a readable text instead of a null access, so a failed comparison shows
    // that the reference is missing and not that the label is empty.
    static std::string Str(const Ref<Text>& label) { return label ? label->text : "<no label>"; }
    // Asks for the object's own flag and not its parents': LevelName counts as shown even while
    // Content above it is inactive. An unset reference counts as not shown.
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
};

}  // namespace nb::test
