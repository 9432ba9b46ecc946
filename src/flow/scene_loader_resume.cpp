// The scene loader's resume of a saved level: the snapshot's world scene is loaded and its values are put
// back into the new level's components.
#include <algorithm>
#include <string>

#include "flow/game_manager.h"
#include "flow/scene_loader.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "progress/stored_record.h"

namespace nb {

namespace {
constexpr const char* kSurvivalScene = "Old Gas Station";
constexpr double kLogoSeconds = 2;
}  // namespace

bool SceneLoader::CanResume(const SaveSceneData& d, std::string& why) const {
    const GameLevels* levels = Levels();
    if (!levels) {
        why = "there is no level content";
        return false;
    }
    const LevelData* level = nullptr;
    if (d.LevelID == -1) {
        level = &levels->SurvivalLevel;
    } else if (d.WorldID < 0 || d.WorldID >= static_cast<int>(levels->Worlds.size())) {
        why = "it names world " + std::to_string(d.WorldID) + ", and the content has " +
              std::to_string(levels->Worlds.size());
        return false;
    } else if (const WorldData& w = levels->Worlds[static_cast<std::size_t>(d.WorldID)];
               d.LevelID < 0 || d.LevelID >= static_cast<int>(w.Levels.size())) {
        why = "it names level " + std::to_string(d.LevelID) + " of world " + std::to_string(d.WorldID) +
              ", which has " + std::to_string(w.Levels.size());
        return false;
    } else {
        level = &w.Levels[static_cast<std::size_t>(d.LevelID)];
    }
    // Survival's waves never run out (the last one repeats), so any wave from 0 on is one it can reach.
    const bool survival = d.LevelID == -1;
    if (d.WaveID < 0 || (!survival && d.WaveID >= static_cast<int>(level->Waves.size()))) {
        why = "it names wave " + std::to_string(d.WaveID) + " of a level with " + std::to_string(level->Waves.size());
        return false;
    }
    return true;
}

void SceneLoader::BoundRunLevels(SaveSceneData& data) {
    // A run is offered one ability at the end of each story level it has played (the level it stands in
    // included, for a save made between the choice and the next level), and none in survival; a snapshot
    // naming more picks than that is not the game's own, and its levels would multiply the lamp's power.
    const int offers = data.LevelID < 0 ? 0 : mathf::AddSaturated(data.LevelID, 1);
    std::string clipped;
    auto bound = [&](int& level, const char* name) {
        if (level >= 0 && level <= offers) return;
        clipped += (clipped.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(level);
        level = std::clamp(level, 0, offers);
    };
    bound(data.playerLevelData.RadarLevel, "RadarLevel");
    bound(data.playerLevelData.HeadshotLevel, "HeadshotLevel");
    bound(data.lampLevelData.BatteryLevel, "BatteryLevel");
    bound(data.lampLevelData.RechargeLevel, "RechargeLevel");
    bound(data.lampLevelData.PowerLevel, "PowerLevel");
    if (!clipped.empty())
        engine().log().Warning("SceneLoader: the snapshot's ability levels (" + clipped +
                               ") are more than its run was offered; each is held at " + std::to_string(offers));
}

Routine SceneLoader::SaveLoadLevelScene() {
    co_await AwaitContent();

    if (LoadingUI) LoadingUI->SetActive(true);
    if (!_firstStart) {
        if (Logo) Logo->SetActive(true);
        co_await Wait::Seconds(kLogoSeconds);
        if (Logo) Logo->SetActive(false);
        _firstStart = true;
    } else {
        co_await Wait::Frame();
    }
    if (LoadingBar) LoadingBar->SetActive(true);
    SaveSceneManager* saves = _saveManager.get();
    const GameLevels* levels = Levels();
    if (!saves || !levels) {
        engine().log().Error("SceneLoader.SaveLoadLevelScene: no snapshot manager or level content");
        ShowLoading(false);
        co_return;
    }
    // The copy the restore reads: the save loop may write SvData meanwhile, never LdData.
    SaveSceneData data = saves->LdData;
    std::string why;
    if (!CanResume(data, why)) {
        engine().log().Error("SceneLoader.SaveLoadLevelScene: the snapshot cannot be resumed: " + why);
        record::DropRun(engine().settings());
        ShowLoading(false);
        co_return;
    }
    BoundRunLevels(data);

    // A survival snapshot (level -1) is the survival level, played in its own scene; the world only says
    // which world the menu shows afterwards.
    const bool survival = data.LevelID == -1;
    const WorldData* world = nullptr;
    if (data.WorldID >= 0 && data.WorldID < static_cast<int>(levels->Worlds.size()))
        world = &levels->Worlds[static_cast<std::size_t>(data.WorldID)];
    else
        world = StoredWorld();
    SelectedLevel = std::make_shared<LevelData>(
        survival ? levels->SurvivalLevel : world->Levels[static_cast<std::size_t>(data.LevelID)]);
    SceneName = survival ? std::string(kSurvivalScene) : world->SceneName;
    SetFill(0);
    bool loaded = false;
    co_await LoadScene(SceneName, {}, loaded);
    if (!loaded) co_return;
    SelectedWorld = world;

    Spawner* spawner = _spawner.get();
    Player* player = _player.get();
    Lamp* lamp = _lamp.get();
    LevelController* controller = _levelController.get();
    GameUI* ui = _levelUI.get();
    if (!spawner || !player || !lamp || !controller || !ui) {
        engine().log().Error("SceneLoader.SaveLoadLevelScene: the scene '" + SceneName +
                             "' lacks a level component; the saved level is not resumed");
        record::DropRun(engine().settings());
        ShowLoading(false);
        co_return;
    }

    // Nothing is saved until every value is back: the first wave's start would otherwise write wave 0 and
    // no enemies over the good file.
    saves->HoldSaves(true);

    // An offer of no ability at all is one the level never drew (saved on the way to the next point):
    // the level draws its own at its first kill wave.
    bool offered = false;
    for (std::size_t i = 0; i < spawner->abilityItemsGenerated.size(); ++i) {
        const int item = i < data.abilityItemsGenerated.size() ? data.abilityItemsGenerated[i] : -1;
        spawner->abilityItemsGenerated[i] = item;
        offered |= item >= 0;
    }
    spawner->AbulytyGenerated = offered;
    spawner->startVave = data.WaveID;
    spawner->KeepStartVave = true;
    controller->Initialize();
    player->SetNextPoint();
    spawner->StartNewLevel();
    spawner->SpawnLoadedEnemies(data.EnemiesInLevel);
    spawner->Spawn = data.SpawnedEnemies;
    spawner->SpawnKill = data.KillEnemiesInLevel;
    // The freshly loaded level has counted nothing yet: the saved run's points are all it has.
    controller->AddPoints(data.PointsInLevel);
    player->KilledEnemies = data.KillEnemiesInLevel;
    // Written once the saved kills and points are back: the wave's start above showed a fresh level's.
    ui->SetKilledText();
    player->transform().SetRotation(data.playerLevelData.CurentRotation);

    const PlayerLevelData& p = data.playerLevelData;
    auto restorePlayer = [&] {
        player->RadarCooldown = p.RadarCooldown;
        player->HeadshotCooldown = p.HeadshotCooldown;
        player->RadarLevel = p.RadarLevel;
        player->HeadshotLevel = p.HeadshotLevel;
        player->SecondChance = p.SecondChance;
        player->SecondChanceUse = p.SecondChanceUse;
        player->Baacon = p.Beacon;
        if (p.RadarLevel >= 1) player->Radar = true;
        if (p.HeadshotLevel >= 1) player->Headshot = true;
    };
    const LampLevelData& l = data.lampLevelData;
    auto restoreLamp = [&] {
        lamp->Capacity = l.CurentCapacity;
        lamp->ItsOff = l.ItsOff;
        lamp->BatteryReady = l.BatteryReady;
        lamp->Backlight = false;
        lamp->IsBroken = l.IsBroken;
        lamp->ToggleLamp();
    };
    restorePlayer();
    lamp->BatteryLevel = l.BatteryLevel;
    lamp->RechargeLevel = l.RechargeLevel;
    lamp->PowerLevel = l.PowerLevel;
    restoreLamp();
    player->Initialize();
    // Starting the player starts its lamp afresh (a full battery, lit, mended): the saved charge and
    // state go back on top of that, with the derived values already computed from the saved levels.
    restorePlayer();
    restoreLamp();
    if (l.IsBroken) ui->OpenBrokenButton();  // a broken lamp is mended through its button
    // The power-up counts stay as stored: the snapshot's may be older than a power-up used since.
    ui->Initialize();
    ShowLoading(false);
    saves->HoldSaves(false);
}

}  // namespace nb
