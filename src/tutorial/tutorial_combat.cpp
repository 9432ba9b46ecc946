// The combat lesson's step machine: the resume of saved progress, the steps' actions, the conditions
// watched every frame and every fixed step, and the warning panel after a rescue.
#include "tutorial/tutorial_combat.h"

#include <string>

#include "hud/game_ui.h"
#include "level/enemy.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/upgrades.h"
#include "progress/stored_record.h"

namespace nb {

void TutorialCombat::Fields(FieldTable<TutorialCombat>& f) {
    AddFields(f);
    f.Add("Step", &TutorialCombat::Step)
        .Add("spawner", &TutorialCombat::spawner)
        .Add("Enemy1", &TutorialCombat::Enemy1)
        .Add("Enemy2", &TutorialCombat::Enemy2)
        .Add("lamp", &TutorialCombat::lamp)
        .Add("player", &TutorialCombat::player)
        .Add("levelController", &TutorialCombat::levelController)
        .Add("ResultPanel", &TutorialCombat::ResultPanel)
        .Add("Arrows", &TutorialCombat::Arrows)
        .Add("TimeFill", &TutorialCombat::TimeFill)
        .Add("lampButton", &TutorialCombat::lampButton)
        .Add("UI", &TutorialCombat::UI)
        .Add("ResultTime", &TutorialCombat::ResultTime)
        .Add("BeCareful", &TutorialCombat::BeCareful);
}

void TutorialCombat::Methods(MethodTable<TutorialCombat>& m) {
    m.Add("OpenBeCareful", &TutorialCombat::OpenBeCareful);
}

void TutorialCombat::Start() {
    StartRoutine(Starter());
    if (Spawner* s = errors_.Need(*this, spawner, "spawner")) s->EnableSpawner = false;
    Upgrades = engine().FindObjectOfType<UpgradesManager>();
}

Routine TutorialCombat::Starter() {
    Step = CharacterManager::CombatTutorial;
    LevelController* level = errors_.Need(*this, levelController, "levelController");
    if (Step == 4 && level) level->AddPoints(20);
    if (Step > 6 && !CharacterManager::TutorLevelCompleted) {
        BatteryTutor = 3;
        if (level) level->AddPoints(40);
    }
    // The two scripted enemies stand at the first level point. Resumed further on, the player is at a later
    // point, and they would walk all the way there in the dark and attack.
    if (Step > 2) {
        if (Enemy1) engine().Destroy(&Enemy1->gameObject());
        if (Enemy2) engine().Destroy(&Enemy2->gameObject());
    }

    co_await Wait::Seconds(1);
    if (CharacterManager::TutorLevelCompleted) {
        // The finished tutorial pays 120 in all, whatever this run has counted so far.
        if (levelController) levelController->AddPoints(120 - levelController->PointsInLevel());
        if (spawner) spawner->gameObject().SetActive(false);
        if (GameUI* ui = errors_.Need(*this, UI, "UI")) {
            ui->ShowTutorialReward(120);
        }
        ShowPanel(8);
        co_await Wait::Seconds(1);
    }
    if (!CharacterManager::CombatTutorialCompleted) {
        if (!CharacterManager::TutorLevelCompleted) ShowPanel(CharacterManager::CombatTutorial);
        if (Step == 0 || Step == 7) Pause();
    }
}

void TutorialCombat::SetTutorialStep(int step, bool noOff, bool save) {
    if (!noOff) HideAllPanels();
    switch (step) {
        case 1:
            ShowPanel(1);
            Resume();
            break;
        case 3:
        case 4:
        case 8:
        case 11:
            Resume();
            break;
        case 5:
            Resume();
            if (Arrows) Arrows->SetActive(false);
            if (spawner) spawner->EnableSpawner = true;
            break;
        case 6:
        case 7:
            Resume();
            if (spawner) spawner->EnableSpawner = true;
            break;
        case 10:
            record::RecordLesson(engine().settings(), record::Lesson::CombatTutorial, 1);
            break;
        default:  // 2, 9 and any other step change nothing here
            break;
    }
    if (Step < step) Step = step;
    if (save) {
        record::RecordLesson(engine().settings(), record::Lesson::CombatTutorialProgress, step);
    }
}

void TutorialCombat::OpenBeCareful() {
    Pause();
    if (GameObject* panel = errors_.Need(*this, BeCareful, "BeCareful")) panel->SetActive(true);
}

// ---------------------------------------------------------------------------------------------------------
// Every frame

void TutorialCombat::Update() {
    WatchFight();
    if (!WatchResult()) return;
    WatchUpgrade();
}

void TutorialCombat::WatchFight() {
    Spawner* s = errors_.Need(*this, spawner, "spawner");
    Lamp* l = errors_.Need(*this, lamp, "lamp");
    if (!s || !l) return;
    const int S = Step;

    if (S == 2 && !Enemy1 && !Enemy2) {
        s->EnableSpawner = true;
        ShowPanel(2);
        Pause();
    }
    // Up to the battery lesson the battery cannot run down: the lamp switch stays locked until then, so a
    // lamp that went dark at step 3 could not be lit again and the wave could not be fought.
    if (S <= 4) l->Capacity = l->MaxCapacity;
    // Kills may come two at a time (two enemies in one beam, the kill-all power-up), so the count can pass
    // 10 without ever being 10 on a frame.
    if (S == 3 && s->SpawnKill >= kStep3Kills && !Step4Tutor) _step4Routine = StartRoutine(Step4TutorStarter());
    if (S == 4 && s->SpawnKill == 0) {
        ShowPanel(4);
        if (Arrows) Arrows->SetActive(true);
    }
    if (S >= 5 && BatteryTutor == 0 && l->ItsOff && l->Capacity < kBatteryLow) {
        ShowPanel(5);
        for (Enemie* e : engine().FindObjectsOfType<Enemie>()) e->UseParalyze();
        s->EnableSpawner = false;
        BatteryTutor = 1;
        StartRoutine(BatteryTutorStarter());
    }
    if (S == 5) {
        if (s->Spawn == kSpawnsBeforeBattery && BatteryTutor == 0) s->EnableSpawner = false;
        if (BatteryTutor == 2) {
            HidePanel(5);
            ShowPanel(6);
            Pause();
            BatteryTutor = 3;
        }
    }
    if (LampButton* button = errors_.Need(*this, lampButton, "lampButton")) button->Lock = BatteryTutor < 2;
    if (S == 6 && s->SpawnKill > 0) killAtStep6_ = true;
    if (S == 6 && s->SpawnKill == 0 && !step6 && killAtStep6_) {
        ShowPanel(7);
        Pause();
        step6 = true;
    }
}

bool TutorialCombat::WatchResult() {
    if (!ResultPanel || !ResultPanel->activeInHierarchy()) return true;
    const int S = Step;
    if (S <= 9 && ResultTime > 0) ResultTime -= 1;
    if (S == 10) {
        ShowPanel(10);
        Pause();
        return false;
    }
    if (S > 10) return false;
    if (ResultTime <= 0) {
        ShowPanel(8);
        Pause();
    }
    return true;
}

void TutorialCombat::WatchUpgrade() {
    if (Step == 8) {
        TopUpPoints();
        ShowPanel(9);
        Pause();
    }
    if (Step == 9 || Step == 10) {
        ShowPanel(10);
        Pause();
    }
}

// The first upgrade is paid for by the tutorial: the points are raised to its price in memory only, so
// the purchase itself is what stores them.
void TutorialCombat::TopUpPoints() {
    if (!Upgrades) Upgrades = engine().FindObjectOfType<UpgradesManager>();
    UpgradesManager* up = errors_.Need(*this, Upgrades, "UpgradesManager in the scene");
    if (!up) return;
    const int level = UpgradesManager::CapacityLevel;
    if (level < 0 || level >= static_cast<int>(up->CapacityValues.size())) return;
    const int price = up->CapacityValues[level].points;
    if (CurrencyManager::Points() < price) CurrencyManager::SetPoints(price);
}

// ---------------------------------------------------------------------------------------------------------
// Routines and the fixed step

Routine TutorialCombat::Step4TutorStarter() {
    Step4Tutor = true;
    co_await Wait::Seconds(1.5);
    ShowPanel(3);
    Pause();
}

Routine TutorialCombat::BatteryTutorStarter() {
    co_await Wait::Seconds(5);
    BatteryTutor = 2;
}

void TutorialCombat::FixedUpdate() {
    if (BatteryTutor != 1) return;
    time += 1;
    if (TimeFill) TimeFill->SetFillAmount(time / kBatteryFixedSteps);
}

}  // namespace nb
