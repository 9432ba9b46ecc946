// Registration of the tutorial's component types, so scenes can name them.
#pragma once

namespace nb {

// Registers the tutorial controllers, the highlights and LevelControllerTutorial. Idempotent.
void RegisterTutorialComponents();

}  // namespace nb
