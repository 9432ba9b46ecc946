// Registration of the level-play component types.
#include "level/register.h"

#include "level/enemy.h"
#include "level/enemy_look.h"
#include "level/level_controller.h"
#include "level/spawner.h"

namespace nb {

// Ties level-play component types to string names in the one global registry; scenes and templates
// find a type by its string, so changing one here breaks data that still uses it.
void RegisterLevelComponents() {
    auto& registry = ComponentRegistry::Global();
    registry.Register<Spawner>("Spawner");
    registry.Register<DirectionWeight>("DirectionWeight");
    registry.Register<Enemie>("Enemie");
    registry.Register<EnemyAnimatorEvents>("EnemyAnimatorEvents");
    registry.Register<EnemyLook>("EnemyLook");
    registry.Register<LevelController>("LevelController");
}

}  // namespace nb
