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
class TutorialPlay;
class GameUI;
class Spawner;
class LevelController;
class Player;
class Lamp;
class SceneLoader;
struct ReplayFrame;

struct RunOptions {
    std::filesystem::path assetsDir;  // empty: $NIGHTBEAM_ASSETS, else beside the program (data_paths.h)
    std::filesystem::path dataDir;    // empty: a scratch folder that goes away with the run
    uint64_t seed = 1;
    double fps = 60;
    int world = 0, level = 0;
    bool survival = false;
    // Plays the tutorial from its saved step ("CombatTutorialProgress", 0 when not set) instead.
    bool tutorial = false;
    // Start at the boot scene with the real start sequence (permission, logo, terms, content, then menu,
    // tutorial or resume) instead of a chosen level.
    bool boot = false;
    std::string contentUrl;           // content server base address; empty: stored, else the build's
    std::filesystem::path contentDir; // the packed bundles served when no address is chosen; empty: as assetsDir
    std::filesystem::path cacheDir;   // empty: "cache" in the data folder
    // Seconds of simulated real time; 0 = none. Below 0 (the default): none for a world, whose own end
    // decides, and kDefaultSurvivalLimit in survival and boot runs, which ends only with the player.
    double timeLimit = -1;
    static constexpr double kDefaultSurvivalLimit = 600;
    // A run in which no wave, level or kill moves on for this long (simulated) is stuck: it ends as
    // "stalled" rather than running for ever. 0 = never.
    double stallLimit = 600;
    bool autoplay = false;
    std::string scriptText;  // a script's text (see script.h); empty: none
    // Takes a script's "screenshot NAME" (the window pictures its next frame); empty: no window to picture.
    std::function<void(const std::string& name)> screenshot;
    bool printWaves = true;  // one line per wave on stdout
    bool devTools = false;   // the developer tools on for this run (--dev); a developer build has them anyway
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
    // The script's and the bot's inputs for the coming frame, for a driver that steps the engine itself (the
    // window, at the real frame time).
    void FeedInputs();
    // After a frame some other driver stepped (the browser's page): what Step tracks besides stepping
    // (waves, downloads, the result). False once the run has a result.
    bool TrackWindowFrame();
    // Steps until a result: "completed", "defeat", "main menu", "time limit" or "stalled"; a boot run ends
    // with "script done", "quit", "load error" (failure() says why) or
    // "time limit".
    const std::string& Run();
    // Plays a window run's recorded frames again: before each, the script's and the bot's inputs and the
    // transfers' end, then the frame's recorded inputs and screen size, its step by the recorded time (none
    // while the game was held), and what a window frame tracks. All of them, whatever the result meanwhile
    // (the window went on too). Returns the result (empty when the window closed before there was one).
    const std::string& PlayFrames(const std::vector<ReplayFrame>& frames);
    // Blocks until the transfers started so far are done: a recorded window run waits as a headless one
    // does, so its frames never depend on how fast a transfer was.
    void SettleTransfers() { WaitForWeb(); }

    const std::string& result() const { return result_; }
    const std::string& failure() const { return loadError_; }
    Engine& engine() { return *engine_; }
    const std::vector<WaveLine>& waves() const { return waves_; }
    // The won world's closing figures (its last level, points, battery), once a run ends "completed".
    const std::optional<WaveLine>& closing() const { return closing_; }
    // The report: stored settings, analytics events, sound events, log lines (each in order), the result
    // and the final state of the level.
    std::string ReportJson() const;
    // The labels the player sees now, each its object's path and text, as the report's "labels" lists
    // them (a JSON array); what a window run's named screenshot writes beside its picture.
    std::string ShownLabelsJson() const;

    // The level's components (none before the level scene is loaded).
    GameUI* ui() const;
    Spawner* spawner() const;
    LevelController* levelController() const;
    Player* player() const;
    Lamp* lamp() const;
    SceneLoader* sceneLoader() const;

private:
    void TrackWaves();
    void TrackDownload();
    void CheckResult();
    // Blocks until every web request started so far is done, so a run's frames never depend on how fast
    // a transfer is (the same inputs give the same run).
    void WaitForWeb();
    // Mounts the downloadable content when a level run's world lives in it; false with `error`.
    bool GateContent(const std::string& scene, std::string& error);
    void Finish(std::string result);

    RunOptions options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Autoplay> bot_;
    std::unique_ptr<ScriptPlayer> script_;
    std::unique_ptr<TutorialPlay> tutorial_;
    std::string result_;
    std::vector<WaveLine> waves_;
    std::optional<WaveLine> closing_;
    int lastWorld_ = -1, lastLevel_ = -2, lastWave_ = -1;
    bool mainMenu_ = false;
    std::string loadError_;
    bool levelAwaitsContent_ = false;  // the browser's start: the level's content is still downloading
    std::size_t webDone_ = 0;  // requests before this index are known to be done
    struct DownloadEvent {
        double time = 0;
        float fill = 0;
        std::string text;
        std::string panel;  // the download panel shown: "", "Downloading", "CanNotReadData", "NotEnoughDiskSpace"
    };
    std::vector<DownloadEvent> downloads_;
    // What moves on in a run that is not stuck, and when it last did.
    long progressMark_ = -1;
    double progressAt_ = 0;
    uint64_t frames_ = 0;
    std::filesystem::path scratch_;
};

}  // namespace nb
