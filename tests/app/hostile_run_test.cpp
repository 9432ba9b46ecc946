// Headless runs meeting what breaks them: a world scene that cannot be loaded, stored text that is not
// UTF-8 on its way into the report, a report path that is a link or "-". Some cases run the executable
// itself, since what they check is its exit code and what it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/runner.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/statics.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

RunOptions Quiet(std::function<void(Engine&)> prepare = nullptr, std::string script = "") {
    RunOptions o;
    o.assetsDir = NB_TEST_ASSETS_DIR;
    o.fps = 30;
    o.autoplay = true;
    o.printWaves = false;
    o.timeLimit = 120;
    o.prepare = std::move(prepare);
    if (!script.empty()) {
        o.autoplay = false;
        o.scriptText = std::move(script);
    }
    return o;
}

class HostileRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        statics::ResetAll();
        std::string pattern = (fs::temp_directory_path() / "nb-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the nightbeam executable with `args` (a shell command line after the program), stdout to
    // `out`; returns its exit code.
    static int Nightbeam(const std::string& args, std::string* out = nullptr) {
        const std::string command = std::string("'") + NB_NIGHTBEAM_EXE + "' " + args + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        if (!p) return -1;
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        const int status = pclose(p);
        if (out) *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

// A missing or cut-off world scene used to leave the run waiting for ever: the overlay went away and
// nothing followed. Now the run ends at once, as an error that names the scene.
TEST_F(HostileRunTest, AWorldSceneThatFailsToLoadEndsTheRunAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> spoil;
    };
    const Case cases[] = {
        {"missing", [](Engine& e) { e.RegisterScene("neighborhood", "/nonexistent/neighborhood.json"); }},
        {"truncated",
         [](Engine& e) { e.RegisterSceneSource("neighborhood", R"({"objects": [{"name": "Le)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statics::ResetAll();
        RunOptions o = Quiet(c.spoil);
        o.timeLimit = 0;  // no limit: only the error may end it
        HeadlessRun run(o);
        std::string error;
        ASSERT_TRUE(run.Start(error)) << error;
        for (int frame = 0; frame < 600 && run.Step();) ++frame;
        ASSERT_EQ(run.result(), "load error");
        EXPECT_LT(run.engine().time().unscaledTime(), 1.0);
        const auto report = nlohmann::json::parse(run.ReportJson());
        EXPECT_NE(report.value("loadError", "").find("the scene 'neighborhood' could not be loaded"),
                  std::string::npos)
            << report.value("loadError", "(no loadError member)");
    }
    const fs::path assets = dir_ / "assets";
    fs::copy(NB_TEST_ASSETS_DIR, assets, fs::copy_options::recursive);
    fs::resize_file(assets / "scenes" / "neighborhood.json", 100);
    const int code =
        Nightbeam("--headless --autoplay --quiet --time-limit 0 --assets '" + assets.string() + "'");
    EXPECT_EQ(code, 4);
}

// A stored string or a log line that is not UTF-8 must not stop the report from being written.
TEST_F(HostileRunTest, TextThatIsNotUtf8StillGivesAReport) {
    auto prepare = [](Engine& e) { e.log().Warning("a line quoting a binary file: \xFF\xD8\xFF\xE0"); };
    HeadlessRun run(Quiet(prepare, "set string Name caf\xE9\nwait 2 frames\n"));
    std::string error;
    ASSERT_TRUE(run.Start(error)) << error;
    run.Step();
    run.Step();
    std::string report;
    ASSERT_NO_THROW(report = run.ReportJson());
    const auto json = nlohmann::json::parse(report);
    bool found = false;
    for (const auto& s : json["settings"])
        if (s["key"] == "Name") found = s["string"] == "caf\xEF\xBF\xBD";
    EXPECT_TRUE(found) << report.substr(0, 400);
    EXPECT_NE(report.find("binary file: \xEF\xBF\xBD"), std::string::npos);
}

TEST_F(HostileRunTest, TheReportFollowsALinkAndGoesToStandardOutputForADash) {
    const fs::path real = dir_ / "kept" / "report.json";
    fs::create_directories(real.parent_path());
    fs::create_symlink(real, dir_ / "report-link.json");
    std::string error;
    ASSERT_TRUE(WriteReport((dir_ / "report-link.json").string(), "{\"result\": 1}", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "report-link.json")));
    EXPECT_EQ(Files::ReadAll(real), "{\"result\": 1}");

    std::string out;
    const int code = Nightbeam("--headless --autoplay --quiet --time-limit 2 --report -", &out);
    EXPECT_EQ(code, 3);  // the time limit
    const auto report = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << out.substr(0, 200);
    EXPECT_EQ(report["result"], "time limit");

    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    EXPECT_FALSE(WriteReport((dir_ / "loop-a").string(), "{}", &error));
    EXPECT_NE(error.find("too many links"), std::string::npos) << error;
}

}  // namespace
}  // namespace nb
