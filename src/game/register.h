// Registers every component type content can name: the engine's services and the game's subsystems.
#pragma once

namespace nb {

// Idempotent; the executable, tests and benchmarks call it before loading content.
void RegisterGameComponents();

}  // namespace nb
