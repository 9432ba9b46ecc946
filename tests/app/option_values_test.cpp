// Every executable's numeric options against values that once slipped through: NaN, infinities, fractions
// where a count is meant, out-of-range and malformed numbers. Each must end the program with exit code 2
// and a message that names the option, before anything runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace nb {
namespace {

namespace fs = std::filesystem;

struct OptionCase {
    const char* label;
    const char* program;  // path of the executable
    const char* before;   // arguments ahead of the option (a subcommand)
    const char* option;
    const char* after;  // arguments after its value
    bool whole;         // a count or an index: fractions are refused too
    const char* below;  // just under the lowest value it takes
    const char* above;  // just over the highest
};

// Runs a shell command with standard error joined to the output, bounded in time: a value that slipped
// through could otherwise start a run that never ends (a NaN frame time never advances the clock).
int RunCommand(const std::string& command, std::string& out) {
    FILE* p = popen(("timeout -k 5 60 " + command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    out.clear();
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.label;
}

class OptionValuesTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionValuesTest, RefusesEveryBadValueNamingTheOption) {
    const OptionCase& c = GetParam();
    std::vector<std::string> bad = {"nan", "-nan", "inf", "-inf", "1e999", "0x10", "", "12abc"};
    if (c.whole) bad.insert(bad.end(), {"1.5", "99999999999999999999"});
    bad.insert(bad.end(), {c.below, c.above});
    const fs::path scratch = fs::temp_directory_path() / ("nb-options-" + std::to_string(getpid()));
    for (const std::string& value : bad) {
        SCOPED_TRACE(std::string(c.option) + " '" + value + "'");
        std::string out;
        const std::string command = std::string("'") + c.program + "' " + c.before + " " + c.option + " '" +
                                    value + "' " + c.after + " '" + scratch.string() + "'";
        EXPECT_EQ(RunCommand(command, out), 2) << out.substr(0, 400);
        EXPECT_NE(out.find(std::string(c.option) + " needs a"), std::string::npos) << out.substr(0, 400);
        EXPECT_NE(out.find("'" + value + "'"), std::string::npos) << out.substr(0, 400);
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

constexpr const char* kGame = NB_NIGHTBEAM_EXE;
constexpr const char* kHeadless = "--headless --quiet";
constexpr const char* kBalance = "balance --quiet";
// nightbeam takes no file argument of its own: the trailing scratch path goes to --data-dir (the balance
// tool's to --csv, the sounds export's is its output folder).
constexpr const char* kData = "--data-dir";
constexpr const char* kCsv = "--csv";

const OptionCase kCases[] = {
    {"Seed", kGame, kHeadless, "--seed", kData, true, "-1", "1000000000000000001"},
    {"Fps", kGame, kHeadless, "--fps", kData, false, "0.5", "1000.5"},
    {"World", kGame, kHeadless, "--world", kData, true, "0", "1001"},
    {"Level", kGame, kHeadless, "--level", kData, true, "0", "1001"},
    {"TimeLimit", kGame, kHeadless, "--time-limit", kData, false, "-1", "10000001"},
    {"FpsCap", kGame, "", "--fps-cap", kData, false, "-0.5", "1001"},
    {"Frames", kGame, "", "--frames", kData, true, "0", "1000000001"},
    {"ScreenshotAt", kGame, "", "--screenshot-at", kData, true, "0", "1000000001"},
    {"ScreenshotEvery", kGame, "", "--screenshot-every", kData, true, "0", "1000000001"},
    {"BalanceSeeds", kGame, kBalance, "--seeds", kCsv, true, "0", "1000001"},
    {"BalanceFirstSeed", kGame, kBalance, "--first-seed", kCsv, true, "-1", "1000000000000001"},
    {"BalanceJobs", kGame, kBalance, "--jobs", kCsv, true, "0", "1025"},
    {"BalanceSurvivalLimit", kGame, kBalance, "--survival-limit", kCsv, false, "0.5", "10000001"},
    {"BalanceFps", kGame, kBalance, "--fps", kCsv, false, "0.5", "1000.5"},
    {"BalanceWorlds", kGame, kBalance, "--worlds", kCsv, true, "0", "1001"},
#ifdef NB_SOUNDS_EXPORT_EXE
    {"SoundsRate", NB_SOUNDS_EXPORT_EXE, "", "--rate", "", true, "7999", "192001"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Executables, OptionValuesTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.label); });

// Options whose value holds several numbers refuse a bad one anywhere in it.
TEST(CompositeOptionValuesTest, ABadPartAnywhereIsRefused) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"balance --quiet --worlds '1,nan'", "--worlds needs a whole number"},
                          Case{"balance --quiet --worlds '1,,2'", "--worlds needs a whole number"},
                          Case{"balance --quiet --worlds '2,1.5'", "--worlds needs a whole number"},
                          Case{"--size 99999999999x640", "--size needs WIDTHxHEIGHT"},
                          Case{"--size 360xnan", "--size needs WIDTHxHEIGHT"},
                          Case{"--size 360x640x2", "--size needs WIDTHxHEIGHT"},
                          Case{"--size 360.5x640", "--size needs WIDTHxHEIGHT"},
                          Case{"--quality ultra", "--quality needs low, medium, high or auto"}}) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(RunCommand(std::string("'") + kGame + "' " + c.args, out), 2) << out.substr(0, 400);
        EXPECT_NE(out.find(c.says), std::string::npos) << out.substr(0, 400);
    }
}

}  // namespace
}  // namespace nb
