// The backlight and broken-lamp lessons of the story levels and the main-menu tutorial.
#include "tutorial/lessons.h"

#include <algorithm>

#include "level/enemy.h"
#include "platform/settings.h"
#include "player/lamp.h"
#include "progress/character.h"
#include "progress/stored_record.h"

namespace nb {

// ---------------------------------------------------------------------------------------------------------
// Backlight lesson

void TutorialPower::Fields(FieldTable<TutorialPower>& f) {
    AddFields(f);
    f.Add("CheckTime", &TutorialPower::CheckTime).Add("TutorTriggerCount", &TutorialPower::TutorTriggerCount);
}

void TutorialPower::Start() {
    engine().log().Info(CharacterManager::PowerTutorialCompleted ? "True" : "False");
    // Both conditions must hold for the watch to begin; otherwise the object switches itself off
    // and CheckEnemy is not started.
    if (CharacterManager::BacklightCount > 0 && !CharacterManager::PowerTutorialCompleted)
        _checkEnemy = StartRoutine(CheckEnemy());
    else
        gameObject().SetActive(false);
}

Routine TutorialPower::CheckEnemy() {
    // The count is never reset: one enemy lurking at five checks opens the lesson as surely as five at one.
    int lurking = 0;
    for (;;) {
        co_await Wait::Seconds(CheckTime);
        // An enemy counts once in each check that finds it alive, within kLampReach and with
        // _hitTheBeam unset. Several can count in one check, so the total may jump past
        // TutorTriggerCount, from 4 to 7 say, which is why the test below is >= and not ==.
        for (Enemie* e : engine().FindObjectsOfType<Enemie>())
            if (!e->_hitTheBeam && e->PlayerDistance <= Enemie::kLampReach && !e->_death) ++lurking;
        if (lurking >= TutorTriggerCount) {
            Pause();
            ShowPanel(0);
            co_return;
        }
    }
}

// CheckEnemy opens panel 0; steps 1 and 2 each swap the showing panel for the next, and step 3
// closes the last one and resumes play. Any other step leaves the panels as they are, but save is
// still honoured.
void TutorialPower::SetTutorialStep(int step, bool, bool save) {
    if (step == 1) {
        HidePanel(0);
        ShowPanel(1);
        Pause();
    } else if (step == 2) {
        HidePanel(1);
        ShowPanel(2);
        Pause();
    } else if (step == 3) {
        HidePanel(2);
        gameObject().SetActive(false);
        Resume();
    }
    if (save) {
        record::RecordLesson(engine().settings(), record::Lesson::PowerTutorialCompleted, 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Broken-lamp lesson

void TutorialLamp::Fields(FieldTable<TutorialLamp>& f) {
    AddFields(f);
    f.Add("lamp", &TutorialLamp::lamp).Add("Step", &TutorialLamp::Step).Add("PoUp", &TutorialLamp::PoUp);
}

void TutorialLamp::Start() {
    lamp = engine().FindObjectOfType<Lamp>();
}

// Runs its test every frame, so the panel and the pause are applied again for as long as the lamp
// is broken and LampBrokenTutorial is unset.
void TutorialLamp::Update() {
    if (CharacterManager::LampBrokenTutorial) return;
    // Looked up again only while missing (a scene whose lamp came after this lesson).
    if (!lamp) lamp = engine().FindObjectOfType<Lamp>();
    if (!lamp || !lamp->IsBroken) return;
    if (GameObject* panel = errors_.Need(*this, PoUp, "PoUp")) panel->SetActive(true);
    Pause();
}

void TutorialLamp::SetTutorialStep(int step, bool, bool save) {
    // Step only moves forward: at 3, a call with 1 leaves it at 3.
    Step = std::max(Step, step);
    Resume();
    if (PoUp) PoUp->SetActive(false);
    if (save) {
        record::RecordLesson(engine().settings(), record::Lesson::LampBrokenTutorial, 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Main-menu tutorial

void TutorialMainMenu::Start() {
    if (CharacterManager::MenuTutorial == 0) ShowPanel(0);
}

void TutorialMainMenu::SetTutorialStep(int step, bool, bool) {
    HideAllPanels();
    // Recorded at every step, whatever the save argument says, so even the first tap counts.
    record::RecordLesson(engine().settings(), record::Lesson::MenuTutorial, 1);
    CurentStep = step;
    // A step outside the list ends the tutorial with no panel showing: with three panels, step 3
    // does so.
    if (step >= 0 && step < static_cast<int>(steps.size())) ShowPanel(step);
}

}  // namespace nb
