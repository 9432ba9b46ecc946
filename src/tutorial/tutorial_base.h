// The base of every tutorial controller: its step panels, the current step, and pausing the game while a
// panel waits for the player.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class TutorialBase : public Component {
public:
    std::vector<Ref<GameObject>> steps;  // editor-set: the step panels, by step number
    int CurentStep = 0;

    // Moves the tutorial on to `step`; `noOff` keeps the other panels shown, `save` stores the progress.
    // The base does nothing.
    virtual void SetTutorialStep(int step, bool noOff, bool save);

    static void Fields(FieldTable<TutorialBase>& f) { AddFields(f); }

protected:
    // The base's members, for the Fields table of a derived controller.
    template <class C>
    static void AddFields(FieldTable<C>& f) {
        f.Add("steps", &TutorialBase::steps).Add("CurentStep", &TutorialBase::CurentStep);
    }

    // Shows / hides panel `index`; a panel the scene does not have is reported once and skipped.
    void ShowPanel(int index);
    void HidePanel(int index);
    void HideAllPanels();
    // Time scale 0 (game time stops, frames and taps go on) / time scale 1.
    void Pause();
    void Resume();

    SetupErrors errors_;

private:
    GameObject* Panel(int index);
};

}  // namespace nb
