// Registration of the game-flow component types that content can name.
#pragma once

namespace nb {

void RegisterFlowComponents();

}  // namespace nb
