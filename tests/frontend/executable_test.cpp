// The executable's window mode from the outside: it opens, draws and closes; without a display it says so in
// one line and the bot plays headless instead.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out;
};

// Runs the game with an environment prefix ("env -u X Y=1") and arguments; its standard output and exit code.
Result Launch(const std::string& env, const std::string& args) {
    std::string cmd = env + " '" NB_NIGHTBEAM_BIN "' " + args + " 2>/dev/null";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

fs::path Scratch(const char* name) {
    fs::path d =
        fs::temp_directory_path() / ("nightbeam-exe-" + std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    return d;
}

TEST(WindowExecutable, OpensDrawsAndCloses) {
    fs::path data = Scratch("window");
    // In a sanitizer build the child would report the few bytes Mesa keeps in its driver, which SDL unloads
    // with the window before the process ends, so LeakSanitizer cannot name (or be told to skip) them; the
    // window's own code is leak-checked by the tests that run it in this process.
    Result r = Launch(
        "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 "
        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
        "--frames 3 --size 360x640 --world 1 --level 1 --data-dir '" + data.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("first frame: "), std::string::npos) << r.out;
    // The player's data folder is the one given, with the settings store in it.
    EXPECT_TRUE(fs::exists(data)) << data;
    fs::remove_all(data);
}

TEST(WindowExecutable, WithoutADisplayItSaysSoAndPlaysHeadless) {
    Result r = Launch("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--time-limit 2 --quiet");
    EXPECT_EQ(r.exitCode, 3) << r.out;  // a headless run that reaches its time limit
    ASSERT_NE(r.out.find("no display"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("nightbeam: no display"), 0u) << "the first line says it";
    EXPECT_NE(r.out.find("playing headless"), std::string::npos);
}

TEST(WindowExecutable, RefusesABadSize) {
    Result r = Launch("env SDL_VIDEODRIVER=offscreen", "--size 12xpotato");
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
