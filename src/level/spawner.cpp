// The wave spawner: the level routine that walks the waves, the spawn routine, the ring, the ability offer.
#include "level/spawner.h"

#include <cmath>
#include <string>

#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/level_hud.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/format.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/abilities.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/level_selection.h"
#include "progress/snapshot.h"
#include "progress/stored_record.h"
#include "text/localization_manager.h"

namespace nb {

Enemies::Enemies(Enemie* e, int weight) : enemie(e), Weight(weight) {}

namespace {

// Runs a level as two cooperating routines. StartWawe walks the waves: it sets up each one, waits
// for its kills or its time, pauses, and at the end shows the result. SpawnEnemies loops beside it
// and creates enemies on a ring of weighted points. They meet in shared members: EnableSpawner and
// Length open and close the spawning, Spawn counts the enemies made, and SpawnKill must reach the
// wave's length before a kill wave ends. The level's waves and LevelId have to be in place before
// StartNewLevel.
constexpr float kTwoPi = 6.2831855f;
constexpr float kProbeRadius = 0.2f;  // radius of the sphere that tests a ring point

// The text of a localization id in the current language (the id itself when no worksheet is loaded).
std::string Localized(std::string_view id) {
    LocalizationManager* manager = LocalizationManager::Instance();
    if (!manager) return std::string(id);
    StringInfoPtr info = manager->GetString(id, "");
    // An id without a text is shown as it stands, so the HUD reads "ID_WAVE" and not a blank.
    return info ? info->stringValue() : std::string(id);
}

}  // namespace

void DirectionWeight::Fields(FieldTable<DirectionWeight>& f) {
    f.Add("Weight", &DirectionWeight::Weight);
}

// The waves and the running counters are not among the fields: the level controller supplies the
// waves, and the routines here keep the counters.
void Spawner::Fields(FieldTable<Spawner>& f) {
    f.Add("EnableSpawner", &Spawner::EnableSpawner)
        .Add("player", &Spawner::player)
        .Add("PlayerLamp", &Spawner::PlayerLamp)
        .Add("levelController", &Spawner::levelController)
        .Add("UI", &Spawner::UI)
        .Add("MinSeconds", &Spawner::MinSeconds)
        .Add("MaxSeconds", &Spawner::MaxSeconds)
        .Add("NoSpawnMask", &Spawner::NoSpawnMask)
        .Add("EnemyMask", &Spawner::EnemyMask)
        .Add("WeightMask", &Spawner::WeightMask)
        .Add("Distance", &Spawner::Distance)
        .Add("TapToContinueObj", &Spawner::TapToContinueObj)
        .Add("TapToContinueObjType", &Spawner::TapToContinueObjType)
        .Add("Length", &Spawner::Length)
        .Add("pointLength", &Spawner::pointLength);
}

void Spawner::Methods(MethodTable<Spawner>& m) {
    m.Add("TapContinue", &Spawner::TapContinue)
        .Add("StartNewLevel", &Spawner::StartNewLevel)
        .Add("StopSpawner", &Spawner::StopSpawner);
}

// Relies on the controller's LevelId, so that must be set before the level starts. Without a
// controller the level counts as a story level.
bool Spawner::IsSurvival() const {
    return levelController && levelController->LevelId == -1;
}

// An enemy's attack holds GameOver for as long as it runs, so the flag can still fall back to
// false after a rescue.
bool Spawner::AttackUnderWay() const {
    return UI && UI->GameOver;
}

bool Spawner::AfterTutorial() const {
    return CharacterManager::CombatTutorialCompleted;
}

// Fills only what is still missing: a level may be started in the very frame its scene activates, before
// this component's first frame.
void Spawner::LookUp() {
    Engine& e = engine();
    if (!player) player = e.FindObjectOfType<Player>();
    if (!PlayerLamp) PlayerLamp = e.FindObjectOfType<Lamp>();
    if (!_sceneLoader) _sceneLoader = e.FindObjectOfType<LevelSelection>();
    if (!SaveManager) SaveManager = e.FindObjectOfType<SaveSceneManager>();
    if (!_characterManager) _characterManager = e.FindObjectOfType<CharacterManager>();
    if (!_gameLevels) _gameLevels = e.resources().Load<GameLevels>("LevelsEditor");
}

void Spawner::Start() {
    LookUp();
}

void Spawner::Update() {
    DrawSpawnGizmos();
    // Developer shortcut: holding S ends the running kill wave.
    if (engine().Service<Input>().GetKey(Key::S)) {
        // Both counters jump past the length of any wave shorter than 999, so the two waits of a
        // kill wave in StartWawe end on their next frame.
        Spawn = 999;
        SpawnKill = 999;
        FirstWave = false;
    }
}

// Starts the two routines that together play the level. LookUp comes first because both use the
// references it fills.
void Spawner::StartNewLevel() {
    LookUp();
    if (AfterTutorial()) EnableSpawner = true;
    _wave = StartRoutine(StartWawe());
    _spawn = StartRoutine(SpawnEnemies());
    // Survival reports its own start event in StartWawe, once its starting wave is known.
    if (IsSurvival()) return;
    const bool selected = _sceneLoader && _sceneLoader->SelectedLevel && _sceneLoader->SelectedWorld;
    if (!errors_.Check(selected, *this, "no selected world and level for the level start event")) return;
    // Both ids count from 0 and are reported from 1: level 0 of world 2 gives "Loc_start_01_03".
    std::string event = Format("Loc_start_{0:d2}_{1:d2}", _sceneLoader->SelectedLevel->LevelId + 1,
                               _sceneLoader->SelectedWorld->WorldId + 1);
    engine().analytics().ReportEvent(event);
    engine().log().Info(event);
}

// Ends the wave and the spawn routine together; SpawnEnemies has no exit of its own.
void Spawner::StopSpawner() {
    StopAllRoutines();
}

// Uses the selected world's WorldId as an index into the content's Worlds, so ids must match
// positions there. When that fails the weight is 1, which puts each free point into the pool once.
int Spawner::DefaultSpawnWeight() {
    const WorldData* selected = _sceneLoader ? _sceneLoader->SelectedWorld : nullptr;
    if (!errors_.Check(_gameLevels && selected, *this, "no level content or selected world; spawn weight 1"))
        return 1;
    const auto id = static_cast<std::size_t>(selected->WorldId);
    if (!errors_.Check(selected->WorldId >= 0 && id < _gameLevels->Worlds.size(), *this,
                       "selected world is not in the level content; spawn weight 1"))
        return 1;
    return _gameLevels->Worlds[id].DefaultSpawnWeight;
}

// Rebuilds the pool of spawn points as evenly spaced places on a circle around SpawnPoint. A
// point's weight is expressed by how often it is stored, so a plain uniform draw from the pool
// respects it.
void Spawner::SetSpawnPoints(float radius) {
    const float circumference = radius * kTwoPi;
    // Radius 6 has a circumference of about 37.7. With a pointLength of 1.5 that makes 25 points;
    // during the tutorial it makes 75, two per unit. The cast drops the fraction.
    const int count =
        AfterTutorial() ? static_cast<int>(circumference / pointLength) : static_cast<int>(circumference * 2);
    engine().log().Info(Format("Length = {0}, Count = {1}", circumference, count));

    SpavnerPoints.clear();
    Physics& physics = engine().Service<Physics>();
    const int defaultWeight = DefaultSpawnWeight();
    for (int k = 0; k < count; ++k) {
        const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(count);
        const Vector3 p{SpawnPoint.x + radius * std::cos(a), 0, SpawnPoint.z + radius * std::sin(a)};
        // Points that touch the NoSpawnMask layers never enter the pool, so a fully blocked ring
        // leaves it empty; SpawnEnemies copes with that.
        if (!physics.OverlapSphere(p, kProbeRadius, NoSpawnMask).empty()) continue;
        int copies = defaultWeight;
        auto weighting = physics.OverlapSphere(p, kProbeRadius, WeightMask);
        if (!weighting.empty()) {
            // The first collider found decides when several weight areas overlap.
            auto* weight = weighting.front()->GetComponent<DirectionWeight>();
            if (errors_.Check(
                    weight != nullptr, *this,
                    "a collider of the weight layers carries no DirectionWeight; default weight used"))
                copies = weight->Weight;
        }
        // A weight of 3 stores the point three times and triples its chance; a weight of 0 or less
        // removes the direction.
        for (int c = 0; c < copies; ++c) SpavnerPoints.push_back(p);
    }
}

int Spawner::WaveIndex(int wave) const {
    if (wave < 0 || waves.empty()) return -1;
    if (static_cast<std::size_t>(wave) < waves.size()) return wave;
    // Survival's last wave stands for every wave after it (a resumed survival may be far past the list).
    return IsSurvival() ? static_cast<int>(waves.size()) - 1 : -1;
}

void Spawner::SetWaveEnemies(int wave) {
    enemies.clear();
    // The new version tells SpawnEnemies to rebuild its weighted list. It is raised before the
    // check, so even a bad index makes the routine drop the old wave's list.
    ++enemiesVersion_;
    if (!errors_.Check(wave >= 0 && static_cast<std::size_t>(wave) < waves.size() && waves[wave], *this,
                       "wave index outside the level's waves"))
        return;
    for (const auto& entry : waves[wave]->enemies)
        if (entry) AddEnemie(entry->Enemie, entry->Weight);
}

void Spawner::AddEnemie(const std::string& enemie, int weight) {
    ++enemiesVersion_;
    // A missing template is logged by the resources and stays in the list as none, so the spawn turn that
    // draws it creates nothing.
    Enemie* prototype = nullptr;
    if (GameObject* t = engine().resources().LoadTemplate("Enemies/" + enemie)) {
        prototype = t->GetComponent<Enemie>();
        if (!prototype)
            engine().log().Error("Spawner: template 'Enemies/" + enemie + "' carries no Enemie");
        else
            prototype->PrefabName = enemie;
    }
    enemies.emplace_back(prototype, weight);
}

// Writes each index into the list as often as its weight says. Weights 5 and 2 give 0,0,0,0,0,1,1,
// so the first kind comes up in 5 of 7 draws; a weight of 0 or less is never drawn.
std::vector<int> Spawner::BuildWeightedList() const {
    std::vector<int> list;
    for (std::size_t i = 0; i < enemies.size(); ++i)
        for (int w = 0; w < enemies[i].Weight; ++w) list.push_back(static_cast<int>(i));
    return list;
}

// Shared by normal spawning and by the loading of saved enemies. It hands the new enemy the scene
// references held here, and returns null when nothing could be instantiated.
GameObject* Spawner::CreateEnemy(Enemie& prototype, Vector3 position) {
    GameObject* made = engine().Instantiate(&prototype.gameObject());
    if (!made) return nullptr;
    made->transform().SetPosition(position);
    if (auto* e = made->GetComponent<Enemie>()) {
        e->spawner = this;
        e->player = player;
        e->PlayerLamp = PlayerLamp;
        e->UI = UI;
    }
    return made;
}

// Each turn draws an interval, finds a free point, creates one enemy and then waits out the
// interval. The loop stays alive between waves and idles frame by frame while spawning is closed.
Routine Spawner::SpawnEnemies() {
    co_await Wait::Seconds(1);
    std::vector<int> weighted = BuildWeightedList();
    int builtFor = enemiesVersion_;
    Physics& physics = engine().Service<Physics>();
    for (;;) {
        // Spawn reaching Length closes the gate even before StartWawe has turned EnableSpawner
        // off, so no extra enemy slips in.
        if (!EnableSpawner || Spawn >= Length) {
            co_await Wait::Frame();
            continue;
        }
        _timeToSpawn = engine().random().Range(MinSeconds, MaxSeconds);

        // Draw points until a free one comes up; the interval drawn above stands.
        Vector3 point;
        bool pointFound = false;
        while (!pointFound) {
            if (SpavnerPoints.empty()) {
                // The serial of the wave is remembered, so an empty pool is logged once per wave
                // and not on each frame.
                if (poolErrorWave_ != waveSerial_) {
                    poolErrorWave_ = waveSerial_;
                    engine().log().Error("Spawner on '" + gameObject().name() +
                                         "': the spawn-point pool is empty; nothing is spawned");
                }
                co_await Wait::Frame();
                break;
            }
            point = SpavnerPoints[engine().random().Range(0, static_cast<int>(SpavnerPoints.size()))];
            // One point is tried per frame. The test is made before the wait, so a crowded ring
            // costs time and not a long search within one frame.
            const bool occupied = !physics.OverlapSphere(point, kProbeRadius, EnemyMask).empty();
            co_await Wait::Frame();
            pointFound = !occupied;
        }
        // Reached without a point only when the pool was empty; going back to the top tests the
        // gate again and draws a new interval.
        if (!pointFound) continue;

        // The list follows `enemies`, so a later wave's kinds and weights are drawn as that wave sets them.
        if (builtFor != enemiesVersion_) {
            weighted = BuildWeightedList();
            builtFor = enemiesVersion_;
        }
        if (weighted.empty()) {
            if (listErrorWave_ != waveSerial_) {
                listErrorWave_ = waveSerial_;
                engine().log().Error("Spawner on '" + gameObject().name() +
                                     "': the wave's weighted enemy list is empty; nothing is spawned");
            }
        } else {
            const int id = weighted[engine().random().Range(0, static_cast<int>(weighted.size()))];
            engine().log().Info("enemieId = " + std::to_string(id));
            // EnableSpawner is tested again because the search for a point took at least one
            // frame, in which the wave may have ended.
            if (static_cast<std::size_t>(id) < enemies.size() && EnableSpawner && enemies[id].enemie) {
                if (GameObject* made = CreateEnemy(*enemies[id].enemie, point)) {
                    if (auto* e = made->GetComponent<Enemie>()) e->PlaySpawn();
                    // Counts just the enemies really made. A turn that creates nothing leaves
                    // Spawn alone, so the wave still gets its full number.
                    ++Spawn;
                }
            }
        }
        // The interval is also waited out after a turn that made nothing, which spaces out the
        // retries.
        co_await Wait::Seconds(_timeToSpawn);
    }
}

// Fills the offer's three slots; -1 marks an empty one. A pool that yields two abilities leaves
// the third slot at -1. What the player has in Baacon and SecondChance is passed on to the
// building of the pool.
void Spawner::GenereteAbility() {
    abilityItemsGenerated = {-1, -1, -1};
    if (!errors_.Check(static_cast<bool>(_characterManager), *this,
                       "no CharacterManager; no ability is offered"))
        return;
    const bool beacon = player && player->Baacon;
    const bool secondChance = player && player->SecondChance;
    std::vector<int> pool = AbilityPool(*_characterManager, beacon, secondChance);
    std::vector<int> drawn = DrawAbilities(pool, engine().random());
    for (std::size_t k = 0; k < drawn.size() && k < abilityItemsGenerated.size(); ++k)
        abilityItemsGenerated[k] = drawn[k];
}

bool Spawner::ShowAbilityWindow(bool firstWave) {
    if (firstWave) return false;
    const bool selected = _sceneLoader && _sceneLoader->SelectedLevel && _sceneLoader->SelectedWorld;
    if (!errors_.Check(selected, *this, "no selected world and level; the ability window stays closed"))
        return false;
    // LevelId counts from 0, so in a world of 10 levels the level with id 9 is the last (9 + 1 =
    // 10) and offers no ability.
    const bool lastOfWorld = _sceneLoader->SelectedWorld->Levels.size() ==
                             static_cast<std::size_t>(_sceneLoader->SelectedLevel->LevelId + 1);
    if (lastOfWorld) return false;
    if (!errors_.Check(levelController && UI, *this,
                       "no levelController or UI; the ability window stays closed"))
        return false;
    if (levelController->IsCompleted || UI->GameOver) return false;
    // An offer with nothing in it is no choice at all.
    bool anyOffered = false;
    for (int item : abilityItemsGenerated) anyOffered |= item >= 0;
    if (!anyOffered) return false;
    // Game time stops before the window opens, which also holds the timed wait in StartWawe.
    engine().time().SetTimeScale(0);
    UI->OpenAbilityWindow();
    return false;
}

void Spawner::SaveSurvivalRecord() {
    record::RaiseSurvivalRecord(engine().settings(), _record);
    std::string event = Format("Survival_dead_{0:d2}", mathf::AddSaturated(CurentWave, 1));
    engine().analytics().ReportEvent(event);
    engine().log().Info(event);
}

void Spawner::SpawnLoadedEnemies(const std::vector<SpawnedEnemie>& saved) {
    LookUp();
    std::size_t made = 0, dropped = 0;
    for (const SpawnedEnemie& s : saved) {
        if (s.CurentHealth <= 0) continue;
        // No wave of the game has this many about at once: a snapshot naming more is not the game's
        // own, and re-creating them all would hold the start for minutes.
        if (made == kMaxResumedEnemies) {
            ++dropped;
            continue;
        }
        ++made;
        GameObject* t = engine().resources().LoadTemplate("Enemies/" + s.prefabName);
        Enemie* prototype = t ? t->GetComponent<Enemie>() : nullptr;
        if (!prototype) {
            if (t) engine().log().Error("Spawner: template 'Enemies/" + s.prefabName + "' carries no Enemie");
            continue;
        }
        GameObject* enemy = CreateEnemy(*prototype, s.Position);
        if (auto* e = enemy ? enemy->GetComponent<Enemie>() : nullptr) {
            e->Health = s.CurentHealth;
            e->PrefabName = s.prefabName;
        }
    }
    if (dropped > 0)
        engine().log().Warning("Spawner: the snapshot names " + std::to_string(made + dropped) +
                               " living enemies; only the first " + std::to_string(kMaxResumedEnemies) +
                               " are brought back");
}

// Only sets the flag; StartWawe polls it each frame and restores the time scale itself.
void Spawner::TapContinue() {
    TapToContinue = true;
    if (TapToContinueObj) TapToContinueObj->SetActive(false);
}

// ---------------------------------------------------------------------------------------------------------
// The level routine

void Spawner::FireWaveNumberStart() {
    if (!UI) return;
    errors_.Check(UI->PlayWaveBanner(), *this, "no animation controller on UI.WaveNumber");
}

void Spawner::SetUpWave(int i, const Wave& w) {
    ++waveSerial_;
    // Before anything saves: the snapshot's WaveID is this wave from its first moment.
    CurentWave = i;
    TapToContinue = false;
    MinSeconds = w.SpawnMin;
    MaxSeconds = w.SpawnMax;
    SetWaveEnemies(WaveIndex(i));
    SetSpawnPoints(w.Radius);
    Distance = w.Radius;
    if (errors_.Check(static_cast<bool>(PlayerLamp), *this, "no PlayerLamp")) {
        PlayerLamp->UpChance = w.UpBreakingChance;
        PlayerLamp->startChance = w.StartBreakingChance;
        PlayerLamp->StartBrokenCheck();
    }
    if (IsSurvival()) record::RaiseSurvivalRecord(engine().settings(), i);
}

void Spawner::ShowKillWave(int i, const Wave& w) {
    if (!IsSurvival() && player) player->KilledEnemies = 0;
    CurentWave = i;
    if (levelController) levelController->levelType = w.type;
    if (!errors_.Check(static_cast<bool>(UI), *this, "no UI")) return;
    UI->ShowKillGoal(w.Length, player ? player->KilledEnemies : 0, IsSurvival());
    ShowWaveTitle(i);
}

void Spawner::ShowWaveTitle(int i) {
    // A story level opens with its own number; every later wave, and every wave of survival, with the
    // wave's. The title is written each time: a banner keeps whatever word it was last given.
    const bool opening = !IsSurvival() && i == 0;
    const int levelId = levelController ? levelController->LevelId : 0;
    UI->ShowWaveBanner(opening ? mathf::AddSaturated(levelId, 1) : mathf::AddSaturated(i, 1),
                       Localized(opening ? "ID_LEVEL" : "ID_WAVE"));
}

void Spawner::ShowHoldOutWave(int i, const Wave& w) {
    CurentWave = i;
    if (levelController) levelController->levelType = w.type;
    if (!errors_.Check(static_cast<bool>(UI), *this, "no UI")) return;
    UI->ShowHoldOut(w.Length);
    ShowWaveTitle(i);
}

// Closes a wave of either type: the lamp is repaired and no longer checked, and spawning stops. It
// runs before StartWawe asks whether a further wave exists.
void Spawner::EndWave(int i) {
    if (PlayerLamp) {
        PlayerLamp->StopBrokenCheck();
        PlayerLamp->IsBroken = false;
    }
    if (UI) UI->CloseBrokenButton();
    // Survival never runs out: the last wave is played again, and again.
    if (IsSurvival() && static_cast<std::size_t>(i) + 1 == waves.size() && waves[i])
        waves.push_back(std::make_shared<Wave>(*waves[i]));
    EnableSpawner = false;
}

void Spawner::ShowTapToContinue(int i) {
    // Survival is never at its last wave, so it shows the first of the two prompts.
    const bool lastStoryWave = !IsSurvival() && static_cast<std::size_t>(i) + 1 == waves.size();
    if (errors_.Check(static_cast<bool>(TapToContinueObj), *this, "no TapToContinueObj"))
        TapToContinueObj->SetActive(true);
    if (TapToContinueObjType[1]) TapToContinueObjType[1]->SetActive(lastStoryWave);
    if (TapToContinueObjType[0]) TapToContinueObjType[0]->SetActive(!lastStoryWave);
}

void Spawner::FinishLevel() {
    AbulytyGenerated = false;
    startVave = 0;
    // The level is over: the save on the way to the next point must not carry this level's last wave or
    // its offer into the next one.
    CurentWave = 0;
    abilityItemsGenerated = {-1, -1, -1};
    if (!errors_.Check(static_cast<bool>(UI), *this, "no UI; the level's result is not shown")) return;
    LevelController* controller = UI->ShownLevel() ? UI->ShownLevel() : levelController.get();
    if (errors_.Check(controller != nullptr, *this, "no UI.levelController")) controller->IsCompleted = true;
    if (AfterTutorial())
        UI->ShowResultCompleted();
    else
        UI->ShowResultTutorial();
}

Routine Spawner::StartWawe() {
    const int record = engine().settings().GetInt("SurvivalRecord");
    const bool resumed = KeepStartVave;
    KeepStartVave = false;
    if (IsSurvival()) {
        if (_gameLevels && !resumed)
            for (const SurvivalCheckPoint& c : _gameLevels->survivalCheckPoint)
                if (c.Level <= record) startVave = c.StartedLevel;
        std::string event = Format("Survival_start_{0:d2}", mathf::AddSaturated(startVave, 1));
        engine().analytics().ReportEvent(event);
        engine().log().Info(event);
    }
    int i = startVave;
    for (;;) {
        const int index = WaveIndex(i);
        if (index < 0) {
            co_await Wait::Frame();
            break;
        }
        // Held for the whole wave: the level controller may replace the list meanwhile.
        const std::shared_ptr<Wave> wave = waves[static_cast<std::size_t>(index)];
        if (!wave) {
            errors_.Report(*this, "a wave of the level is none");
            co_await Wait::Frame();
            break;
        }
        const Wave& w = *wave;
        SetUpWave(i, w);

        if (w.type == LevelType::kill_enemies) {
            if (AfterTutorial()) {
                EnableSpawner = true;
                // Left-overs of the previous wave go without dying, so they count for nothing. One that is
                // in the middle of its attack (a hold-out wave can end while it bites) stays to finish it,
                // rescue included: removing it would end its attack routine and leave GameOver set.
                for (Enemie* e : engine().FindObjectsOfType<Enemie>())
                    if (!e->AttackUnderWay()) engine().Destroy(&e->gameObject());
            }
            // Kills made since the last wave (survivors of a hold-out burned in its pause) belong to no
            // wave; counted here they would end this one a kill early. The tutorial's lessons read the
            // running count, so it is left alone there.
            if (AfterTutorial()) SpawnKill = 0;
            if (!AbulytyGenerated) {
                GenereteAbility();
                AbulytyGenerated = true;
            }
            if (AfterTutorial()) {
                if (errors_.Check(static_cast<bool>(SaveManager), *this, "no SaveSceneManager"))
                    SaveManager->EnableSaveGame();
                record::MarkRunResumable(engine().settings());
            }
            ShowKillWave(i, w);
            co_await Wait::Seconds(0.5);
            if (AfterTutorial()) {
                FireWaveNumberStart();
                EnableSpawner = true;
            }
            co_await Wait::Seconds(1);
            Length = w.Length;
            while (Spawn < w.Length) co_await Wait::Frame();
            EnableSpawner = false;
            while (SpawnKill < w.Length) co_await Wait::Frame();
            if (SaveManager) SaveManager->EnableSave = false;
            if (player) player->ResetCombo();
            co_await Wait::Seconds(1);
            Spawn = 0;
            EnableSpawner = false;
            if (AfterTutorial()) SpawnKill = 0;
            if (IsSurvival()) _record = i;
            co_await Wait::Seconds(w.WaitingTime);
        } else {
            ShowHoldOutWave(i, w);
            co_await Wait::Seconds(0.5);
            FireWaveNumberStart();
            EnableSpawner = true;
            co_await Wait::Seconds(0.5);
            // With the two half seconds above the wave lasts its Length from its setup.
            co_await Wait::Seconds(w.Length - 1);
            EnableSpawner = false;
            if (UI) UI->IsLevelPause = true;
            Spawn = 0;
            SpawnKill = 0;
            co_await Wait::Seconds(w.WaitingTime);
        }

        EndWave(i);
        co_await Wait::Seconds(0.5);
        if (UI) {
            if (static_cast<std::size_t>(i) + 1 < waves.size())
                UI->PlayWaveComplete();
            else
                UI->PlayLevelComplete();
        }
        if (AfterTutorial()) {
            ShowTapToContinue(i);
            engine().time().SetTimeScale(0);
            while (!TapToContinue) co_await Wait::Frame();
        }
        co_await Wait::Frame();
        engine().time().SetTimeScale(1);
        co_await Wait::Frame();
        startVave = i;
        // A snapshot may name the last wave an int can count: it is then played again and again.
        i = mathf::AddSaturated(i, 1);
    }

    // Level end: story and tutorial levels only; survival always has a next wave. An enemy may have
    // reached the player at the last moment: its attack is settled first, so a rescue ends the level as
    // usual and a defeat (which stops this routine) ends the run, never both at once.
    while (AttackUnderWay()) co_await Wait::Frame();
    FirstWave = false;
    if (AfterTutorial()) {
        ShowAbilityWindow(FirstWave);
        FirstWave = false;
    }
    // The ability window pauses the game, so this lasts until the player has chosen.
    co_await Wait::Seconds(0.2);
    while (AttackUnderWay()) co_await Wait::Frame();
    FinishLevel();
}

// ---------------------------------------------------------------------------------------------------------
// Debug drawing

void Spawner::DrawSpawnGizmos() {
    Gizmos& gizmos = engine().Service<Gizmos>();
    if (!gizmos.active()) return;
    std::vector<Vector3> ring;
    for (int k = 0; k < 64; ++k) {
        const float a = kTwoPi * static_cast<float>(k) / 64;
        // Sixty-four corners approximate the circle, at the radius of the current wave and
        // slightly above the ground.
        ring.push_back({SpawnPoint.x + Distance * std::cos(a), 0.05f, SpawnPoint.z + Distance * std::sin(a)});
    }
    gizmos.WirePolygon(ring, Color(1, 0.35f, 0.3f, 0.9f));
    // Each free point once, however many copies its weight adds.
    const Vector3* last = nullptr;
    for (const Vector3& p : SpavnerPoints) {
        // Copies of a point are stored one after another, so comparing with the previous one is
        // enough to skip them.
        if (last && last->ExactlyEqual(p)) continue;
        gizmos.WireSphere(p, 0.15f, Color(1, 0.8f, 0.3f, 0.9f));
        last = &p;
    }
}

}  // namespace nb
