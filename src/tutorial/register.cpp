// Registration of the tutorial's component types.
#include "tutorial/register.h"

#include "tutorial/highlights.h"
#include "tutorial/lessons.h"
#include "tutorial/level_controller_tutorial.h"
#include "tutorial/tutorial_combat.h"

namespace nb {

// Enters each tutorial component type in the global registry under the string that scene data
// gives as a component's "type". The strings are a contract with scene content: a class can be
// renamed without touching scenes, but a changed string no longer matches them.
void RegisterTutorialComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<TutorialBase>("TutorialBase");
    r.Register<TutorialCombat>("TutorialCombat");
    r.Register<TutorialPower>("TutorialPower");
    r.Register<TutorialLamp>("TutorialLamp");
    r.Register<TutorialMainMenu>("TutorialMainMenu");
    r.Register<TutorialButton>("TutorialButton");
    r.Register<TutorialRect>("TutorialRect");
    r.Register<TutorialRectBroken>("TutorialRectBroken");
    r.Register<TutorialEmpty>("TutorialEmpty");
    r.Register<LevelControllerTutorial>("LevelControllerTutorial");
}

}  // namespace nb
