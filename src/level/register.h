// Registration of the level-play component types, so scenes and templates can name them.
#pragma once

namespace nb {

// Registers Spawner, DirectionWeight, Enemie, EnemyAnimatorEvents and LevelController. Idempotent.
void RegisterLevelComponents();

}  // namespace nb
