// The selected world and level with the level content they point into: the scene loader chooses them, the
// player, the level and the HUD read them.
#pragma once

#include <memory>

#include "platform/resources.h"
#include "platform/scene.h"
#include "progress/level_data.h"

namespace nb {

// Held by the scene loader, which is built above every part that reads the selection; they find it
// through the engine's look-ups (FindObjectOfType<LevelSelection>) and never name the loader.
class LevelSelection : public Component {
public:
    Asset<GameLevels> LevelsEditor;            // editor-set
    std::shared_ptr<LevelData> SelectedLevel;  // none until a level is chosen
    const WorldData* SelectedWorld = nullptr;  // points into LevelsEditor

    // The level content asset; none when the scene did not name one.
    const GameLevels* Levels() const { return LevelsEditor.get(); }
};

}  // namespace nb
