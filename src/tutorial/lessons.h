// The smaller lessons on the tutorial base: the backlight power-up lesson and the broken-lamp lesson of
// the story levels, and the main menu's own tutorial.
#pragma once

#include "platform/engine.h"
#include "platform/scene.h"
#include "tutorial/tutorial_base.h"

namespace nb {

class Lamp;

// Opens once the player owns a backlight and enemies keep lurking close outside the beam.
class TutorialPower : public TutorialBase {
public:
    float CheckTime = 1;         // seconds between checks
    int TutorTriggerCount = 5;   // lurking enemies, summed over the checks, that open the lesson

    // Step 1 and 2 show the next panel, paused; step 3 closes the lesson and resumes. `save` marks the
    // lesson done for good.
    void SetTutorialStep(int step, bool noOff, bool save) override;

    static void Fields(FieldTable<TutorialPower>& f);

protected:
    void Start() override;

private:
    Routine CheckEnemy();
    RoutineHandle _checkEnemy;
};

// Pauses on its panel while the lamp is broken, until the player has repaired it once.
class TutorialLamp : public TutorialBase {
public:
    Ref<Lamp> lamp;  // looked up on first frame
    int Step = 0;    // highest step reached
    Ref<GameObject> PoUp;

    // Resumes and hides the panel; `save` marks the lesson done for good.
    void SetTutorialStep(int step, bool noOff, bool save) override;

    static void Fields(FieldTable<TutorialLamp>& f);

protected:
    void Start() override;
    void Update() override;
};

// The main menu's tutorial: panel 0 on the first visit; any step marks it done and shows that panel.
class TutorialMainMenu : public TutorialBase {
public:
    // Hides every panel, marks the menu tutorial done (whatever `save` says) and shows panel `step` when
    // there is one.
    void SetTutorialStep(int step, bool noOff, bool save) override;

    static void Fields(FieldTable<TutorialMainMenu>& f) { AddFields(f); }

protected:
    void Start() override;
};

}  // namespace nb
