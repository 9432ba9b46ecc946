// The headless runner: plays a level (or a world, or survival) without a window, at a fixed frame time and
// seed, driven by the autoplay bot or a script, and reports what happened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

class Engine;
class Autoplay;
class ScriptPlayer;
class GameUI;
class Spawner;
class LevelController;
class Player;
class Lamp;
class SceneLoader;

struct RunOptions {
    std::filesystem::path assetsDir;  // empty: the default content
    std::filesystem::path dataDir;    // empty: a scratch folder that goes away with the run
    uint64_t seed = 1;
    double fps = 60;
    int world = 0, level = 0;
    bool survival = false;
    double timeLimit = 600;  // seconds of simulated real time; 0 = none
    bool autoplay = false;
    std::string scriptText;  // a script's text (see script.h); empty: none
    bool printWaves = true;  // one line per wave on stdout
    // Called once the engine exists, before any content loads (tests add content of their own here).
    std::function<void(Engine&)> prepare;
};

struct WaveLine {
    int world = 0, level = 0, wave = 0;
    int kills = 0, points = 0;
    float battery = 0;  // charge as a share of the capacity, 0..1
};

// Writes a report to `target` as a user would expect: "-" is standard output, a link is followed to the
// file it names (the link stays), and the file is replaced atomically. False with the reason in `error`.
bool WriteReport(const std::string& target, std::string_view text, std::string* error);

class HeadlessRun {
public:
    explicit HeadlessRun(RunOptions options);
    ~HeadlessRun();

    // Builds the engine, applies the script's settings, loads the boot scene and starts the level.
    // False with `error` when the content cannot be started.
    bool Start(std::string& error);
    // One frame: inputs, then the engine's step. Returns false once the run has a result.
    bool Step();
    // Steps until a result: "completed", "defeat", "main menu", "time limit", or "error" when the game
    // could not go on (a scene that failed to load; failure() says what).
    const std::string& Run();

    const std::string& result() const { return result_; }
    const std::string& failure() const { return failure_; }
    Engine& engine() { return *engine_; }
    const std::vector<WaveLine>& waves() const { return waves_; }
    // The report: stored settings, analytics events, sound events, log lines (each in order), the result
    // and the final state of the level.
    std::string ReportJson() const;

    // The level's components (none before the level scene is loaded).
    GameUI* ui() const;
    Spawner* spawner() const;
    LevelController* levelController() const;
    Player* player() const;
    Lamp* lamp() const;
    SceneLoader* sceneLoader() const;

private:
    void TrackWaves();
    void CheckResult();
    void Finish(std::string result);

    RunOptions options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Autoplay> bot_;
    std::unique_ptr<ScriptPlayer> script_;
    std::string result_;
    std::string failure_;  // why the game handed over to the menu, when it was not asked to
    std::vector<WaveLine> waves_;
    int lastWorld_ = -1, lastLevel_ = -2, lastWave_ = -1;
    bool mainMenu_ = false;
    uint64_t frames_ = 0;
    std::filesystem::path scratch_;
};

}  // namespace nb
