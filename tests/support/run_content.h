// Small level lists for whole runs on the game's scenes: enemy kinds made from the game's walker (one
// that dies at the first touch of light, one nothing burns that comes in fast, one that never comes), and
// builders for waves, levels and the level content around them.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/engine.h"
#include "platform/resources.h"

namespace nb::test {

using Json = nlohmann::json;

inline const char* kWeak = R"({"template": "Enemies/Walker", "name": "Weak",
    "components": [{"type": "Enemie", "Health": 1, "MoveSpeed": 8}]})";
inline const char* kTough = R"({"template": "Enemies/Walker", "name": "Tough",
    "components": [{"type": "Enemie", "Health": 1e9, "MoveSpeed": 3}]})";
inline const char* kIdle = R"({"template": "Enemies/Walker", "name": "Idle",
    "components": [{"type": "Enemie", "Health": 1e9, "MoveSpeed": 100000}]})";

inline Json WaveOf(const char* enemy, int length, const char* type = "kill_enemies") {
    return {{"Length", length},
            {"WaitingTime", 1},
            {"Radius", 6.5},
            {"type", type},
            {"SpawnMin", 0.5},
            {"SpawnMax", 1.0},
            {"StartBreakingChance", 0},
            {"UpBreakingChance", 0},
            {"enemies", {{{"Enemie", enemy}, {"Weight", 1}}}}};
}

inline Json LevelOf(int id, int point, std::vector<Json> waves) {
    return {
        {"LevelId", id}, {"LevelPoint", point}, {"type", "kill_enemies"}, {"GoalValue", 2}, {"Waves", waves}};
}

// A level list: world 1 in the game's "neighborhood" scene with the given levels, and a survival level.
inline std::string Levels(std::vector<Json> levels, std::vector<Json> survival = {WaveOf("Weak", 2)}) {
    Json world{{"WorldId", 0},
               {"WorldName", "ID_WORLD_NAME_NEIGHBORHOOD"},
               {"SceneName", "neighborhood"},
               {"randomReward", false},
               {"powers", {1, 0, 0, 0}},
               {"Levels", levels}};
    Json tutorial{{"WorldId", 0},
                  {"SceneName", "Tutorial"},
                  {"Levels",
                   {LevelOf(0, 0, {WaveOf("Weak", 1)}), LevelOf(1, 0, {WaveOf("Weak", 1)}),
                    LevelOf(2, 0, {WaveOf("Weak", 1)})}}};
    Json l{
        {"Worlds", {world}},
        {"TutorialWorld", tutorial},
        {"SurvivalLevel", {{"LevelId", -1}, {"LevelPoint", 0}, {"Waves", survival}}},
        {"survivalCheckPoint", {{{"Level", 5}, {"StartedLevel", 4}}, {{"Level", 50}, {"StartedLevel", 49}}}}};
    return l.dump();
}

// Gives an engine these levels and the three test kinds, before its content loads.
inline std::function<void(Engine&)> AddContent(std::string levels) {
    return [levels = std::move(levels)](Engine& e) {
        e.resources().AddSource("LevelsEditor", levels);
        e.resources().AddSource("Enemies/Weak", kWeak);
        e.resources().AddSource("Enemies/Tough", kTough);
        e.resources().AddSource("Enemies/Idle", kIdle);
    };
}

// A whole run at 30 frames a second on these levels: the bot or a script plays, no line per wave, five
// minutes at most; `more` prepares the engine further after the content.
inline RunOptions ContentRun(std::string levels, bool autoplay, std::string script = "",
                             std::function<void(Engine&)> more = nullptr) {
    RunOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.fps = 30;
    o.autoplay = autoplay;
    o.scriptText = std::move(script);
    o.printWaves = false;
    o.timeLimit = 300;
    o.prepare = [content = AddContent(std::move(levels)), more = std::move(more)](Engine& e) {
        content(e);
        if (more) more(e);
    };
    return o;
}

}  // namespace nb::test
