// The player tests' level: the level rig with the progress record, upgrades, HUD, lamp and player built in
// code, and the data assets and the worksheet given as in-memory content.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/scene_loader.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/upgrades.h"
#include "support/level_rig.h"
#include "text/localization_manager.h"

namespace nb::test {

// Character data with the records' own defaults, every weight 1, and three combo steps.
inline const char* kCharacterData = R"({
  "StartBreakingChance": 0.1, "UpBreakingChance": 0.05, "RepairsTapCount": 10, "CheckSeconds": 10,
  "beaconAbility": {"Weight": 1}, "radarAbility": {"Weight": 1}, "batteryAbility": {"Weight": 1},
  "headshotAbility": {"Weight": 1}, "powerAbility": {"Weight": 1}, "secondChanceAbility": {"Weight": 1},
  "rechargeAbility": {"Weight": 1},
  "ShowComboTime": 1,
  "Combo": [ {"Kills": 3, "Time": 0.5, "Modifier": 1.2, "Name": "ID_COMBO_STEP_1"},
             {"Kills": 5, "Time": 2, "Modifier": 1.5, "Name": "ID_COMBO_STEP_2"},
             {"Kills": 8, "Time": 4, "Modifier": 2, "Name": "ID_COMBO_STEP_3"} ]
})";

// The texts the player's labels look up.
inline const char* kSheet = R"(<?xml version="1.0" encoding="utf-8"?>
<localizations>
  <sheet name="Level" languages="en">
    <string id="ID_COMBO" description="d"><translation language="en">x{0}</translation></string>
    <string id="ID_COMBO_STEP_1" description="d"><translation language="en">DOUBLE</translation></string>
    <string id="ID_COMBO_STEP_2" description="d"><translation language="en">TRIPLE</translation></string>
    <string id="ID_COMBO_STEP_3" description="d"><translation language="en">ULTRA</translation></string>
    <string id="ID_RADAR_ABILITY_DESCRIPTION" description="d"><translation language="en">Radar every {0} s</translation></string>
    <string id="ID_BATTERY_ABILITY_DESCRIPTION" description="d"><translation language="en">{0} charge after {1} s</translation></string>
    <string id="ID_HEADSHOT_ABILITY_DESCRIPTION" description="d"><translation language="en">Headshot every {0} s</translation></string>
    <string id="ID_DAMAGEUP_ABILITY_DESCRIPTION" description="d"><translation language="en">+{0}% damage</translation></string>
    <string id="ID_RECHARGE_ABILITY_DESCRIPTION" description="d"><translation language="en">+{0}% recharge</translation></string>
    <string id="ID_BEACON_ABILITY_DESCRIPTION" description="d"><translation language="en">Beacon {0}</translation></string>
  </sheet>
</localizations>
)";

// A world of three levels at the level points 0, 1 and 2, each one long hold-out wave.
inline const char* kLevels = R"({
  "Worlds": [ { "WorldId": 0, "SceneName": "Test", "Levels": [
      { "LevelId": 0, "LevelPoint": 0, "type": "hold_out", "Waves": [ {"Length": 600, "type": "hold_out"} ] },
      { "LevelId": 1, "LevelPoint": 1, "type": "hold_out", "Waves": [ {"Length": 600, "type": "hold_out"} ] },
      { "LevelId": 2, "LevelPoint": 2, "type": "hold_out", "Waves": [ {"Length": 600, "type": "hold_out"} ] }
  ] } ]
})";

class PlayerWorld : public LevelRig {
public:
    explicit PlayerWorld(uint64_t seed = 1, double frameSeconds = 1.0 / 60.0) : LevelRig(seed, frameSeconds) {
        engine.resources().AddSource("CharacterData", kCharacterData);
        engine.resources().AddSource("UpgradesData", "{}");
        engine.resources().AddSource("LevelsEditor", kLevels);
        engine.resources().AddSource("PlayerTestSheet", kSheet);
    }

    // The progress record and the upgrades, loaded from the content above (run a frame before use).
    void AddProgress() {
        GameObject* g = Object("Localization");
        g->SetActive(false);
        g->AddComponent<LocalizationManager>()->localizationFile = "PlayerTestSheet";
        g->SetActive(true);
        characters = Add<CharacterManager>("Characters");
        upgrades = Add<UpgradesManager>("Upgrades");
    }

    // A lamp with its masks, darkness images, beam borders, mask scaler and spot light.
    Lamp* AddLamp(GameObject* owner = nullptr) {
        GameObject* g = owner ? owner : Object("Lamp");
        Lamp* lamp = g->AddComponent<Lamp>();
        // Scenes give the lamp a full battery; at 0 it would report an empty battery every frame until
        // the level initializes it.
        lamp->Capacity = lamp->MaxCapacity = 100;
        lamp->BeamMask = "beam";
        lamp->OffMask = "off";
        lamp->WidthCurve.keys = {{0, 0.5f}, {1, 2}};
        lamp->Mask = Child<SoftMask>("Mask");
        lamp->RadarMask = Child<SoftMask>("RadarMask");
        lamp->RadarMaskImage = Child<Image>("RadarMaskImage");
        lamp->LampImages = {Child<Image>("Dark1"), Child<Image>("Dark2")};
        lamp->leftBorder = &Object("LeftBorder")->transform();
        lamp->RightBorder = &Object("RightBorder")->transform();
        lamp->LampMask = &Object("LampMask")->transform();
        lamp->BeamLight = Child<Light>("BeamLight");
        return lamp;
    }

    // The HUD with the labels, animators and buttons the player and lamp write to.
    GameUI* AddHud() {
        GameUI* ui = Add<GameUI>("HUD");
        ui->Charge = Child<Image>("Charge");
        ui->BrokenButton = Object("BrokenButton");
        ui->BrokenButton->SetActive(false);
        ui->LevelNumber = Child<Text>("LevelNumber");
        ui->KilledEnemies = Child<Text>("KilledEnemies");
        ui->TimeLeft = Child<Text>("TimeLeft");
        ui->ComboName = Child<Text>("ComboName");
        ui->ComboCount = Child<Text>("ComboCount");
        ui->ComboNameAnimator = Child<Animator>("ComboNameAnimator");
        ui->ComboCountAnimator = Child<Animator>("ComboCountAnimator");
        return ui;
    }

    // A player at the origin facing +z, holding `lamp`.
    Player* AddPlayer(Lamp* lamp) {
        Player* player = Add<Player>("Player");
        player->lamp = lamp;
        player->RadarObj = Object("RadarObj");
        player->RadarImage = Object("RadarImage");
        player->BeamImage = Object("BeamImage");
        player->RadarAnimator = Child<Animator>("RadarAnimator");
        player->PlayerAnimator = Child<Animator>("PlayerAnimator");
        player->LampAnimator = Child<Animator>("LampAnimator");
        return player;
    }

    // A level controller with level points at the given positions, a spawner, and a scene loader with
    // level `level` of the test world selected.
    LevelController* AddLevel(const std::vector<Vector3>& points, int level = 0) {
        AddSceneLoader(Object("SceneLoader"));
        loader->Select(0, level);
        spawner = Add<Spawner>("Spawner");
        controller = Add<LevelController>("Level");
        GameObject* parent = Object("Points");
        AddLevelPoints(parent, points);
        controller->Points = parent;
        controller->FindLevelPoints();
        controller->spawner = spawner;
        return controller;
    }
};

}  // namespace nb::test
