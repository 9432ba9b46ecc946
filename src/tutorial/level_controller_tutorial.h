// The tutorial scene's variant of the level hub: the same level points, hand-over of waves and power-ups,
// with the tutorial's music, a kill-all that feeds the combo, power-ups written to the log, and a drawing
// of each point's spawn ring for level design.
#pragma once

#include "level/level_hub.h"

namespace nb {

// A hub of its own type (not a LevelController), so the story's look-ups never find it.
class LevelControllerTutorial : public LevelHub {
public:
    // Draws, for level point j, the spawn ring of wave WaveEdit of level j of world EditWorldID (radius 0
    // when that level has fewer waves), one mark every 1.5 units, leaving out points blocked by `mask`.
    void DrawGizmos();

    static void Fields(FieldTable<LevelControllerTutorial>& f);
    static void Methods(MethodTable<LevelControllerTutorial>& m);

protected:
    void LateUpdate() override;
    // One training track, whichever world the tutorial counts as.
    void StartMusic() override;
    // In training every kill counts for the combo, so the power-up shows what a chain is worth.
    void KillForPowerUp(Enemie& enemy) override;
    // Reported and written to the log.
    void ReportPowerUp(const char* event) override;
};

}  // namespace nb
