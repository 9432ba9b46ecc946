// A minimal level for the level-play and tutorial tests, built on the level rig: boot objects, player with
// lamp, HUD, level controller, spawner, camera rig, and enemy templates whose model records the animation
// states it enters.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/scene_loader.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/level_snapshot.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/camera_rig.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "progress/upgrades.h"
#include "support/level_rig.h"
#include "support/world.h"

namespace nb::test {

// On every test model: notes each animation state it enters (the states' time-0 events call these).
class StateRecorder : public Component {
public:
    std::vector<std::string> entered;
    std::vector<double> at;  // game time of each entry
    void Idle_a() { Note("Idle_a"); }
    void Idle_b() { Note("Idle_b"); }
    void Walk_a() { Note("Walk_a"); }
    void Walk_b() { Note("Walk_b"); }
    void Wake_forward() { Note("Wake_forward"); }
    void Scream() { Note("Scream"); }
    void Fell_back() { Note("Fell_back"); }
    void Attack_a() { Note("Attack_a"); }
    void Death_a() { Note("Death_a"); }
    void Note(const char* state) {
        entered.push_back(state);
        at.push_back(engine().time().time());
    }
    static void Methods(MethodTable<StateRecorder>& m) {
        m.Add("Idle_a", &StateRecorder::Idle_a)
            .Add("Idle_b", &StateRecorder::Idle_b)
            .Add("Walk_a", &StateRecorder::Walk_a)
            .Add("Walk_b", &StateRecorder::Walk_b)
            .Add("Wake_forward", &StateRecorder::Wake_forward)
            .Add("Scream", &StateRecorder::Scream)
            .Add("Fell_back", &StateRecorder::Fell_back)
            .Add("Attack_a", &StateRecorder::Attack_a)
            .Add("Death_a", &StateRecorder::Death_a);
    }
};

// A one-step action: `animations` (JSON list of state names) after a delay in [tmin, tmax].
inline std::string Step(const std::string& animations, float tmin = 0, float tmax = 0, bool waitEnd = false) {
    return R"({"animation": [)" + animations + R"(], "TimeMin": )" + std::to_string(tmin) +
           R"(, "TimeMax": )" + std::to_string(tmax) + R"(, "WaitEnd": )" + (waitEnd ? "true" : "false") +
           "}";
}
inline std::string Action(const std::string& steps, bool loop = false) {
    return R"({"Loop": )" + std::string(loop ? "true" : "false") + R"(, "animations": [)" + steps + "]}";
}
// A scenario whose default action is `defaultAction`; `extra` adds members (beam actions).
inline std::string Scenario(const std::string& defaultAction, const std::string& extra = "") {
    return R"({"DefoultAction": )" + defaultAction +
           R"(, "DeathAnimations": ["Death_a"], "AttackAnimations": ["Attack_a"], "IdleAnimations": ["Idle_b"])" +
           (extra.empty() ? "" : ", " + extra) + "}";
}
// Stands where it is: the idle clip has no MoveOn event.
inline std::string IdleScenario() {
    return Scenario(Action(Step(R"("Idle_a")")));
}
inline std::string WalkScenario() {
    return Scenario(Action(Step(R"("Walk_a")")));
}

class LevelFixture : public ::testing::Test {
public:
    LevelRig world{1, 1.0 / 60};
    Engine& engine = world.engine;

    int enemyLayer = -1, invisLayer = -1, bodyLayer = -1, noSpawnLayer = -1, weightLayer = -1;

    // The rig's own: what Build() makes.
    SceneLoader*& loader = world.loader;
    CharacterManager*& characters = world.characters;
    SaveSceneManager*& saves = world.saves;
    Player*& player = world.player;
    Lamp*& lamp = world.lamp;
    GameUI*& ui = world.ui;
    LevelController*& controller = world.controller;
    Spawner*& spawner = world.spawner;
    CameraMovement* rig = nullptr;
    GameObject* points = nullptr;  // the level points' parent
    GameObject* tapPrompt = nullptr;
    GameObject* tapBetweenWaves = nullptr;
    GameObject* tapLastWave = nullptr;

