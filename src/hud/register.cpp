// Registration of the HUD and progress component types.
#include "hud/register.h"

#include "hud/game_ui.h"
#include "hud/pause_window.h"
#include "hud/points_counter.h"
#include "level/level_snapshot.h"
#include "progress/character.h"
#include "progress/upgrades.h"

namespace nb {

void RegisterHudComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<GameUI>("GameUI");
    r.Register<PointsCounter>("PointsCounter");
    r.Register<PauseWindow>("PauseWindow");
    r.Register<CharacterManager>("CharacterManager");
    r.Register<CurrencyManager>("CurrencyManager");
    r.Register<UpgradesManager>("UpgradesManager");
    // The snapshot with its capture of the live level.
    r.Register<LevelSnapshot>("SaveSceneManager");
}

}  // namespace nb
