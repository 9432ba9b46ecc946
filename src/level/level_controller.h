// The story's level hub: the world's music, a kill-all that pays no combo, and the layer aids of the
// level-design tools.
#pragma once

#include "level/level_hub.h"

namespace nb {

class LevelController : public LevelHub {
public:
    // Level-design aids (drawn by developer tools only).
    LayerMask maskWeight;
    float pointLength = 1.5f;

    static void Fields(FieldTable<LevelController>& f);
    static void Methods(MethodTable<LevelController>& m);

protected:
    // "PlayMusic<world id>" of the selected world.
    void StartMusic() override;
    // Kills by power-up count no combo.
    void KillForPowerUp(Enemie& enemy) override;
};

}  // namespace nb
