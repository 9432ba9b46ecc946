// The zombie: walks in from the spawn ring, stays unseen until lit, burns in the beam, dies or attacks.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level/scenario.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "player/player_level.h"

namespace nb {

class Spawner;
class Player;
class Lamp;
class LevelHud;
class LevelController;
class Animator;
class Image;

enum class ScaleType : int { constant = 0, variable = 1 };
NB_ENUM_NAMES(ScaleType, "constant", "variable");

class Enemie : public PlayerTarget {
public:
    // Reach of the lamp: farther enemies are neither burned nor revealed.
    static constexpr float kLampReach = 6.0f;
    // Stand-off distance in the speed formula.
    static constexpr float kStandOff = 1.5f;

    // --- editor-set
    ScaleType scaleType = ScaleType::constant;
    float DefoultScale = 1.5f;
    float MinScale = 1.3f, MaxScale = 1.7f;
    std::vector<Asset<AnimationScenario>> EnemyScenario;
    std::vector<Prefab> EnemyModels;
    int points = 10;
    float Health = 0;
    float MoveSpeed = 16;  // seconds to walk from the ring to the stand-off distance
    Ref<GameObject> ParentModel;
    Ref<GameObject> BeaconPoint;
    Ref<GameObject> HealthBar;
    Ref<Image> HealthLine;

    // --- set by the spawner right after creation
    Ref<Spawner> spawner;
    Ref<Player> player;
    Ref<Lamp> PlayerLamp;
    Ref<LevelHud> UI;
    std::string PrefabName;

    // --- state
    float PlayerDistance = 0;
    Ref<Animator> animator;
    Ref<LevelController> _levelController;
    bool _hitTheBeam = true;  // a new enemy counts as inside the beam until it touches "Dark"
    bool _hitRadar = false;
    bool _beacon = false;
    bool _isDiscovered = false;
    Vector3 _playerPosition;
    bool _death = false;
    bool _startAttack = false;
    bool _burning = false;  // the beam burned it this frame
    float _maxHealth = 0;
    float _speed = 0;
    int _scenario = 0;
    bool _animationEnd = false;
    const ScenarioAction* _selectedScenario = nullptr;
    RoutineHandle _scenarioRoutine;
    GameObject* _floatPoints = nullptr;  // the "Level/Points" template
    Ref<GameObject> _model;
    std::vector<Ref<GameObject>> ModelChild;
    Ref<Component> TutorialPopUp;  // the tutorial's combat lesson, when it rescued the player

    // --- operations
    // Fires the spawn sound at the enemy.
    void PlaySpawn();
    // Dies with combo credit; a second call changes nothing.
    void Death();
    // Dies with points and kill credit but without combo credit.
    void DeathNoCombo() override;
    // Stands idle for 5 s, then resumes the default action.
    void UseParalyze();
    // Recomputes visibility once from beam, radar and backlight.
    void SetEnemyVisibility();
    // Animation events: start walking, stop walking, the clip ended.
    void MoveOn();
    void MoveOff();
    void EndAnimation();

    // --- animation scenario
    // Plays `scenario` from its first step, replacing the running one.
    void StartScenario(const ScenarioAction& scenario);
    // As StartScenario, unless `scenario` is already the one playing.
    void ResetScenario(const ScenarioAction& scenario);
    // The enemy was revealed by the beam / left the light: switch actions when the scenario says so.
    void TriggerOnLight();
    void TriggerOffLight();
    // One-off plays of a random idle, attack or death animation of the scenario.
    void PlayIdleAnimation();
    void PlayAttackAnimation();
    void PlayDeathAnimation();
    // Sets the int parameter `animation` + "Value" and fires the trigger `animation`.
    void SetAnimation(const std::string& animation, int value);

    // Its attack on the player is not over yet: still biting, or the rescue after it still running.
    bool AttackUnderWay() const;

    // Visible to the game camera: the model's children are on layer "Enemy" (else "Invis").
    bool IsShown() const;
    // Alive and held by the paralyzer (its five seconds have not run out).
    bool Paralyzed() const;

    static void Fields(FieldTable<Enemie>& f);
    static void Methods(MethodTable<Enemie>& m);

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    const AnimationScenario* Scenario() const;
    void Show();
    void Hide();
    void SetModelLayer(int layer);
    void Visibility();
    bool LampOn() const;
    bool LevelRunning() const;  // the HUD shows neither GameOver nor Completed

    Routine OffHitRadar();
    Routine StartDeath();
    Routine StartDeathNoCombo();
    Routine DeathSequence(bool combo);
    Routine StartAttack();
    Routine SetParalyze();
    Routine MoveScenario();
    // The references every step needs; a missing one is logged once.
    bool Linked();
    void CrossFadeTo(const std::string& state, float transition);
    bool HasModel();

    int enemyLayer_ = -1, invisLayer_ = -1;
    // What this enemy last set on its model's children and its health bar (-1: nothing yet), so the
    // per-frame rules touch those objects only when something changes.
    int modelLayer_ = -1;
    int healthBarShown_ = -1;
    void ShowHealthBar(bool shown);
    bool modelMade_ = false;  // the first frame has made the model
    double paralyzedUntil_ = -1;  // game time the last paralysis ends
    RoutineHandle attackRoutine_;
    SetupErrors errors_;
};

// On every enemy model: relays the clips' animation events to the enemy.
class EnemyAnimatorEvents : public Component {
public:
    Ref<Enemie> enemie;
    void EndAnimation();
    void MoveOn();
    void MoveOff();
    static void Fields(FieldTable<EnemyAnimatorEvents>& f);
    static void Methods(MethodTable<EnemyAnimatorEvents>& m);
};

}  // namespace nb
