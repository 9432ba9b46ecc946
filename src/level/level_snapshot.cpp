// The snapshot's capture of the live level: the selection, the wave, the run's points, the lamp, the player
// and the living enemies.
#include "level/level_snapshot.h"

#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/level_selection.h"

namespace nb {

// Copies the running level's state into a SaveSceneData record. LookUp must run first, since
// LevelLoaded and CaptureLevel read only the references it stored. LevelLoaded tells whether the
// whole set was found, while CaptureLevel tolerates gaps and fills what it can. The capture reads
// from the level's objects and changes none of them.
void LevelSnapshot::Fields(FieldTable<LevelSnapshot>& f) {
    f.Inherit<SaveSceneManager>();
}

void LevelSnapshot::Methods(MethodTable<LevelSnapshot>& m) {
    m.Add("EnableSaveGame", &LevelSnapshot::EnableSaveGame)
        .Add("DisableSaveGame", &LevelSnapshot::DisableSaveGame)
        .Add("SaveGame", &LevelSnapshot::SaveGame);
}

void LevelSnapshot::LookUp() {
    Engine& e = engine();
    // Unlike the hub's look-up, this overwrites every reference, so objects from an earlier scene
    // are not kept.
    _player = e.FindObjectOfType<Player>();
    _lamp = e.FindObjectOfType<Lamp>();
    _spawner = e.FindObjectOfType<Spawner>();
    _sceneLoader = e.FindObjectOfType<LevelSelection>();
    _levelController = e.FindObjectOfType<LevelController>();
}

bool LevelSnapshot::LevelLoaded() const {
    // A look-up of LevelController does not find the tutorial's hub, so a tutorial scene without
    // the story's hub does not count as loaded.
    return _player && _lamp && _spawner && _sceneLoader && _levelController;
}

std::vector<Enemie*> LevelSnapshot::GetEnemiesInLevel() {
    return engine().FindObjectsOfType<Enemie>();
}

void LevelSnapshot::CaptureLevel(SaveSceneData& data) {
    // Each source is tested on its own. When one is missing, its fields in data keep the values
    // they came in with.
    if (LevelSelection* loader = _sceneLoader.get()) {
        if (loader->SelectedWorld) data.WorldID = loader->SelectedWorld->WorldId;
        if (loader->SelectedLevel) data.LevelID = loader->SelectedLevel->LevelId;
    }
    if (Spawner* spawner = _spawner.get()) data.WaveID = spawner->CurentWave;
    if (LevelController* lc = _levelController.get()) data.PointsInLevel = lc->PointsInLevel();
    // Assign replaces the earlier contents, so capturing twice into the same record does not
    // double the abilities.
    if (Spawner* spawner = _spawner.get())
        data.abilityItemsGenerated.assign(spawner->abilityItemsGenerated.begin(),
                                          spawner->abilityItemsGenerated.end());
    if (Lamp* lamp = _lamp.get()) {
        LampLevelData& l = data.lampLevelData;
        l.CurentCapacity = lamp->Capacity;
        l.ItsOff = lamp->ItsOff;
        l.BatteryReady = lamp->BatteryReady;
        l.Backlight = false;  // a resumed level never starts inside a backlight flash
        l.IsBroken = lamp->IsBroken;
        l.BatteryLevel = lamp->BatteryLevel;
        l.RechargeLevel = lamp->RechargeLevel;
        l.PowerLevel = lamp->PowerLevel;
    }
    if (Player* player = _player.get()) {
        // Besides cooldowns and levels, the position and rotation are stored, so the record holds
        // where the player stood and which way they faced.
        PlayerLevelData& p = data.playerLevelData;
        p.RadarCooldown = player->RadarCooldown;
        p.HeadshotCooldown = player->HeadshotCooldown;
        p.RadarLevel = player->RadarLevel;
        p.Beacon = player->Baacon;
        p.HeadshotLevel = player->HeadshotLevel;
        p.KilledEnemies = player->KilledEnemies;
        p.SecondChance = player->SecondChance;
        p.SecondChanceUse = player->SecondChanceUse;
        p.CurentPosition = player->transform().position();
        p.CurentRotation = player->transform().rotation();
    }
    if (Spawner* spawner = _spawner.get()) {
        data.KillEnemiesInLevel = spawner->SpawnKill;
        data.SpawnedEnemies = spawner->Spawn;
    }

    // Filled apart and then moved in, so the list replaces the old one whole; with no enemies it
    // becomes empty.
    std::vector<SpawnedEnemie> enemies;
    // An enemy is reduced to its prefab name, health and position. Paralysis, burning and the
    // scenario step are not recorded.
    for (Enemie* e : GetEnemiesInLevel())
        enemies.push_back({e->PrefabName, e->Health, e->transform().position()});
    data.EnemiesInLevel = std::move(enemies);
}

}  // namespace nb
