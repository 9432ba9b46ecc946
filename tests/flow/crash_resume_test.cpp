// Crash safety of the resume: the game, started from boot in a child process and playing with the bot, is
// killed with SIGKILL at random moments, over and over, on one data folder. After every kill the stored
// settings pass SQLite's integrity check and the snapshot decodes to a whole record; and the next start
// either resumes that record at its wave or, when there is nothing to resume, starts clean at the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include "app/runner.h"
#include "flow_world.h"
#include "platform/data.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "support/stores.h"

extern char** environ;

namespace nb {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

int StoredInt(const fs::path& db, const char* key) {
    Log log;
    auto settings = OpenSettingsStore(db, log);
    return settings->GetInt(key);
}

pid_t StartChild(const fs::path& data, const fs::path& script) {
    const std::string bin = NB_NIGHTBEAM_BIN, dir = data.string(), s = script.string();
    std::vector<std::string> args = {bin,     "--headless", "--boot", "--autoplay", "--quiet", "--time-limit",
                                     "0",     "--script",   s,        "--data-dir", dir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Milliseconds from a child's start on a fresh data folder to its first snapshot; 0 when none came within
// 30 s. The kill window follows it: how soon a child saves depends on the build (a sanitizer build is
// several times slower) and on how busy the machine is.
int MillisecondsToFirstSave(const fs::path& data, const fs::path& script) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = StartChild(data, script);
    if (pid <= 0) return 0;
    int ms = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (fs::exists(data / "File.aitd")) {
            const auto waited = std::chrono::steady_clock::now() - start;
            ms = std::max(1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ms;
}

struct Figures {
    int kills = 0, tornSnapshots = 0, badDatabases = 0, resumed = 0, clean = 0, wrongStarts = 0;
};

// Starts the game again on `data` and says whether it resumed what was saved or started clean.
void CheckNextStart(const fs::path& data, Figures& f, std::string& failure) {
    const fs::path db = data / "settings.db", file = data / "File.aitd";
    const bool saved = fs::exists(db) && StoredInt(db, "SaveGame") != 0;
    const std::optional<SaveSceneData> snapshot = fs::exists(file) ? test::DecodeSnapshot(file) : std::nullopt;
    RunOptions o;
    o.boot = true;
    o.dataDir = data;
    o.printWaves = false;
    o.timeLimit = 0;
    o.scriptText = "wait 4 s\n";
    HeadlessRun run(o);
    std::string error;
    if (!run.Start(error)) {
        failure = "the next start failed: " + error;
        ++f.wrongStarts;
        return;
    }
    run.Run();
    Spawner* s = run.spawner();
    SceneLoader* loader = run.sceneLoader();
    const bool inLevel = run.ui() && run.ui()->Content && run.ui()->Content->activeSelf() && s && loader;
    if (saved && snapshot) {
        if (inLevel && s->CurentWave == snapshot->WaveID && loader->SelectedLevel &&
            loader->SelectedLevel->LevelId == snapshot->LevelID) {
            ++f.resumed;
        } else {
            ++f.wrongStarts;
            failure = "a saved level at wave " + std::to_string(snapshot->WaveID) + " was not resumed there";
        }
    } else if (run.engine().GetSceneByName("MainMenu") && run.engine().settings().GetInt("SaveGame") == 0) {
        ++f.clean;
    } else {
        ++f.wrongStarts;
        failure = "with nothing to resume the start did not reach the menu";
    }
}

TEST(CrashResumeTest, AGameKilledAtAnyMomentResumesWholeOrStartsClean) {
    TempDir data;
    const fs::path script = data / "play.txt";
    ASSERT_TRUE(Files::WriteAtomic(script, "set int CombatTutorial 1\nset int TermsOfUse 1\nwait 2.5 s\n"
                                           "tap PlayButton\nwait 100000 s\n"));
    const fs::path game = data / "game";
    fs::create_directories(game);
    // Time-boxed for CI: as many kills as fit, up to a few hundred.
    const auto budget = std::chrono::seconds(60);
    const int maxKills = 300;
    std::mt19937 random(20240611);
    // Milliseconds before the kill: a child saves its first level `firstSave` ms after its start (measured
    // here, on a folder of its own) and then every 200 ms or so, so the kills fall before, between and
    // during saves.
    const fs::path probe = data / "probe";
    fs::create_directories(probe);
    const int firstSave = MillisecondsToFirstSave(probe, script);
    ASSERT_GT(firstSave, 0) << "a child never saved its level within 30 s";
    std::uniform_int_distribution<int> lifetime(20, std::max(450, firstSave + 450));
    Figures f;
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    while (f.kills < maxKills && std::chrono::steady_clock::now() - start < budget && failure.empty()) {
        const pid_t pid = StartChild(game, script);
        ASSERT_GT(pid, 0) << "cannot start " << NB_NIGHTBEAM_BIN;
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetime(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) continue;  // it had already ended by itself: not a kill
        ++f.kills;
        if (fs::exists(game / "settings.db")) {
            const std::string integrity = test::IntegrityOf(game / "settings.db");
            if (integrity != "ok") {
                ++f.badDatabases;
                failure = "settings.db after kill " + std::to_string(f.kills) + ": " + integrity;
            }
        }
        if (fs::exists(game / "File.aitd") && !test::DecodeSnapshot(game / "File.aitd")) {
            ++f.tornSnapshots;
            failure = "the snapshot after kill " + std::to_string(f.kills) + " does not decode";
        }
        // Every few kills the next start is checked in this process; the other times the next child is
        // that start, and is itself killed in turn.
        if ((f.kills == 1 || f.kills % 5 == 0) && failure.empty()) CheckNextStart(game, f, failure);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("crash test: first save after %d ms; %d kills in %.1f s; torn snapshots %d, damaged databases "
                "%d; next starts: %d resumed, %d clean, %d wrong\n",
                firstSave, f.kills, seconds, f.tornSnapshots, f.badDatabases, f.resumed, f.clean, f.wrongStarts);
    RecordProperty("kills", f.kills);
    RecordProperty("torn", f.tornSnapshots);
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(f.tornSnapshots, 0);
    EXPECT_EQ(f.badDatabases, 0);
    EXPECT_EQ(f.wrongStarts, 0);
    EXPECT_GE(f.kills, 20) << "too few kills to say anything";
    EXPECT_GT(f.resumed, 0) << "no kill left a level to resume";
}

}  // namespace
}  // namespace nb
