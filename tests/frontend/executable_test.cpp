// The executable's window mode from the outside: it opens, draws and closes; without a display it says so in
// one line and the bot plays headless instead.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out;
};

// Runs the game with an environment prefix ("env -u X Y=1") and arguments; its standard output (with its
// error output too when `errors`) and exit code.
Result Launch(const std::string& env, const std::string& args, bool errors = false) {
    std::string cmd = env + " '" NB_NIGHTBEAM_BIN "' " + args + (errors ? " 2>&1" : " 2>/dev/null");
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

// A script walks the menu in the window and pictures it by name; --dev reaches the developer panel (the run's
// own fresh start must not switch the command line's choice back off). The script quits once it has its
// picture, so the frame cap is only a guard against a hang: the menu loads over wall time while an offscreen
// window draws frames as fast as it can, and on a loaded machine 1500 frames passed before the menu was up.
TEST(WindowExecutable, AScriptPicturesTheDeveloperPanelItOpened) {
    fs::path data = Scratch("shots");
    fs::create_directories(data);
    const fs::path script = data / "script.txt";
    {
        std::ofstream out(script);
        out << "set int TermsOfUse 1\nset int CombatTutorial 1\nset int MenuTutorial 1\n"
               "wait for PlayButton\ntap DevButton\nwait for DevAddPoints\nscreenshot dev_panel\nquit\n";
    }
    Result r = Launch("env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 XDG_PICTURES_DIR='" +
                          (data / "pictures").string() + "' ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                      "--dev --frames 60000 --size 360x640 --script '" + script.string() + "' --data-dir '" +
                          (data / "player").string() + "'",
                      /*errors=*/true);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const fs::path shot = data / "pictures" / "dev_panel.png";
    ASSERT_TRUE(fs::exists(shot)) << "no picture: the panel never showed, or the script never pictured it\n"
                                   << r.out;
    // A PNG of the window's size: the width and height stand at bytes 16 to 23.
    std::ifstream in(shot, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    auto be32 = [&](int at) {
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(head.substr(1, 3), "PNG");
    EXPECT_EQ(be32(16), 360);
    EXPECT_EQ(be32(20), 640);
    // Beside it, the labels of the pictured frame: the panel's words can be checked as text.
    std::ifstream labelsFile(data / "pictures" / "dev_panel.labels.json");
    ASSERT_TRUE(labelsFile) << "no labels beside the picture\n" << r.out;
    const nlohmann::json labels = nlohmann::json::parse(labelsFile, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(labels.is_array()) << "the labels are not a JSON list";
    std::string addPoints;
    for (const auto& l : labels)
        if (l.value("path", "") == "MainMenu/DevPanel/DevAddPoints/Label") addPoints = l.value("text", "");
    EXPECT_EQ(addPoints, "+1000 points");
    fs::remove_all(data);
}

TEST(WindowExecutable, AStartThatCannotBeMadeSaysWhyAndClosesItsWindowFirst) {
    // The window opens on the game's engine before the start finds the level missing; it must close before
    // that engine goes (the heap was corrupted, and the process aborted, when it closed after).
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"--world 9", "no world 9"}, Case{"--world 1 --level 99", "has no level 99"}}) {
        fs::path data = Scratch("badstart");
        Result r = Launch(
            "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 "
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
            std::string(c.args) + " --frames 3 --size 360x640 --data-dir '" + data.string() + "'", true);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        fs::remove_all(data);
    }
}

// The window's standard error is for a player's problems: warnings and errors by default, from the very
// first line (a damaged store is found before anything else runs), every line with --verbose.
TEST(WindowExecutable, StandardErrorShowsProblemsAndTheRestOnlyWhenVerbose) {
    struct Case {
        const char* name;
        const char* args;
        bool damagedStore;
        bool infoShown;
    };
    const Case cases[] = {
        {"a damaged store, by default", "", true, false},
        {"a healthy store, verbose", "--verbose", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path data = Scratch("stderr");
        fs::create_directories(data);
        if (c.damagedStore) std::ofstream(data / "settings.db", std::ios::binary) << std::string(4096, 'x');
        Result r = Launch(
            "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 "
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
            std::string(c.args) + " --frames 3 --size 360x640 --world 1 --level 1 --data-dir '" +
                data.string() + "'",
            true);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("[info]") != std::string::npos, c.infoShown) << r.out;
        EXPECT_EQ(r.out.find("[error] Settings: ") != std::string::npos, c.damagedStore) << r.out;
        fs::remove_all(data);
    }
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scripted run in the window, recorded, then played again by the headless program from the replay alone:
// the two reports are the same bytes. The window's player had progress of its own (stored before the run),
// which the replay carries; the second world's scene comes with the downloadable content.
TEST(WindowExecutable, ARecordedWindowRunReplaysHeadlessToTheSameReport) {
    struct Case {
        const char* label;
        const char* start;
    };
    const Case cases[] = {{"world 1", "--world 1 --level 1"}, {"world 2, downloadable content", "--world 2 --level 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path data = Scratch("record");
        fs::create_directories(data);
        const fs::path script = data / "script.txt";
        std::ofstream(script) << "wait 1 s\nkey down LeftArrow\nwait 0.5 s\nkey up LeftArrow\nkey tap Space\n"
                                 "wait 2 s\ntap PauseButton\nwait 10 frames\ntap ResumeButton\nwait 1 s\n"
                                 "key tap Space\n";
        const std::string window = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 "
                                   "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";
        const std::string player = " --data-dir '" + (data / "player").string() + "'";
        // Upgrades bought before: the window's run plays with them, and so must its replay.
        std::ofstream(data / "progress.txt") << "set int Points 5000\nset int Power 3\nset int Capacity 2\n";
        Result before = Launch(window, std::string("--headless --quiet --time-limit 0.1 ") + c.start + player +
                                           " --script '" + (data / "progress.txt").string() + "'");
        ASSERT_EQ(before.exitCode, 3) << before.out;
        Result r = Launch(window,
                          std::string(c.start) + " --size 960x540 --frames 400 --script '" + script.string() +
                              "' --record '" + (data / "run.replay").string() + "' --report '" +
                              (data / "window.json").string() + "'" + player,
                          /*errors=*/true);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        Result h = Launch("", "--headless --replay '" + (data / "run.replay").string() + "' --report '" +
                                  (data / "replayed.json").string() + "'",
                          true);
        ASSERT_EQ(h.exitCode, 0) << h.out;
        const std::string recorded = Slurp(data / "window.json");
        ASSERT_NE(recorded.find("\"key\": \"Power\",\n      \"int\": 3"), std::string::npos) << recorded.substr(0, 3000);
        EXPECT_EQ(Slurp(data / "replayed.json"), recorded);
        fs::remove_all(data);
    }
}

TEST(WindowExecutable, AReplayThatCannotBePlayedSaysWhy) {
    fs::path data = Scratch("badreplay");
    fs::create_directories(data);
    std::ofstream(data / "cut.replay") << "nightbeam-replay 1\noption seed 1:1\nframe 3f91111111111111 0 720 1280\n";
    std::ofstream(data / "foreign.replay") << "{\"result\": \"completed\"}\n";
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--headless --replay cut.replay", "the replay cut.replay is damaged: the file ends before its end record"},
        {"--headless --replay foreign.replay", "is damaged: line 1: not a nightbeam replay"},
        {"--headless --replay missing.replay", "cannot read the replay missing.replay"},
        {"--headless --replay cut.replay --seed 3", "a replay carries its own start"},
        {"--replay cut.replay", "--replay plays without a window"},
        {"--headless --record x.replay", "--record is for window runs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = Launch("cd '" + data.string() + "' &&", c.args, true);
        EXPECT_EQ(r.exitCode, 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    fs::remove_all(data);
}

TEST(WindowExecutable, RefusesABadSize) {
    Result r = Launch("env SDL_VIDEODRIVER=offscreen", "--size 12xpotato");
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
