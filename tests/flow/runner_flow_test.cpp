// Whole flows through the headless runner: a boot run's report, the flow's controls tapped by script, the
// content server given on the command line, the second world reached through its bundle in a level run,
// and a scene that fails to load ending the run with an error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/runner.h"
#include "content_server.h"
#include "flow_world.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "support/runs.h"

namespace nb {
namespace {

using Json = nlohmann::json;
using test::TempDir;

using test::Play;

int Setting(const Json& report, const std::string& key) {
    for (const Json& s : report["settings"])
        if (s["key"] == key && s.contains("int")) return s["int"];
    return -1;
}

TEST(RunnerFlowTest, ABootRunTapsTheFlowsControlsAndReportsScenesAndDownloads) {
    TempDir data;
    RunOptions o = test::ScriptedRun(data.path(), R"(set int CombatTutorial 1
set int MenuTutorial 1
wait 2.5 s
tap AcceptTerms
wait 1 s
tap PlayButton
wait 2 s
tap PauseButton
wait 2 frames
tap SoundToggle
tap MusicToggle
wait 2 frames
)");
    o.boot = true;
    auto run = Play(o);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->result(), "script done");
    const Json r = Json::parse(run->ReportJson());
    EXPECT_EQ(r["activeScene"], "neighborhood");
    std::vector<std::string> scenes = r["scenes"];
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Boot"), scenes.end());
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "neighborhood"), scenes.end());
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), "MainMenu"), scenes.end());
    ASSERT_FALSE(r["downloads"].empty());
    EXPECT_EQ(r["downloads"][0]["panel"], "Downloading");
    EXPECT_NEAR(r["downloads"].back()["fill"].get<double>(), 1.0, 1e-6);
    const std::string text = r["downloads"].back()["text"];
    EXPECT_EQ(text.substr(0, 1), " ");
    EXPECT_EQ(text.substr(text.size() - 2), "MB");
    // Counted up to the declared total: both numbers agree once it is done.
    const auto slash = text.find('/');
    ASSERT_NE(slash, std::string::npos);
    EXPECT_EQ(text.substr(1, slash - 1), text.substr(slash + 1, text.size() - slash - 3));
    EXPECT_EQ(r["downloads"].back()["panel"], "");
    EXPECT_EQ(Setting(r, "TermsOfUse"), 1);
    EXPECT_EQ(Setting(r, "Asset1Loaded"), 1);
    EXPECT_EQ(Setting(r, "SoundVolume"), 1);
    EXPECT_EQ(Setting(r, "MusicVolume"), 1);
    AudioManager& audio = run->engine().Service<AudioManager>();
    EXPECT_TRUE(audio.IsGroupMuted("Fight"));
    EXPECT_TRUE(r["final"].contains("spawner"));
}

TEST(RunnerFlowTest, TheContentServerCanBeGivenForTheRun) {
    TempDir data;
    test::ContentServer server;
    for (const char* b : {"content0-scenes.bundle", "content0-assets.bundle"})
        server.Serve(b, *Files::ReadAll(std::filesystem::path(NB_TEST_CONTENT_DIR) / b));
    RunOptions o = test::ScriptedRun(data.path(), "set int CombatTutorial 1\nset int TermsOfUse 1\nwait 3 s\n");
    o.boot = true;
    o.contentUrl = server.Base();
    auto run = Play(o);
    ASSERT_TRUE(run);
    EXPECT_EQ(server.Hits("content0-scenes.bundle"), 1);
    EXPECT_EQ(server.Hits("content0-assets.bundle"), 1);
    EXPECT_TRUE(run->engine().GetSceneByName("MainMenu"));
}

TEST(RunnerFlowTest, ALevelRunOfTheSecondWorldGetsItsSceneFromTheBundle) {
    TempDir data;
    RunOptions o = test::ScriptedRun(data.path(), "wait 5 s\n");
    o.world = 1;
    auto run = Play(o);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->engine().GetSceneByName("Cemetery"));
    EXPECT_EQ(run->engine().GetActiveScene()->name(), "Cemetery");
    EXPECT_EQ(run->engine().settings().GetInt("Asset1Loaded"), 1);

    // Without the content there is no second world to play, and the run says why.
    TempDir other;
    RunOptions bad = test::ScriptedRun(other.path(), "");
    bad.world = 1;
    bad.contentUrl = "http://127.0.0.1:9/";  // nothing listens there
    std::string error;
    HeadlessRun failing(bad);
    EXPECT_FALSE(failing.Start(error));
    EXPECT_NE(error.find("Cemetery"), std::string::npos) << error;
    EXPECT_NE(error.find("127.0.0.1:9"), std::string::npos) << error;
}

TEST(RunnerFlowTest, ASceneThatFailsToLoadEndsTheRunWithAnError) {
    TempDir data;
    RunOptions o = test::ScriptedRun(data.path(), "");
    o.timeLimit = 30;
    o.prepare = [](Engine& e) { e.RegisterSceneSource("neighborhood", "{ broken"); };
    auto run = Play(o);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->result(), "load error");
    const Json r = Json::parse(run->ReportJson());
    EXPECT_NE(r["loadError"].get<std::string>().find("neighborhood"), std::string::npos);
}

}  // namespace
}  // namespace nb
