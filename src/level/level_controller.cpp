// The story's level hub: its fields and methods as scene files name them, and its own music and kill-all.
#include "level/level_controller.h"

#include <string>

#include "level/enemy.h"
#include "platform/audio.h"
#include "progress/level_selection.h"

namespace nb {

// Supplies the two steps LevelHub leaves open, while the base class drives the flow: Initialize
// calls StartMusic once the waves are handed over, and UseKillAll calls KillForPowerUp for each
// enemy it finds. The inherited fields and methods are bound here because LevelHub is not
// registered itself.
void LevelController::Fields(FieldTable<LevelController>& f) {
    f.Inherit<LevelHub>()
        .Add("maskWeight", &LevelController::maskWeight)
        .Add("pointLength", &LevelController::pointLength);
}

void LevelController::Methods(MethodTable<LevelController>& m) {
    m.Add("Initialize", &LevelController::Initialize)
        .Add("SetNextLevel", &LevelController::SetNextLevel)
        .Add("UseKillAll", &LevelController::UseKillAll)
        .Add("UseBacklight", &LevelController::UseBacklight)
        .Add("UseParalyzer", &LevelController::UseParalyzer)
        .Add("UseAccumulator", &LevelController::UseAccumulator);
}

void LevelController::StartMusic() {
    // _sceneLoader is dereferenced untested, so the caller must have passed HasSelection, as
    // Initialize does. A world with id 3 fires "PlayMusic3".
    if (errors_.Check(_sceneLoader->SelectedWorld != nullptr, *this, "no selected world; no music"))
        engine().Service<AudioManager>().FireCustomEvent(
            "PlayMusic" + std::to_string(_sceneLoader->SelectedWorld->WorldId), transform().position());
}

void LevelController::KillForPowerUp(Enemie& enemy) {
    enemy.DeathNoCombo();
}

}  // namespace nb
