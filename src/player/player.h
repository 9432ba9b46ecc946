// The player character: turning, the run to the next level point, radar, headshot, second chance, combos.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"
#include "progress/player_records.h"

namespace nb {

class Lamp;
class Animator;
class UpgradesManager;
class CharacterManager;
class PlayerHud;
class PlayerLevel;
class PlayerSpawner;
class LevelSelection;
class SaveSceneManager;

enum class Rotation : int { left = 0, right = 1 };
NB_ENUM_NAMES(Rotation, "left", "right");


class Player : public Component {
public:
    // --- abilities and derived values
    bool Baacon = false;
    bool Radar = false;
    bool Headshot = false;
    bool SecondChance = false;
    float RotationSpeed = 20;  // seconds for one full turn
    float RadarCooldown = 10;
    float HeadshotCooldown = 10;
    int RadarLevel = 0, HeadshotLevel = 0;
    int KilledEnemies = 0;
    bool SecondChanceUse = false;
    bool HeadshotReady = true;
    bool PlayBlockRotate = false;

    // --- scene references (editor-set)
    Ref<Lamp> lamp;
    Ref<GameObject> RadarObj;
    Ref<Animator> RadarAnimator, PlayerAnimator, LampAnimator, SecondChanceLight, KilAllLight;
    Ref<GameObject> RadarImage, BeamImage;
    Ref<GameObject> BiteLight;  // lights the player and the biting enemy while the lamp is down

    bool StartEnemyAttack = false;

    // --- found on first frame
    Ref<UpgradesManager> _upgrades;
    Ref<CharacterManager> _characterManager;
    Ref<PlayerHud> UI;
    Ref<PlayerLevel> _levelController;
    Ref<PlayerSpawner> _spawner;
    Ref<LevelSelection> _sceneLoader;
    Ref<SaveSceneManager> SaveManager;

    // --- movement and queries
    Vector3 NextPoint;
    LayerMask RotationMaskLeft, RotationMaskRight;
    LayerMask ArrowsMask;
    LayerMask EnemyMask;

    // --- combo chain
    int comboStep = 0;
    int ComboKill = 0;
    int ComboPoints = 0;
    float ComboTime = 3;
    bool CheckCombo = false;
    int NextTargrtCombo = 5;
    float _comboTimeLeft = 0;  // counts up from the chain's first kill

    // Places the player at the selected level's point, computes its values, starts radar and headshot,
    // initializes the lamp and shows the point's arrows.
    void Initialize();
    // Puts the player on the selected level's point, at the point's own height.
    void MoveToStartPoint();
    // NextPoint and the spawner's ring centre = the selected level's point.
    void SetNextPoint();
    // One frame's turn in `direction`, unless a blocker of that side is within 7 units ahead.
    void Rotate(Rotation direction);
    // RotationSpeed = rotation base − bought rotation levels (seconds per full turn).
    void SetValueRotationSpeed();
    // RadarCooldown = radar base − one upgrade per RadarLevel.
    void SetRadarCooldown();
    // HeadshotCooldown = headshot cooldown − one upgrade per HeadshotLevel.
    void SetHeadshotCooldown();
    // Stops every routine of the player and starts the run to LevelController.CurrentPoint.
    void NextLevel();
    // Faces the point's x and z, staying level.
    void RotateToEnemy(Vector3 position);
    // Kills (without combo credit) every enemy within the second chance's radius.
    void SecondChanceKill();
    // An enemy's bite is under way (true) or over with a rescue (false): the bite's own light, the
    // night's darkness lifted, so the player sees what happened and not a dim smudge.
    void ShowBite(bool shown);
    // Shows the arrows of a marker within 1 unit, if there is one.
    void ShowArrows();
    // Counts a kill worth `points` for the combo chain, starting the chain if none runs.
    void InitializeCombo(int points);
    // Clears the chain back to the first step (running routines go on).
    void ResetCombo();
    // Shows the current step (replacing a display still running).
    void ShowStartCombo();
    // Moves the chain to the next step; at the last step the chain stays where it is.
    void SetComboStep();
    // Shows the multiplier text alone.
    void SetComboKill(int modifer);
    // Sound events at the player: "PlayerFotstep", "MaleBreath", "SecondChance", "HeadShot", and "NoMoney"
    // once until PlayBlockRotate is cleared.
    void PlayFotstep();
    void PlayBreath();
    void PlaySecondChance();
    void PlayHeadShot();
    void PlayBlockRotateSound();

    static void Fields(FieldTable<Player>& f);
    static void Methods(MethodTable<Player>& m);

protected:
    void Start() override;
    void Update() override;

private:
    Routine RotateRadar();
    Routine StartHeadshotCooldown();
    Routine GoToNextPoint();
    Routine StartCombo();
    Routine ShowCpmboStep(int modifer);
    // While a second-chance or kill-all flash shines, the darkness overlay lifts as far as the flash is bright;
    // while the backlight shines, it lifts most of the way, so the light shows the whole area it reveals.
    void LiftDarknessForFlashes();
    float backlightLift_ = 0;  // how far the backlight has lifted the darkness, 0..kBacklightLift
    // Fires a custom sound event at the player.
    void FireAtPlayer(const char* event);
    // Finds whichever of the first-frame references is still none (Initialize may come before Start).
    void LookUp();
    // The combo steps of the progress record; nullptr (reported once) when there are none.
    const std::vector<ComboStep>* ComboList();
    // Shows the multiplier text with the "Open" animation (the display's last step).
    void ShowComboCount(int modifer);
    RoutineHandle _comboRoutine, _comboDisplay;
    bool _comboFinished = false;  // the chain reached the last step of the list and stays there
    SetupErrors errors_;
};

// On the character model: relays footstep and breath events of its animations.
class PlayerAnimatorEvents : public Component {
public:
    Ref<Player> player;
    // Forward to the player's operations of the same names.
    void PlayFotstep();
    void PlayBreath();
    static void Fields(FieldTable<PlayerAnimatorEvents>& f);
    static void Methods(MethodTable<PlayerAnimatorEvents>& m);

private:
    SetupErrors errors_;
};

}  // namespace nb
