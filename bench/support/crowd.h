// A crowd for the level benchmarks: world 1's scene with one endless hold-out wave that spawns nothing, and
// N walkers placed by the benchmark between the player's reach and the ring, tough enough never to die.
#pragma once

#include <cmath>
#include <string>

#include "app/runner.h"
#include "level/enemy.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "platform/resources.h"

namespace nb::bench {

// The level content and the walker; a larger `moveSpeed` walks slower (it is the time to cover the way in).
// `scene`: the level scene the crowd stands in.
inline void AddCrowdContent(Engine& e, double moveSpeed, const std::string& scene = "neighborhood") {
    e.resources().AddSource("LevelsEditor", R"({"Worlds": [{"WorldId": 0, "SceneName": ")" + scene + R"(", "Levels": [
    {"LevelId": 0, "LevelPoint": 0, "Waves": [{"Length": 100000, "type": "hold_out", "Radius": 8, "SpawnMin": 1000,
     "SpawnMax": 1000, "enemies": [{"Enemie": "Stubborn", "Weight": 1}]}]}]}],
  "TutorialWorld": {"Levels": [{}, {}, {}]}, "SurvivalLevel": {"LevelId": -1}})");
    e.resources().AddSource("Enemies/Stubborn", R"({"template": "Enemies/Walker", "name": "Stubborn",
    "components": [{"type": "Enemie", "Health": 1e12, "MoveSpeed": )" + std::to_string(moveSpeed) + "}]}");
    e.log().SetCapacity(1000);  // the burning and spawning lines are not what is measured
}

// Stops the wave's own spawning and scatters `n` walkers at random between 2.5 and 9 units from the player,
// wired to the run's player, lamp and HUD as the spawner would.
inline void ScatterCrowd(HeadlessRun& run, int n) {
    Spawner* s = run.spawner();
    s->EnableSpawner = false;
    Engine& e = run.engine();
    GameObject* proto = e.resources().LoadTemplate("Enemies/Stubborn");
    Random& rnd = e.random();
    for (int i = 0; i < n; ++i) {
        const float a = rnd.Range(0.0f, 6.2831853f), d = rnd.Range(2.5f, 9.0f);
        GameObject* g = e.Instantiate(proto, nullptr, {std::sin(a) * d, 0, std::cos(a) * d}, Quaternion::Identity());
        auto* en = g->GetComponent<Enemie>();
        en->spawner = s;
        en->player = run.player();
        en->PlayerLamp = run.lamp();
        en->UI = run.ui();
    }
}

}  // namespace nb::bench
