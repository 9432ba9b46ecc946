// The base of every tutorial controller: panel visibility and the pause while a panel is open.
#include "tutorial/tutorial_base.h"

#include <string>

namespace nb {

// Switches a tutorial's panels and the game clock for the derived controllers, with each access by
// index going through Panel, which reports a missing panel and returns null.
void TutorialBase::SetTutorialStep(int, bool, bool) {}

GameObject* TutorialBase::Panel(int index) {
    if (index >= 0 && index < static_cast<int>(steps.size()) && steps[index]) return steps[index].get();
    errors_.Report(*this, "no panel " + std::to_string(index) + " among its " + std::to_string(steps.size()) +
                              " steps");
    return nullptr;
}

void TutorialBase::ShowPanel(int index) {
    // SetActive is called only on a change, so TutorialCombat can ask for the same panel every
    // frame.
    if (GameObject* p = Panel(index); p && !p->activeSelf()) p->SetActive(true);
}

void TutorialBase::HidePanel(int index) {
    if (GameObject* p = Panel(index); p && p->activeSelf()) p->SetActive(false);
}

void TutorialBase::HideAllPanels() {
    for (const Ref<GameObject>& panel : steps)
        if (panel && panel->activeSelf()) panel->SetActive(false);
}

void TutorialBase::Pause() {
    // Set, not counted: one Resume ends two pauses in a row.
    engine().time().SetTimeScale(0);
}

void TutorialBase::Resume() {
    engine().time().SetTimeScale(1);
}

}  // namespace nb
