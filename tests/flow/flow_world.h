// Test world for the game flow: the game's own content and boot scene on a fresh engine, with a data
// folder and a bundle cache of the test's own, so a test can stop the game and start it again.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "flow/assets_manager.h"
#include "flow/game_manager.h"
#include "flow/scene_loader.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "player/lamp.h"
#include "player/player.h"
#include "progress/character.h"
#include "progress/snapshot.h"

namespace nb::test {

// A folder of the test's own under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        static std::atomic<unsigned> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("nb-flow-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

class FlowWorld {
public:
    // A game process on `dataDir`, with its bundle cache in `dataDir`/cache. `prepare` runs once the
    // engine exists, before the boot scene loads (backends, extra content).
    explicit FlowWorld(const std::filesystem::path& dataDir, std::function<void(Engine&)> prepare = {},
                       double frameSeconds = 1.0 / 60)
        : reset_(Reset()), engine(Config(dataDir)), frame(frameSeconds) {
        if (prepare) prepare(engine);
    }

private:
    // Runs before the engine is built: every world starts from a fresh process state.
    static bool Reset() {
        statics::ResetAll();
        RegisterGameComponents();
        return true;
    }
    bool reset_;

public:
    Engine engine;
    double frame;
    SceneLoader* loader = nullptr;
    AssetsManager* assets = nullptr;
    SaveSceneManager* saves = nullptr;

    Settings& settings() { return engine.settings(); }
    Log& log() { return engine.log(); }
    bool Logged(LogLevel level, std::string_view fragment) { return engine.log().Count(level, fragment) > 0; }

    // Loads the boot scene; its first frame (the next Frame) starts the permission flow.
    void LoadBoot() {
        engine.LoadScene("Boot");
        loader = engine.FindObjectOfType<SceneLoader>();
        assets = engine.FindObjectOfType<AssetsManager>();
        saves = engine.FindObjectOfType<SaveSceneManager>();
    }

    // One frame; transfers on worker threads are given the time to move on.
    void Frame() {
        engine.Step(frame);
        if (WebPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until `done` holds; false after `limit` frames (or 20 s of real time) without it.
    bool Until(const std::function<bool()>& done, int limit = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < limit && std::chrono::steady_clock::now() < end; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Frames for `seconds` of game time (at least one frame).
    void Seconds(double seconds) {
        const double until = engine.time().time() + seconds;
        do Frame();
        while (engine.time().time() + 1e-9 < until);
    }
    bool Tap(const std::string& control) { return engine.Service<UISystem>().Press(control); }
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    bool SceneLoaded(const std::string& name) {
        Scene* s = engine.GetSceneByName(name);
        return s && s->isLoaded();
    }
    bool WebPending() {
        for (const auto& r : engine.Service<WebRequests>().started())
            if (!r->isDone()) return true;
        return false;
    }

private:
    static EngineConfig Config(const std::filesystem::path& dataDir) {
        EngineConfig c;
        c.seed = 1;
        c.assetsDir = NB_TEST_ASSETS_DIR;
        c.dataDir = dataDir;
        c.cacheDir = dataDir / "cache";
        c.defaultContentUrl = std::string("file://") + NB_TEST_CONTENT_DIR + "/";
        return c;
    }
};

}  // namespace nb::test