    // The level content: world 0 has three levels (the last on level point 3) and spawn weight 2.
    std::string levelsJson = R"({
        "Worlds": [
          { "WorldId": 0, "SceneName": "neighborhood", "DefaultSpawnWeight": 2,
            "Levels": [ { "LevelId": 0, "LevelPoint": 0 }, { "LevelId": 1, "LevelPoint": 1 },
                        { "LevelId": 2, "LevelPoint": 3 } ] },
          { "WorldId": 1, "SceneName": "forest", "Levels": [ { "LevelId": 0 } ] } ],
        "TutorialWorld": { "WorldId": 0, "Levels": [ {}, {}, {} ] },
        "SurvivalLevel": { "LevelId": -1 },
        "survivalCheckPoint": [ { "Level": 5, "StartedLevel": 4 }, { "Level": 10, "StartedLevel": 9 } ] })";

    void SetUp() override {
        ComponentRegistry::Global().Register<StateRecorder>("StateRecorder");
        enemyLayer = NamedLayer("Enemy", 8);
        invisLayer = NamedLayer("Invis", 9);
        bodyLayer = NamedLayer("EnemyBody", 10);
        noSpawnLayer = NamedLayer("NoSpawn", 11);
        weightLayer = NamedLayer("SpawnWeight", 12);
        auto& res = engine.resources();
        res.AddSource("CharacterData", R"({ "CheckSeconds": 1000, "ShowComboTime": 1,
            "beaconAbility": { "Weight": 1 }, "radarAbility": { "Weight": 1 }, "batteryAbility": { "Weight": 1 },
            "headshotAbility": { "Weight": 1 }, "powerAbility": { "Weight": 1 },
            "secondChanceAbility": { "Weight": 1, "Radius": 2.5 }, "rechargeAbility": { "Weight": 1 },
            "Combo": [ { "Kills": 3, "Time": 0.5, "Modifier": 1.2, "Name": "ID_COMBO_1" },
                       { "Kills": 5, "Time": 2, "Modifier": 1.5, "Name": "ID_COMBO_2" } ] })");
        res.AddSource("Models/Zombie", ModelJson());
        res.AddSource("Level/Points", R"({ "name": "Points",
            "components": [ { "type": "FloatPoints", "Value": "./Label" } ],
            "children": [ { "name": "Label", "components": [ { "type": "TextMesh" } ] } ] })");
        AddEnemyTemplate("Walker", IdleScenario());
    }

    // The layer named `name`, given index `fallback` when the project names no such layer.
    int NamedLayer(const std::string& name, int fallback) {
        int i = engine.LayerIndex(name);
        if (i >= 0) return i;
        engine.SetLayerName(fallback, name);
        return fallback;
    }

    // An enemy template "Enemies/<name>" with 10 health, 10 points and the given scenario.
    void AddEnemyTemplate(const std::string& name, const std::string& scenario, float health = 10) {
        engine.resources().AddSource("Enemies/" + name, R"({ "name": ")" + name + R"(", "layer": "EnemyBody",
            "components": [
              { "type": "Enemie", "Health": )" + std::to_string(health) +
                                                            R"(, "points": 10, "MoveSpeed": 16,
                "ParentModel": "./Body", "HealthBar": "./Bar", "BeaconPoint": "./Beacon",
                "EnemyModels": [ "Models/Zombie" ], "EnemyScenario": [ )" +
                                                            scenario + R"( ] },
              { "type": "SphereCollider", "radius": 0.3, "isTrigger": true },
              { "type": "Rigidbody" } ],
            "children": [ { "name": "Body" }, { "name": "Bar" }, { "name": "Beacon" } ] })");
    }

    // The model: it starts in a silent "Rest"; every other state fires a time-0 event naming itself; walking
    // clips also start the walk, and "Wake_forward" reports its end after one second. "Scream" never reports
    // an end.
    static std::string ModelJson() {
        auto state = [](const std::string& n, bool loop, const std::string& more = "") {
            return R"({ "name": ")" + n + R"(", "length": 1, "loop": )" + (loop ? "true" : "false") +
                   R"(, "events": [ { "time": 0, "function": ")" + n + R"(" } )" + more + "] }";
        };
        const std::string moveOn = R"(, { "time": 0, "function": "MoveOn" })";
        const std::string ends = R"(, { "time": 1, "function": "EndAnimation" })";
        const std::string states = R"({ "name": "Rest", "length": 1 },)" + state("Idle_a", false) + "," +
                                   state("Idle_b", false) + "," + state("Walk_a", false, moveOn) + "," +
                                   state("Walk_b", false, moveOn) + "," + state("Wake_forward", false, ends) +
                                   "," + state("Scream", false) + "," + state("Fell_back", false) + "," +
                                   state("Attack_a", false) + "," + state("Death_a", false);
        return R"({ "name": "Zombie",
            "components": [
              { "type": "Animator", "controller": { "parameters": [ { "name": "Speed", "type": "float" } ],
                  "layers": [ { "name": "Base Layer", "initialState": "Rest", "states": [ )" +
               states + R"( ] } ] } },
              { "type": "EnemyAnimatorEvents" }, { "type": "StateRecorder" } ],
            "children": [ { "name": "Mesh" }, { "name": "Head" } ] })";
    }

    // Builds the level. `afterTutorial` stores the combat tutorial as done before the first frame.
    void Build(bool afterTutorial = true) {
        engine.resources().AddSource("LevelsEditor", levelsJson);
        if (afterTutorial) engine.settings().SetInt("CombatTutorial", 1);

        GameObject* boot = world.Object("Boot");
        world.AddSceneLoader(boot);
        characters = boot->AddComponent<CharacterManager>();
        saves = boot->AddComponent<LevelSnapshot>();
        world.upgrades = boot->AddComponent<UpgradesManager>();

        GameObject* playerObject = world.Object("Player");
        player = playerObject->AddComponent<Player>();
        player->EnemyMask = LayerMask::Of(bodyLayer);
        lamp = world.Object("Lamp", &playerObject->transform())->AddComponent<Lamp>();
        player->lamp = lamp;
        // A lamp that stays lit and does no harm unless a test gives it power.
        lamp->MaxCapacity = lamp->Capacity = 1e6f;
        lamp->DischargingeSpeed = 0;
        lamp->Power = 0;

        GameObject* hud = world.Object("HUD");
        ui = hud->AddComponent<GameUI>();
        ui->KilledEnemies = Label(hud, "KilledEnemies");
        ui->KilledEnemiesObj = &ui->KilledEnemies->gameObject();
        ui->TimeLeft = Label(hud, "TimeLeft");
        ui->TimeLeftObj = &ui->TimeLeft->gameObject();
        ui->WaveNumber = Label(hud, "WaveNumber");
        ui->WaveName = Label(hud, "WaveName");
        ui->Points = Label(hud, "Points");
        ui->BrokenButton = world.Object("BrokenButton", &hud->transform());

        GameObject* level = world.Object("Level");
        points = world.Object("Points", &level->transform());
        world.AddLevelPoints(points, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
        controller = level->AddComponent<LevelController>();
        spawner = level->AddComponent<Spawner>();
        controller->Points = points;
        controller->FindLevelPoints();
        controller->spawner = spawner;
        controller->UI = ui;
        spawner->levelController = controller;
        spawner->UI = ui;
        spawner->EnemyMask = LayerMask::Of(bodyLayer);
        spawner->NoSpawnMask = LayerMask::Of(noSpawnLayer);
        spawner->WeightMask = LayerMask::Of(weightLayer);
        tapPrompt = world.Object("TapToContinue");
        tapBetweenWaves = world.Object("NextWave", &tapPrompt->transform());
        tapLastWave = world.Object("LevelDone", &tapPrompt->transform());
        tapPrompt->SetActive(false);
        spawner->TapToContinueObj = tapPrompt;
        spawner->TapToContinueObjType = {tapBetweenWaves, tapLastWave};
        ui->levelController = controller;
        ui->spawner = spawner;

        GameObject* camera = world.Object("Camera");
        camera->transform().SetPosition({0, 20, 0});
        rig = camera->AddComponent<CameraMovement>();
        rig->Player = &playerObject->transform();
        rig->DeathPosition = &world.Object("DeathView")->transform();

        world.Frame();  // every first-frame step
    }

    static Ref<Text> Label(GameObject* parent, const std::string& name) { return LevelRig::Label(parent, name); }

    // Selects level `level` of world `world` as the scene loader would.
    void Select(int worldId, int level) { loader->Select(worldId, level); }

    // A wave of `length` enemies (or seconds) of the given kinds, one to two tenths of a second apart.
    static std::shared_ptr<Wave> MakeWave(LevelType type, int length,
                                          std::vector<LevelEnemie> kinds = {{5, "Walker"}},
                                          int waitingTime = 1) {
        auto w = std::make_shared<Wave>(length, waitingTime);
        w->type = type;
        w->SpawnMin = 0.1f;
        w->SpawnMax = 0.2f;
        w->enemies.clear();
        for (auto& k : kinds) w->enemies.push_back(std::make_shared<LevelEnemie>(k));
        return w;
    }
    static std::shared_ptr<Wave> KillWave(int length, std::vector<LevelEnemie> kinds = {{5, "Walker"}}) {
        return MakeWave(LevelType::kill_enemies, length, std::move(kinds));
    }

    // Starts a story level of world 0 with these waves, the way the scene loader does.
    void StartStory(int level, std::vector<std::shared_ptr<Wave>> waves) {
        Select(0, level);
        controller->LevelId = level;
        spawner->waves = std::move(waves);
        spawner->StartNewLevel();
    }
    void StartSurvival(std::vector<std::shared_ptr<Wave>> waves) {
        loader->SelectSurvival();
        controller->LevelId = -1;
        spawner->waves = std::move(waves);
        spawner->StartNewLevel();
    }

    // An enemy made from the template and linked as the spawner links it, at `position`.
    Enemie* MakeEnemy(Vector3 position, const std::string& kind = "Walker") {
        GameObject* t = engine.resources().LoadTemplate("Enemies/" + kind);
        EXPECT_NE(t, nullptr) << kind;
        if (!t) return nullptr;
        GameObject* g = engine.Instantiate(t);
        g->transform().SetPosition(position);
        auto* e = g->GetComponent<Enemie>();
        e->spawner = spawner;
        e->player = player;
        e->PlayerLamp = lamp;
        e->UI = ui;
        e->PrefabName = kind;
        return e;
    }

    std::vector<Enemie*> Enemies() { return engine.FindObjectsOfType<Enemie>(); }

    template <class F>
    bool RunUntil(F done, double seconds = 60) {
        return world.RunUntil(done, seconds);
    }
    bool Reported(const std::string& event) { return world.Reported(event); }
    int Fired(const std::string& sound) { return world.Fired(sound); }
};

}  // namespace nb::test
