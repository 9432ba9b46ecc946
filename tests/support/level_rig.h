// The level rig the level, player, HUD and tutorial tests build on: a fresh world with the game's
// components, the level's pieces (scene loader with its level list, progress records, level points, HUD
// labels), the level's objects as a test finds them, and the counters of what the level reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "flow/scene_loader.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "progress/upgrades.h"
#include "support/world.h"

namespace nb::test {

class LevelRig : public World {
public:
    explicit LevelRig(uint64_t seed = 1, double frameSeconds = 1.0 / 60.0) : World(seed, frameSeconds) {
        RegisterGameComponents();
    }

    SceneLoader* loader = nullptr;
    CharacterManager* characters = nullptr;
    SaveSceneManager* saves = nullptr;
    UpgradesManager* upgrades = nullptr;
    GameUI* ui = nullptr;
    LevelController* controller = nullptr;
    Spawner* spawner = nullptr;
    Player* player = nullptr;
    Lamp* lamp = nullptr;

    // A scene loader on `on` whose level list is the "LevelsEditor" content.
    SceneLoader* AddSceneLoader(GameObject* on) {
        loader = on->AddComponent<SceneLoader>();
        loader->LevelsEditor.Set("LevelsEditor", engine.resources().Load<GameLevels>("LevelsEditor"));
        return loader;
    }

    // Level points "Point<i>" under `parent` at `positions` (a level controller's `Points`).
    void AddLevelPoints(GameObject* parent, const std::vector<Vector3>& positions) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            Object("Point" + std::to_string(i), &parent->transform())->transform().SetPosition(positions[i]);
    }

    // The level's objects in the loaded scenes (after a scene load, or once the scene is built).
    void FindLevel() {
        ui = engine.FindObjectOfType<GameUI>();
        controller = engine.FindObjectOfType<LevelController>();
        spawner = engine.FindObjectOfType<Spawner>();
        player = engine.FindObjectOfType<Player>();
        lamp = engine.FindObjectOfType<Lamp>();
    }

    // A text label `name` under `parent`.
    static Ref<Text> Label(GameObject* parent, const std::string& name) {
        return parent->engine().CreateObject(name, &parent->transform())->AddComponent<Text>();
    }
    // A component of type T on a new root object named `name`.
    template <class T>
    T* Child(const std::string& name) {
        return Object(name)->AddComponent<T>();
    }

    // Steps frames until `done` holds, at most `seconds` of game time; true when it held.
    template <class F>
    bool RunUntil(F done, double seconds = 60) {
        for (double t = 0; t < seconds; t += frame) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    AudioManager& audio() { return engine.Service<AudioManager>(); }
    // How often the sound event `sound` was fired.
    int Fired(std::string_view sound) { return audio().CountFired(sound); }
    // How many analytics events named `name` were reported.
    int Events(std::string_view name) {
        int n = 0;
        for (const auto& e : engine.analytics().events()) n += e.name == name ? 1 : 0;
        return n;
    }
    bool Reported(std::string_view name) { return Events(name) > 0; }
};

}  // namespace nb::test
