// The wave spawner: runs a level's waves and places enemies on a ring of spawn points around the player.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "player/player_level.h"
#include "progress/level_data.h"

namespace nb {

class Player;
class Lamp;
class LevelController;
class LevelHud;
class LevelSelection;
class CharacterManager;
class SaveSceneManager;
struct SpawnedEnemie;
class Enemie;

// The run-time pairing of a loaded enemy template with its weight, for the wave being played.
struct Enemies {
    Ref<Enemie> enemie;
    int Weight = 0;
    Enemies(Enemie* e, int weight);
};

// On weighting volumes: a spawn point inside one enters the pool Weight times.
class DirectionWeight : public Component {
public:
    int Weight = 1;
    static void Fields(FieldTable<DirectionWeight>& f);
};

class Spawner : public PlayerSpawner {
public:
    bool EnableSpawner = true;
    Ref<Player> player;
    Ref<Lamp> PlayerLamp;
    Ref<LevelController> levelController;  // editor-set
    std::vector<Enemies> enemies;
    std::vector<std::shared_ptr<Wave>> waves;
    Ref<LevelHud> UI;  // editor-set
    float MinSeconds = 0, MaxSeconds = 0;
    int startVave = 0;
    bool KeepStartVave = false;  // set by the resume: the next level start begins at startVave, even in survival
    float _timeToSpawn = 0;
    std::shared_ptr<const GameLevels> _gameLevels;
    Ref<LevelSelection> _sceneLoader;
    Ref<CharacterManager> _characterManager;
    Ref<SaveSceneManager> SaveManager;
    int _record = 0;
    int CurentWave = 0;
    bool FirstWave = true;
    std::vector<Vector3> SpavnerPoints;
    LayerMask NoSpawnMask;
    LayerMask EnemyMask;
    LayerMask WeightMask;
    float Distance = 7;
    bool TapToContinue = false;
    Ref<GameObject> TapToContinueObj;
    std::array<Ref<GameObject>, 2> TapToContinueObjType;
    int Length = 0;
    bool AbulytyGenerated = false;
    std::array<int, 3> abilityItemsGenerated{};
    float pointLength = 1.5f;

    void StartNewLevel() override;
    void StopSpawner() override;
    // Rebuilds the spawn-point pool on a ring of `radius` around SpawnPoint.
    void SetSpawnPoints(float radius);
    // Rebuilds `enemies` from the kinds of waves[wave].
    void SetWaveEnemies(int wave);
    // The index in `waves` of wave number `wave`: itself, survival's last wave past the end of the list
    // (it repeats), or -1 when the level has no such wave.
    int WaveIndex(int wave) const;
    // Appends the template "Enemies/" + enemie (none when missing) with its weight.
    void AddEnemie(const std::string& enemie, int weight);
    // Draws the level's ability offer; entries the pool cannot fill are -1.
    void GenereteAbility();
    // Opens the ability window at a level's end unless it is the world's last level; always false.
    bool ShowAbilityWindow(bool firstWave);
    // Stores the survival record when it is beaten and reports the survival defeat.
    void SaveSurvivalRecord();
    // The most living enemies a snapshot may bring back (far above any wave's own).
    static constexpr std::size_t kMaxResumedEnemies = 256;
    // Re-creates the living enemies of a snapshot (up to kMaxResumedEnemies), without spawn sounds or
    // spawn counts.
    void SpawnLoadedEnemies(const std::vector<SpawnedEnemie>& saved);
    // The continue prompt's button: lets the level routine go on and hides the prompt.
    void TapContinue();

    // True in survival mode (the running level's id is -1).
    bool IsSurvival() const;

    static void Fields(FieldTable<Spawner>& f);
    static void Methods(MethodTable<Spawner>& m);

protected:
    void Start() override;
    void Update() override;

private:
    // The spawn ring and its free points, through the engine's gizmos while the debug overlay is on.
    void DrawSpawnGizmos();
    Routine StartWawe();
    Routine SpawnEnemies();
    // The synchronous parts of a wave, between the routine's waits.
    void SetUpWave(int i, const Wave& w);
    void ShowKillWave(int i, const Wave& w);
    void ShowHoldOutWave(int i, const Wave& w);
    void EndWave(int i);
    void ShowTapToContinue(int i);
    void FinishLevel();
    bool AfterTutorial() const;
    // An enemy's attack on the player is being resolved (or the level is lost).
    bool AttackUnderWay() const;
    void LookUp();
    // The weighted index list of the current `enemies`.
    std::vector<int> BuildWeightedList() const;
    int DefaultSpawnWeight();
    void FireWaveNumberStart();
    // The wave banner's number and word for wave i ("Level 5" opening a story level, "Wave 2" after).
    void ShowWaveTitle(int i);
    GameObject* CreateEnemy(Enemie& prototype, Vector3 position);

    RoutineHandle _wave, _spawn;
    SetupErrors errors_;
    int enemiesVersion_ = 0;  // bumped whenever `enemies` is rebuilt
    int waveSerial_ = 0;      // bumped at every wave setup, so empty-pool errors are logged once per wave
    int poolErrorWave_ = -1, listErrorWave_ = -1;
};

}  // namespace nb
