// The crash test: headless runs in child processes save as fast as they can (the snapshot and the stored
// settings, every frame) and are killed with SIGKILL at random moments, a few hundred times on one data
// folder, as a player's game might be killed by the system. After each kill: the settings database passes
// PRAGMA integrity_check, the snapshot decodes whole and is either the last one written or the one
// before it, and the next start (the next child) starts cleanly. That a killed game resumes its level at
// the next start is the resume crash test's (tests/flow/crash_resume_test.cpp).
//
// NB_CRASH_KILLS (default 300) and NB_CRASH_SECONDS (default 60) bound the test; it stops at whichever
// comes first and needs at least 25 kills to say anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/runner.h"
#include "level/level_controller.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/statics.h"
#include "progress/character.h"
#include "progress/snapshot.h"
#include "support/stores.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

// The sequence that orders the two stores: a stored setting that the snapshot captures too (the
// killAll stock), so that the game's own saves write the same number as the test's.
constexpr const char* kSeqKey = "KillAllCount";

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

RunOptions ChildOptions(const fs::path& data) {
    RunOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.dataDir = data;
    o.fps = 30;
    o.autoplay = false;  // nobody plays: nothing but the test changes the stock
    o.printWaves = false;
    o.timeLimit = 0;
    return o;
}

// Starts the game on `data` and checks that it started cleanly: the one place where "start again and
// check" happens, so a check of what the start does with the stored state belongs here. Returns what
// went wrong, or "" for a clean start.
std::string StartAndCheck(HeadlessRun& run) {
    std::string error;
    if (!run.Start(error)) return "the start failed: " + error;
    for (int frame = 0; frame < 120 && !run.levelController(); ++frame) run.Step();
    std::string problems;
    if (!run.levelController()) problems += "no level after 120 frames; ";
    for (const LogEntry& e : run.engine().log().entries())
        if (e.level == LogLevel::Error) problems += "error logged: " + e.text + "; ";
    return problems;
}

// The child: start, say whether the start was clean, then save every frame until killed. The snapshot
// captures the sequence number first and the settings store it after, so a kill leaves the snapshot at
// the stored number or one past it.
[[noreturn]] void SaveUntilKilled(const fs::path& data, int reportFd) {
    statics::ResetAll();
    HeadlessRun run(ChildOptions(data));
    const std::string problems = StartAndCheck(run);
    const std::string report = problems.empty() ? "R" : "E" + problems;
    if (write(reportFd, report.data(), report.size()) < 0) _exit(3);
    close(reportFd);
    auto* saves = run.engine().FindObjectOfType<SaveSceneManager>();
    if (!saves) _exit(4);
    Settings& settings = run.engine().settings();
    int seq = settings.GetInt(kSeqKey);
    for (;;) {
        CharacterManager::KillAllCount = ++seq;
        saves->SaveGame();
        settings.SetInt(kSeqKey, seq);
        settings.SetString("CrashNote", std::string(static_cast<std::size_t>(seq % 97), 'x'));
        run.Step();
    }
}

// What a check after a kill found; every count but the kills must stay 0.
struct Findings {
    int kills = 0, damagedStores = 0, tornSnapshots = 0, unorderedSnapshots = 0, uncleanStarts = 0;
    int interruptedSnapshotWrites = 0;  // temporaries left behind: the kill fell inside a snapshot write
    std::string first;                  // the first problem, in words
    void Note(int& counter, const std::string& what) {
        ++counter;
        if (first.empty()) first = "after kill " + std::to_string(kills) + ": " + what;
    }
};

// The checks after a kill: the database, the snapshot as a whole record, and their order.
void CheckAfterKill(const fs::path& data, Findings& f) {
    const fs::path db = data / "settings.db";
    if (const std::string verdict = test::IntegrityOf(db); verdict != "ok")
        f.Note(f.damagedStores, "integrity_check: " + verdict);
    Log log;
    const int stored = OpenSettingsStore(db, log)->GetInt(kSeqKey);
    if (log.Count(LogLevel::Error, "") > 0) f.Note(f.damagedStores, "store: " + log.entries().front().text);

    const fs::path snapshot = data / "File.aitd";
    if (!fs::exists(snapshot)) return;  // killed before the first save
    std::string why;
    const std::optional<SaveSceneData> record = test::DecodeSnapshot(snapshot, &why);
    if (!record) {
        f.Note(f.tornSnapshots, why);
        return;
    }
    if (record->KillAllCount != stored && record->KillAllCount != stored + 1)
        f.Note(f.unorderedSnapshots, "snapshot " + std::to_string(record->KillAllCount) + " beside stored " +
                                         std::to_string(stored));
}

TEST(CrashTest, KillsWhileSavingNeverTearTheStoresAndTheNextStartIsClean) {
    const int maxKills = EnvInt("NB_CRASH_KILLS", 300);
    const auto budget = std::chrono::seconds(EnvInt("NB_CRASH_SECONDS", 60));
    std::string pattern = (fs::temp_directory_path() / "nb-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path data = pattern;
    std::mt19937 random(20240613);
    std::uniform_int_distribution<int> delayMs(0, 40);
    Findings f;
    const auto start = std::chrono::steady_clock::now();
    while (f.kills < maxKills && std::chrono::steady_clock::now() - start < budget) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(pipeEnds[0]);
            SaveUntilKilled(data, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        std::string report;
        char buffer[1024];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
        close(pipeEnds[0]);
        if (report != "R")
            f.Note(f.uncleanStarts, report.empty() ? "the child said nothing" : report.substr(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status))
            f.Note(f.uncleanStarts, "the child ended by itself, status " + std::to_string(status));
        ++f.kills;
        CheckAfterKill(data, f);
    }
    for (const auto& e : fs::directory_iterator(data))
        f.interruptedSnapshotWrites += e.path().filename().string().rfind("File.aitd.tmp-", 0) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "crash test: %d kills in %.1f s; %d snapshot writes interrupted; %d damaged stores, %d torn "
        "snapshots, %d out of order, %d unclean starts\n",
        f.kills, seconds, f.interruptedSnapshotWrites, f.damagedStores, f.tornSnapshots, f.unorderedSnapshots,
        f.uncleanStarts);
    RecordProperty("kills", f.kills);
    RecordProperty("interruptedSnapshotWrites", f.interruptedSnapshotWrites);

    EXPECT_GE(f.kills, 25) << "too few kills in the time box to mean anything";
    EXPECT_EQ(f.damagedStores + f.tornSnapshots + f.unorderedSnapshots + f.uncleanStarts, 0) << f.first;
    std::error_code ec;
    fs::remove_all(data, ec);
}

}  // namespace
}  // namespace nb
