// The start of a headless run by each executable, with the shared objects it loads; and the time from
// starting the executable to its first drawn frame at 720×1280: from the boot (the first frame shows
// the logo; its two-second wait comes after) and straight into world 1 level 1, against starting it to print its
// version and exit, in the same run. Each
// iteration is a whole new process: the clock runs from before the spawn until the child reports its first
// frame on its standard output. SDL's offscreen driver (EGL; llvmpipe without a GPU) unless SDL_VIDEODRIVER
// says otherwise; LP_NUM_THREADS defaults to 2.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/ratio.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `exe` with `args`; returns the seconds until a line starting with `until` appears on its output
// (or until it exits with `exitCode`, when `until` is empty), or a negative number when it could not be run.
double Launch(const std::string& exe, const std::vector<std::string>& args, const std::string& until,
              int exitCode = 0) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::string program = exe;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    double seconds = -1;
    FILE* f = fdopen(out[0], "r");
    char line[512];
    while (f && fgets(line, sizeof line, f)) {
        if (!until.empty() && std::string(line).rfind(until, 0) == 0) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    if (f) fclose(f);
    int status = 0;
    waitpid(pid, &status, 0);
    if (until.empty() && WIFEXITED(status) && WEXITSTATUS(status) == exitCode)
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds;
}

std::filesystem::path DataDir() {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("nightbeam-startup-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void Environment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
}

// A player's second start: the data folder and its settings store exist already.
void StartToFirstFrame(benchmark::State& state, std::vector<std::string> start) {
    Environment();
    std::vector<std::string> args = {"--frames", "1", "--size", "720x1280", "--data-dir", DataDir().string()};
    args.insert(args.end(), start.begin(), start.end());
    if (const char* assets = std::getenv("NIGHTBEAM_ASSETS"); assets && *assets) {
        args.push_back("--assets");
        args.push_back(assets);
    }
    Launch(NB_EXECUTABLE, args, "first frame");  // the store is made once, outside the measurement
    for (auto _ : state) {
        double s = Launch(NB_EXECUTABLE, args, "first frame");
        if (s < 0) {
            state.SkipWithError("the game did not draw a frame");
            break;
        }
        state.SetIterationTime(s);
    }
}

void BM_StartToFirstFrame(benchmark::State& state) {
    StartToFirstFrame(state, {});
}
void BM_StartToLevelFrame(benchmark::State& state) {
    StartToFirstFrame(state, {"--world", "1", "--level", "1"});
}

void BM_StartAndExit(benchmark::State& state) {
    for (auto _ : state) {
        double s = Launch(NB_EXECUTABLE, {"--version"}, "");
        if (s < 0) {
            state.SkipWithError("the game could not be started");
            break;
        }
        state.SetIterationTime(s);
    }
}

// The shared objects a run of `exe` maps from start to end, dlopen included, as the loader reports them.
int LibrariesLoaded(const std::string& exe, const std::string& args) {
    const std::string command = "LD_DEBUG=files '" + exe + "' " + args + " 2>&1 >/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::set<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        const char* at = std::strstr(line, "file=");
        if (!at) continue;
        std::string name(at + 5);
        name = name.substr(0, name.find(' '));
        names.insert(name.substr(name.rfind('/') + 1));
    }
    pclose(p);
    return static_cast<int>(names.size());
}

// The start of every headless run: world 1 for a tenth of a simulated second (it ends at its time limit,
// exit code 3), by the headless executable and by the window's executable with --headless.
void HeadlessStart(benchmark::State& state, const std::string& exe, std::vector<std::string> args) {
    for (const char* a : {"--autoplay", "--quiet", "--time-limit", "0.1"}) args.push_back(a);
    std::string line;
    for (const auto& a : args) line += a + " ";
    for (auto _ : state) {
        double s = Launch(exe, args, "", 3);
        if (s < 0) {
            state.SkipWithError("the run did not end at its time limit");
            break;
        }
        state.SetIterationTime(s);
    }
    state.counters["libraries"] = LibrariesLoaded(exe, line);
}
void BM_HeadlessStart(benchmark::State& state) {
    HeadlessStart(state, NB_HEADLESS_EXECUTABLE, {});
}
void BM_HeadlessStartWindowExecutable(benchmark::State& state) {
    HeadlessStart(state, NB_EXECUTABLE, {"--headless"});
}

BENCHMARK(BM_HeadlessStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_HeadlessStartWindowExecutable)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK(BM_StartAndExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_StartToLevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

const bool kRatios = [] {
    nb::bench::AddRatio("headless start: nightbeam-headless / nightbeam --headless",
                        "BM_HeadlessStart/iterations:10/manual_time",
                        "BM_HeadlessStartWindowExecutable/iterations:10/manual_time", true);
    return true;
}();

}  // namespace

NB_BENCH_MAIN_WITH_RATIOS();
