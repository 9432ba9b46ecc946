// The combat lesson of the tutorial levels: a step machine of panels, moved on by the highlights and by
// game conditions watched every frame, with its progress saved, spawning switched on and off by the steps,
// the battery lesson, and the warning panel after a rescue.
#pragma once

#include "platform/engine.h"
#include "platform/scene.h"
#include "tutorial/tutorial_base.h"

namespace nb {

class Spawner;
class Enemie;
class Lamp;
class Player;
class LevelController;
class Image;
class LampButton;
class GameUI;
class UpgradesManager;

class TutorialCombat : public TutorialBase {
public:
    // The fixed numbers of the lesson.
    static constexpr int kStep3Kills = 10;          // the kill that ends the first wave's lesson
    static constexpr int kSpawnsBeforeBattery = 19;  // spawns after which the second level waits for the battery lesson
    static constexpr float kBatteryLow = 5;         // charge under which a dark lamp starts that lesson
    static constexpr int kBatteryFixedSteps = 250;  // fixed steps the lesson's bar takes to fill

    int Step = 0;  // highest step reached; never decreases
    Ref<Spawner> spawner;
    Ref<Enemie> Enemy1, Enemy2;  // the two scripted enemies of the first fight
    Ref<Lamp> lamp;
    Ref<Player> player;
    Ref<LevelController> levelController;
    Ref<GameObject> ResultPanel;
    Ref<GameObject> Arrows;
    Ref<Image> TimeFill;
    Ref<LampButton> lampButton;
    Ref<GameUI> UI;
    float time = 0;        // fixed steps of the battery lesson
    int BatteryTutor = 0;  // 0 not begun, 1 running, 2 five seconds passed, 3 done
    bool Step4Tutor = false;
    bool step6 = false;
    int ResultTime = 50;  // frames on the result panel before its tutorial panel
    Ref<UpgradesManager> Upgrades;
    Ref<GameObject> BeCareful;

    // Hides the panels (unless noOff), carries out the step's action, raises Step, and with `save` stores
    // the step as the tutorial's progress.
    void SetTutorialStep(int step, bool noOff, bool save) override;
    // Pauses and shows the warning panel: an enemy reached the player and the tutorial rescued it.
    void OpenBeCareful();

    static void Fields(FieldTable<TutorialCombat>& f);
    static void Methods(MethodTable<TutorialCombat>& m);

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    Routine Starter();
    Routine Step4TutorStarter();
    Routine BatteryTutorStarter();
    // Rules 1-8 of the frame and the result-panel rule; false when the frame stops at the result panel.
    void WatchFight();
    bool WatchResult();
    void WatchUpgrade();
    void TopUpPoints();

    RoutineHandle _step4Routine;
    // Step 6 waits for the next level, which is the first time the kill count falls back to 0 after a kill
    // was counted at that step.
    bool killAtStep6_ = false;
};

}  // namespace nb
