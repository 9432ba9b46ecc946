// Tests of the analytics client: event order and time stamps, the JSON-lines file and its escaping, and a
// file that cannot be opened.
#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace nb {
namespace {

namespace fs = std::filesystem;

// These tests drive an Analytics object through ReportEvent and compare two results: the list it
// keeps in memory and the JSON-lines file it appends to once SetOutputFile has named one. Each
// test gets its own temporary directory, so the file starts out absent. Lines rereads the file
// from disk whenever it is called, which lets a test look at it between two events. The shared log
// shows whether opening the file was reported as an error.
class AnalyticsTest : public testing::Test {
protected:
    // mkdtemp replaces the X characters inside the string itself, so the pattern must be writable,
    // and dir_ may be taken from it only after the call succeeds.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nb-analytics-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "events.jsonl";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Splitting happens at raw newlines, so an event name whose newline was written unescaped
    // would show up as an extra line.
    std::vector<std::string> Lines() const {
        std::ifstream in(file_, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path dir_;
    fs::path file_;
    Log log_;
};

TEST_F(AnalyticsTest, EventsKeepOrderAndClockTime) {
    Analytics analytics;
    analytics.ReportEvent("Boot");  // no clock yet
    double now = 1.25;
    // The clock captures the variable by reference, so assigning to now moves the time of later
    // events without another SetClock.
    analytics.SetClock([&now] { return now; });
    analytics.ReportEvent("Loc_start_01_01");
    now = 7.5;
    analytics.ReportEvent("Loc_dead_01_01_02");
    analytics.ReportEvent("Loc_dead_01_01_02");
    const auto& e = analytics.events();
    ASSERT_EQ(e.size(), 4u);
    const std::vector<std::pair<double, std::string>> expected = {
        {0.0, "Boot"}, {1.25, "Loc_start_01_01"}, {7.5, "Loc_dead_01_01_02"}, {7.5, "Loc_dead_01_01_02"}};
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].time, expected[i].first);
        EXPECT_EQ(e[i].name, expected[i].second);
    }
}

TEST_F(AnalyticsTest, FileGetsOneJsonLinePerEventFromThenOn) {
    Analytics analytics;
    double now = 0.5;
    analytics.SetClock([&now] { return now; });
    analytics.ReportEvent("BeforeFile");
    analytics.SetOutputFile(file_, &log_);
    // The explicit length 8 keeps the text after the NUL; without it the string would end at
    // "nul".
    const std::vector<std::string> names = {
        "Loc_start_03_01",           "say \"hi\"", "back\\slash",  "line\nbreak\ttab",
        std::string("nul\0byte", 8), "Русский",    "bad \xff utf8"};
    for (const auto& name : names) {
        now += 1.0;
        analytics.ReportEvent(name);
        // The vector is contiguous, so the pointer difference is the index: the first name expects
        // 0 + 1 = 1 line, which also shows that "BeforeFile" was not written.
        ASSERT_EQ(Lines().size(), static_cast<std::size_t>(&name - &names[0] + 1));  // flushed at once
    }
    const auto lines = Lines();
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        const auto json = nlohmann::json::parse(lines[i]);
        ASSERT_TRUE(json.is_object());
        EXPECT_EQ(json.size(), 2u);
        EXPECT_EQ(json.at("time").get<double>(), 1.5 + static_cast<double>(i));
        // The last name is not valid UTF-8 and cannot come back unchanged, so it is checked
        // separately below.
        if (i + 1 < names.size()) {
            EXPECT_EQ(json.at("name").get<std::string>(), names[i]);
        }
    }
    EXPECT_EQ(nlohmann::json::parse(lines.back()).at("name").get<std::string>(), "bad \xef\xbf\xbd utf8");
    EXPECT_EQ(lines[1].find("say \"hi\""), std::string::npos);  // the quotes really are escaped
    EXPECT_EQ(analytics.events().size(), names.size() + 1);
    EXPECT_EQ(log_.entries().size(), 0u);
}

TEST_F(AnalyticsTest, AppendsToAnExistingFile) {
    std::ofstream(file_) << "{\"time\":0,\"name\":\"earlier run\"}\n";
    Analytics analytics;
    analytics.SetOutputFile(file_, &log_);
    analytics.ReportEvent("Tutor1");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[1]).at("name"), "Tutor1");
}

TEST_F(AnalyticsTest, UnopenableFileLogsOnceAndKeepsEventsInMemory) {
    Analytics analytics;
    // The parent directory does not exist, so opening the file for writing must fail.
    const fs::path bad = dir_ / "missing" / "events.jsonl";
    analytics.SetOutputFile(bad, &log_);
    analytics.ReportEvent("Passive_01");
    analytics.ReportEvent("Passive_02");
    EXPECT_EQ(analytics.events().size(), 2u);
    ASSERT_EQ(log_.entries().size(), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, bad.string()), 1u);
    EXPECT_FALSE(fs::exists(bad));
}

TEST_F(AnalyticsTest, EmptyPathStopsWriting) {
    Analytics analytics;
    analytics.SetOutputFile(file_, &log_);
    analytics.ReportEvent("Written");
    analytics.SetOutputFile({}, &log_);
    analytics.ReportEvent("MemoryOnly");
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(analytics.events().size(), 2u);
    EXPECT_EQ(log_.entries().size(), 0u);
}

}  // namespace
}  // namespace nb
