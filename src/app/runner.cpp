// The headless runner: boot, level start, the frame loop with its inputs, results and the JSON report.
#include "app/runner.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/data_paths.h"
#include "app/script.h"
#include "app/tutorial_play.h"
#include "bot/autoplay.h"
#include "flow/assets_manager.h"
#include "flow/dev_mode.h"
#include "flow/downloaded_content.h"
#include "flow/game_manager.h"
#include "flow/scene_loader.h"
#include "game/register.h"
#include "hud/game_ui.h"
#include "level/level_controller.h"
#include "level/spawner.h"
#include "platform/analytics.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/notifications.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/render.h"
#include "platform/replay.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "player/lamp.h"
#include "player/player.h"
#include "player/powerups.h"
#include "progress/stored_record.h"
#include "text/text_localization.h"

namespace nb {

// Plays the game without a window in steps of fixed length until something ends the run. Start
// builds the engine, loads the boot scene and asks for the level, survival or tutorial; Run then
// repeats Step, which feeds inputs, waits for web transfers, advances the engine and records waves
// and downloads. CheckResult ends the run by storing a non-empty result_, after which Step does
// nothing. Start must succeed before the first Step, whereas ReportJson also works without an
// engine. WriteReport sends the text to standard output or replaces the target file in one atomic
// write.
bool WriteReport(const std::string& target, std::string_view text, std::string* error) {
    if (target == "-") {
        // Output is buffered, so a full disk or closed pipe may show up as late as the flush; that
        // is why the flush is part of the test.
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                             std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
        if (!written && error) *error = "cannot write to standard output";
        return written;
    }
    // Replacing a link with a file would cut whatever the user linked the report to.
    const auto file = Files::ResolveLinks(target, error);
    return file && Files::WriteAtomic(*file, text, error);
}

HeadlessRun::HeadlessRun(RunOptions options) : options_(std::move(options)) {}
HeadlessRun::~HeadlessRun() {
    // The bot and the script hold references into the engine; they go first.
    bot_.reset();
    script_.reset();
    tutorial_.reset();
    engine_.reset();
}

// Looked up afresh on each call, as are the objects below, because a scene change can replace them
// and a stored pointer would dangle. Null without an engine or when the scenes hold none, so
// callers test it.
GameUI* HeadlessRun::ui() const {
    return engine_ ? engine_->FindObjectOfType<GameUI>() : nullptr;
}
Spawner* HeadlessRun::spawner() const {
    return engine_ ? engine_->FindObjectOfType<Spawner>() : nullptr;
}
LevelController* HeadlessRun::levelController() const {
    return engine_ ? engine_->FindObjectOfType<LevelController>() : nullptr;
}
Player* HeadlessRun::player() const {
    return engine_ ? engine_->FindObjectOfType<Player>() : nullptr;
}
Lamp* HeadlessRun::lamp() const {
    if (!engine_) return nullptr;
    if (Lamp* l = engine_->FindObjectOfType<Lamp>()) return l;
    // An attacking enemy hides the lamp's object; the player still holds it.
    Player* p = player();
    return p ? p->lamp.get() : nullptr;
}
SceneLoader* HeadlessRun::sceneLoader() const {
    return engine_ ? engine_->FindObjectOfType<SceneLoader>() : nullptr;
}

bool HeadlessRun::Start(std::string& error) {
    // A run is a game process of its own: the process-wide values start as a fresh process has them.
    statics::ResetAll();
    // The reset puts the developer switch back to the build's default; the run's own choice comes after it.
    if (options_.devTools) devtools::SetEnabled(true);
    RegisterGameComponents();
    EngineConfig config;
    config.seed = options_.seed;
    // A run that names no data (the tests, any program linking the runner) gets what lies beside its
    // executable: an installed prefix's, else the build's. $NIGHTBEAM_ASSETS still wins over that.
    const DataPaths found = DefaultDataPaths();
    config.assetsDir = options_.assetsDir;
    if (const char* env = std::getenv("NIGHTBEAM_ASSETS"); config.assetsDir.empty() && !(env && *env))
        config.assetsDir = found.assets;
    config.dataDir = options_.dataDir;
    config.cacheDir = options_.cacheDir;
    if (config.cacheDir.empty() && !config.dataDir.empty()) config.cacheDir = config.dataDir / "cache";
    config.contentUrl = options_.contentUrl;
#if defined(__EMSCRIPTEN__)
    config.defaultContentUrl = "content/";  // beside the page, on its own server
#else
    const std::filesystem::path content = options_.contentDir.empty() ? found.content : options_.contentDir;
    if (!content.empty()) config.defaultContentUrl = "file://" + content.string() + "/";
#endif
    engine_ = std::make_unique<Engine>(config);
    if (options_.prepare) options_.prepare(*engine_);
    // Written so that NaN fails too: a NaN frame time never advances the clock, and a NaN limit never ends.
    if (!(options_.fps > 0 && options_.fps <= 1000)) {
        error = "the frame rate must be in (0, 1000]";
        return false;
    }
    if (std::isnan(options_.timeLimit)) {
        error = "the time limit must be a number";
        return false;
    }

    if (!options_.scriptText.empty()) {
        Script script;
        std::string why;
        if (!Script::Parse(options_.scriptText, script, why)) {
            error = "script: " + why;
            return false;
        }
        script_ = std::make_unique<ScriptPlayer>(std::move(script));
        if (options_.screenshot) script_->SetScreenshotTaker(options_.screenshot);
        script_->ApplySettings(*engine_);
    }

    // A story or survival run plays past the combat tutorial unless the script says otherwise; without
    // it the levels would run as the tutorial's, which leaves spawning to lessons that are not there. A
    // boot run starts as the stored settings say, like the game itself; a tutorial run with the tutorial
    // not done.
    if (!options_.boot && !engine_->settings().HasKey("CombatTutorial"))
        record::RecordLesson(engine_->settings(), record::Lesson::CombatTutorial, options_.tutorial ? 0 : 1);
    // The tutorial's load passes the terms step, which a level run never meets.
    if (options_.tutorial && !engine_->settings().HasKey(record::kTermsOfUse)) record::AcceptTerms(engine_->settings());

    if (!engine_->LoadScene("Boot")) {
        error = "the boot scene could not be loaded (see the log)";
        return false;
    }
    SceneLoader* loader = sceneLoader();
    if (!loader || !loader->Levels()) {
        error = "the boot scene has no scene loader with its level content";
        return false;
    }
    loader->onLoadFailed = [this](const std::string& scene, const std::string& reason) {
        loadError_ = "the scene '" + scene + "' could not be loaded: " + reason;
    };
    if (options_.boot) {
        if (options_.autoplay) bot_ = std::make_unique<Autoplay>(*engine_);
        if (options_.autoplay) tutorial_ = std::make_unique<TutorialPlay>(*engine_);
        return true;  // the boot scene's first frame starts everything
    }

    loader->onMainMenuRequested = [this](const char*) { mainMenu_ = true; };
    // The level is started here, not by the boot sequence.
    if (AssetsManager* assets = engine_->FindObjectOfType<AssetsManager>()) assets->StartGame = false;
    engine_->Step(1.0 / options_.fps);  // the boot scene's first frame loads the progress record
    ++frames_;

    const GameLevels& levels = *loader->Levels();
    if (options_.tutorial) {
        if (!StartTutorial(*engine_, *loader, error)) return false;
    } else if (options_.survival) {
        loader->SelectSurvival();
        loader->StartRoutine(loader->LoadSurvivalScene());
    } else {
        if (options_.world < 0 || options_.world >= static_cast<int>(levels.Worlds.size())) {
            error = "no world " + std::to_string(options_.world + 1) + " (the content has " +
                    std::to_string(levels.Worlds.size()) + ")";
            return false;
        }
        const WorldData& w = levels.Worlds[options_.world];
        if (options_.level < 0 || options_.level >= static_cast<int>(w.Levels.size())) {
            error = "world " + std::to_string(options_.world + 1) + " has no level " +
                    std::to_string(options_.level + 1);
            return false;
        }
#ifdef __EMSCRIPTEN__
        // The browser's transfers finish between frames, so a level of the downloadable content cannot wait
        // for them here: its download starts now and the level once the page's frames have brought it.
        if (!engine_->GetSceneByName(w.SceneName) && !engine_->Service<DownloadedContent>().mounted() &&
            engine_->resources().IsBundled("scenes/" + w.SceneName + ".json")) {
            AssetsManager* assets = engine_->FindObjectOfType<AssetsManager>();
            if (!assets) {
                error = "the scene '" + w.SceneName + "' is downloadable content, and the boot scene has no AssetsManager";
                return false;
            }
            assets->DownloadAsset(0);
            levelAwaitsContent_ = true;
        }
        if (!levelAwaitsContent_) {
            loader->Select(options_.world, options_.level);
            loader->StartRoutine(loader->DebugLoadLevelScene(options_.world, options_.level));
        }
#else
        if (!GateContent(w.SceneName, error)) return false;
        loader->Select(options_.world, options_.level);
        loader->StartRoutine(loader->DebugLoadLevelScene(options_.world, options_.level));
#endif
    }
    if (options_.autoplay) bot_ = std::make_unique<Autoplay>(*engine_);
    // The tutorial's panels, and the lessons that open in story levels, are met by any bot-played run.
    if (options_.autoplay) tutorial_ = std::make_unique<TutorialPlay>(*engine_);
    return true;
}

bool HeadlessRun::GateContent(const std::string& scene, std::string& error) {
    if (engine_->GetSceneByName(scene) || engine_->Service<DownloadedContent>().mounted()) return true;
    // A scene the built-in content does not hold comes with the downloadable content, as in the game.
    if (!engine_->resources().IsBundled("scenes/" + scene + ".json")) return true;
    AssetsManager* assets = engine_->FindObjectOfType<AssetsManager>();
    if (!assets) {
        error = "the scene '" + scene + "' is downloadable content, and the boot scene has no AssetsManager";
        return false;
    }
    assets->DownloadAsset(0);
    while (assets->IsDownloading()) {
        WaitForWeb();
        engine_->Step(1.0 / options_.fps);
        ++frames_;
    }
    if (!engine_->Service<DownloadedContent>().mounted()) {
        error = "the downloadable content with the scene '" + scene + "' could not be loaded";
        for (const auto& e : engine_->log().entries())
            if (e.level == LogLevel::Error && e.text.rfind("AssetsManager", 0) == 0) error += ": " + e.text;
        return false;
    }
    return true;
}

// Blocks in real time until the requests started so far are done, so that a transfer's duration
// does not change how many frames a run takes. webDone_ is the index of the first request not yet
// waited for; it grows from call to call, so finished ones are not visited again.
void HeadlessRun::WaitForWeb() {
    const auto& started = engine_->Service<WebRequests>().started();
    for (; webDone_ < started.size(); ++webDone_) {
        // A transfer has limits of its own (connect, stall); this bound only keeps a run from hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        // A request still open after the bound is passed over and not waited for again.
        while (!started[webDone_]->isDone() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Called before the engine's step so that the coming frame sees the inputs. The pointers are null
// unless Start created the script or the bot.
void HeadlessRun::FeedInputs() {
    if (script_) script_->BeforeFrame(*engine_);
    if (tutorial_) tutorial_->BeforeFrame();
    if (bot_) bot_->BeforeFrame();
}

// Plays one frame and tells whether the run goes on. The order matters: inputs and finished
// transfers must be there before the frame that uses them, and the trackers run before CheckResult
// because its stall test reads waves_.
bool HeadlessRun::Step() {
    if (!result_.empty()) return false;
    FeedInputs();
    WaitForWeb();
    engine_->Step(1.0 / options_.fps);
    ++frames_;
    TrackWaves();
    TrackDownload();
    CheckResult();
    return result_.empty();
}

bool HeadlessRun::TrackWindowFrame() {
    if (!result_.empty()) return false;
    ++frames_;
    if (levelAwaitsContent_) {
        AssetsManager* assets = engine_->FindObjectOfType<AssetsManager>();
        if (assets && assets->IsDownloading()) return true;
        levelAwaitsContent_ = false;
        if (!engine_->Service<DownloadedContent>().mounted()) {
            loadError_ = "the downloadable content with world " + std::to_string(options_.world + 1) +
                         " could not be loaded";
            for (const auto& e : engine_->log().entries())
                if (e.level == LogLevel::Error && e.text.rfind("AssetsManager", 0) == 0) loadError_ += ": " + e.text;
        } else if (SceneLoader* loader = sceneLoader()) {
            loader->Select(options_.world, options_.level);
            loader->StartRoutine(loader->DebugLoadLevelScene(options_.world, options_.level));
        }
    }
    TrackWaves();
    TrackDownload();
    CheckResult();
    return result_.empty();
}

const std::string& HeadlessRun::PlayFrames(const std::vector<ReplayFrame>& frames) {
    for (const ReplayFrame& frame : frames) {
        FeedInputs();
        WaitForWeb();
        ApplyReplayFrame(*engine_, frame);
        if (!frame.held) engine_->Step(frame.seconds);
        TrackWindowFrame();
    }
    return result_;
}

// The loop has no bound of its own. With the time limit and the stall limit both off, it ends
// through the game, the script or a failed load.
const std::string& HeadlessRun::Run() {
    while (Step()) {
    }
    return result_;
}

void HeadlessRun::TrackWaves() {
    Spawner* s = spawner();
    LevelController* lc = levelController();
    SceneLoader* loader = sceneLoader();
    if (!s || !lc || !loader || !loader->SelectedWorld) return;
    int world = loader->SelectedWorld->WorldId, level = lc->LevelId, wave = s->CurentWave;
    // A new level takes its id before its first wave is set up; wait for that wave.
    bool newLevel = world != lastWorld_ || level != lastLevel_;
    // A won level puts its wave back to 0 before the next level takes its id; at a world's end no next
    // level comes, and that is the world's close, not a new wave.
    if (!newLevel && lc->IsCompleted) return;
    if (wave != lastWave_ || (newLevel && wave == 0)) {
        if (lastWave_ >= 0 && !waves_.empty() && options_.printWaves) {
            const WaveLine& w = waves_.back();
            std::printf("world %d level %d wave %d: kills %d, points %d, battery %d%%\n", w.world + 1,
                        w.level < 0 ? 0 : w.level + 1, w.wave + 1, w.kills, w.points,
                        static_cast<int>(w.battery * 100 + 0.5f));
        }
        waves_.push_back({world, level, wave, 0, 0, 0});
        lastWorld_ = world;
        lastLevel_ = level;
        lastWave_ = wave;
    }
    WaveLine& cur = waves_.back();
    cur.kills = std::max(cur.kills, s->SpawnKill);
    cur.points = lc->PointsInLevel();
    if (Lamp* l = lamp(); l && l->MaxCapacity > 0) cur.battery = std::max(0.0f, l->Capacity / l->MaxCapacity);
}

// Records what the download screen shows, one event per change of fill or panel. The time differs
// on each frame, so it is stored but not compared, or the list would grow with the frames.
void HeadlessRun::TrackDownload() {
    AssetsManager* a = engine_->FindObjectOfType<AssetsManager>();
    if (!a) return;
    DownloadEvent e;
    e.time = engine_->time().unscaledTime();
    e.fill = a->fill1 + a->fill2;
    e.text = a->MegabytesText();
    auto shown = [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); };
    // The error panels are tested first, so one of them is reported even while Downloading is
    // still active.
    if (shown(a->CanNotReadData))
        e.panel = "CanNotReadData";
    else if (shown(a->NotEnoughDiskSpace))
        e.panel = "NotEnoughDiskSpace";
    else if (shown(a->Downloading))
        e.panel = "Downloading";
    if (!downloads_.empty() && downloads_.back().fill == e.fill && downloads_.back().panel == e.panel) return;
    // An idle start with no fill and no panel is not worth an event, but a return to that state
    // after other events is recorded.
    if (downloads_.empty() && e.fill == 0 && e.panel.empty()) return;
    downloads_.push_back(std::move(e));
}

// Decides after each frame whether the run is over, and the first test that holds wins: a failed
// load comes before the rest, and a defeat on the very frame of the time limit is reported as a
// defeat. Boot runs leave early, so the tests for menu, defeat, completion and stalling do not
// apply to them.
void HeadlessRun::CheckResult() {
    if (!loadError_.empty()) return Finish("load error");
    if (engine_->app().QuitRequested()) return Finish("quit");
    if (options_.boot) {
        // A boot run without a script has no such end and goes on to its time limit, a quit or a
        // failed load.
        if (script_ && script_->Finished() && !script_->Waiting()) return Finish("script done");
        // A negative limit means none was given and takes the default, while an explicit 0 stays 0
        // and is switched off by the test below.
        const double bootLimit = options_.timeLimit >= 0 ? options_.timeLimit : RunOptions::kDefaultSurvivalLimit;
        if (bootLimit > 0 && engine_->time().unscaledTime() >= bootLimit) return Finish("time limit");
        return;
    }
    if (mainMenu_) return Finish("main menu");
    if (GameUI* u = ui()) {
        // GameOver alone does not end the run; it goes on until the defeat panel is active as
        // well.
        if (u->GameOver && u->DefeatPanel && u->DefeatPanel->activeSelf()) return Finish("defeat");
        // The world's end shows the reward window; the tutorial's end its completion panel.
        bool worldDone = (u->PowerReward && u->PowerReward->gameObject().activeInHierarchy()) ||
                         (u->CompletedWorldPanel && u->CompletedWorldPanel->activeSelf());
        // The tutorial goes on past its completion panel: its last lessons are there, and its end is the menu.
        if (u->Completed && worldDone && !options_.tutorial) return Finish("completed");
    }
    const double now = engine_->time().unscaledTime();
    // The same rule as for boot, except that a story or tutorial run without a given limit gets 0,
    // meaning none, and relies on the stall test.
    const double limit = options_.timeLimit >= 0 ? options_.timeLimit
                         : options_.survival    ? RunOptions::kDefaultSurvivalLimit
                                                : 0;
    if (limit > 0 && now >= limit) return Finish("time limit");
    if (options_.stallLimit > 0) {
        // A new wave, a kill, points or a countdown second: the run is moving.
        long mark = static_cast<long>(waves_.size());
        if (!waves_.empty()) mark = mark * 1000003L + waves_.back().kills * 7919L + waves_.back().points;
        if (GameUI* u = ui()) mark = mark * 31 + u->time;
        // progressAt_ is the engine time of the last change. With a stall limit of 60 and the last
        // change at 100 s, the run ends on the first frame at or after 160 s.
        if (mark != progressMark_) {
            progressMark_ = mark;
            progressAt_ = now;
        } else if (now - progressAt_ >= options_.stallLimit) {
            engine_->log().Error("the run made no progress for " + std::to_string(options_.stallLimit) +
                                 " s; it is stuck");
            return Finish("stalled");
        }
    }
}

void HeadlessRun::Finish(std::string result) {
    result_ = std::move(result);
    if (options_.printWaves && !waves_.empty()) {
        const WaveLine& w = waves_.back();
        std::printf("world %d level %d wave %d: kills %d, points %d, battery %d%%\n", w.world + 1,
                    w.level < 0 ? 0 : w.level + 1, w.wave + 1, w.kills, w.points,
                    static_cast<int>(w.battery * 100 + 0.5f));
    }
    if (result_ == "completed" && !waves_.empty()) {
        closing_ = waves_.back();
        if (options_.printWaves)
            std::printf("world %d completed: points %d, battery %d%%\n", closing_->world + 1,
                        closing_->points, static_cast<int>(closing_->battery * 100 + 0.5f));
    }
    if (options_.printWaves)
        std::printf("result: %s after %.1f s\n", result_.c_str(), engine_->time().unscaledTime());
    if (!loadError_.empty()) std::fprintf(stderr, "nightbeam: %s\n", loadError_.c_str());
}

namespace {

nlohmann::ordered_json LabelsOf(Engine& e) {
    // A label shown in this very frame (the defeat's title at a run's last step) gets its words at its first
    // Start, next frame; the list is of what the player reads, so its words are looked up now, which its
    // Start then finds done.
    for (TextLocalization* t : e.FindObjectsOfType<TextLocalization>()) t->CheckIfInitialized();
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    for (const UISystem::ShownLabel& l : e.Service<UISystem>().ShownLabels())
        labels.push_back({{"path", l.path}, {"text", l.text}});
    return labels;
}

}  // namespace

std::string HeadlessRun::ShownLabelsJson() const {
    if (!engine_) return "[]";
    return LabelsOf(*engine_).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string HeadlessRun::ReportJson() const {
    using Json = nlohmann::ordered_json;
    auto v3 = [](Vector3 v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; };
    Json r;
    r["result"] = result_;
    r["seed"] = options_.seed;
    r["fps"] = options_.fps;
    r["frames"] = frames_;
    r["time"] = engine_ ? engine_->time().unscaledTime() : 0.0;
    // Settings and log lines may hold any bytes (a stored string, a line quoting a file): they are
    // written with U+FFFD rather than failing the report.
    const auto dump = [](const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); };
    if (!engine_) return dump(r);
    Engine& e = *engine_;

    Json settings = Json::array();
    for (const auto& s : e.settings().All()) {
        Json item{{"key", s.key}};
        if (s.kind == SettingKind::Int)
            item["int"] = s.intValue;
        else
            item["string"] = s.stringValue;
        settings.push_back(item);
    }
    r["settings"] = settings;

    Json analytics = Json::array();
    for (const auto& a : e.analytics().events()) analytics.push_back({{"time", a.time}, {"name", a.name}});
    r["analytics"] = analytics;

    Json sounds = Json::array();
    for (const auto& s : e.Service<AudioManager>().fired())
        sounds.push_back({{"time", s.time}, {"name", s.name}, {"group", s.group}, {"muted", s.muted}});
    r["sounds"] = sounds;

    Json log = Json::array();
    for (const auto& l : e.log().entries())
        if (!l.host) log.push_back({{"level", Log::LevelName(l.level)}, {"text", l.text}});
    r["log"] = log;
    if (e.log().dropped()) r["logDropped"] = e.log().dropped();

    Json scenes = Json::array();
    for (Scene* sc : e.LoadedScenes()) scenes.push_back(sc->name());
    r["scenes"] = scenes;
    r["activeScene"] = e.GetActiveScene() ? e.GetActiveScene()->name() : "";
    if (!loadError_.empty()) r["loadError"] = loadError_;

    Json downloads = Json::array();
    for (const auto& d : downloads_)
        downloads.push_back({{"time", d.time}, {"fill", d.fill}, {"text", d.text}, {"panel", d.panel}});
    r["downloads"] = downloads;

    Json notifications = Json::array();
    if (Notifications* n = e.FindService<Notifications>())
        for (const auto& [id, note] : n->Pending())
            notifications.push_back({{"id", id}, {"title", note.title}, {"text", note.text}});
    r["notifications"] = notifications;

    Json waves = Json::array();
    for (const auto& w : waves_)
        waves.push_back({{"world", w.world},
                         {"level", w.level},
                         {"wave", w.wave},
                         {"kills", w.kills},
                         {"points", w.points},
                         {"battery", w.battery}});
    r["waves"] = waves;
    if (closing_)
        r["closing"] = {{"world", closing_->world},
                        {"level", closing_->level},
                        {"points", closing_->points},
                        {"battery", closing_->battery}};

    Json fin;
    if (GameUI* u = ui()) {
        fin["hud"] = {{"GameOver", u->GameOver},
                      {"Completed", u->Completed},
                      {"IsLevelPause", u->IsLevelPause},
                      {"time", u->time},
                      {"NeedToKill", u->NeedToKill}};
    }
    if (LevelController* lc = levelController())
        fin["level"] = {
            {"LevelId", lc->LevelId}, {"PointsInLevel", lc->PointsInLevel()}, {"IsCompleted", lc->IsCompleted}};
    if (Spawner* s = spawner())
        fin["spawner"] = {{"CurentWave", s->CurentWave}, {"Spawn", s->Spawn}, {"SpawnKill", s->SpawnKill}};
    if (SceneLoader* l = sceneLoader(); l && l->SelectedWorld) fin["WorldId"] = l->SelectedWorld->WorldId;
    if (Player* p = player())
        fin["player"] = {{"position", v3(p->transform().position())},
                         {"KilledEnemies", p->KilledEnemies},
                         {"RotationSpeed", p->RotationSpeed},
                         {"RadarCooldown", p->RadarCooldown},
                         {"HeadshotCooldown", p->HeadshotCooldown},
                         {"Baacon", p->Baacon},
                         {"Radar", p->Radar},
                         {"Headshot", p->Headshot},
                         {"SecondChance", p->SecondChance},
                         {"SecondChanceUse", p->SecondChanceUse}};
    if (Lamp* l = lamp())
        fin["lamp"] = {{"Capacity", l->Capacity},
                       {"MaxCapacity", l->MaxCapacity},
                       {"ItsOff", l->ItsOff},
                       {"IsBroken", l->IsBroken},
                       {"Power", l->Power},
                       {"BeamWidth", l->BeamWidth},
                       {"ChargingSpeed", l->ChargingSpeed},
                       {"DischargingeSpeed", l->DischargingeSpeed},
                       {"BatteryLevel", l->BatteryLevel},
                       {"RechargeLevel", l->RechargeLevel},
                       {"PowerLevel", l->PowerLevel}};
    // What the player saw at the end: a script that waits for a moment and quits reads it here.
    fin["labels"] = LabelsOf(e);
    r["final"] = fin;
    return dump(r);
}

}  // namespace nb
