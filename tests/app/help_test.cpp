// `--help` of both programs: the options grouped by what they are for, one line each, and every option it
// lists is one the program takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Output {
    // Stays -1 when the pipe cannot be opened or the shell does not exit normally, so it never
    // passes for a real exit code.
    int exitCode = -1;
    std::string text;  // standard output and error together
};

// The shell splits `args`, so one string can carry several arguments; only `exe` is quoted.
Output RunProgram(const std::string& exe, const std::string& args) {
    Output o;
    FILE* p = popen(("'" + exe + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return o;
    char buffer[4096];
    // Reads to end of file before pclose, so the program cannot block on a full pipe while it is
    // being waited for.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) o.text.append(buffer, n);
    const int status = pclose(p);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// A value the option accepts, from its placeholder in the help.
std::string ValueFor(const std::string& placeholder) {
    if (placeholder == "WxH") return "640x360";
    if (placeholder == "N" || placeholder == "S") return "1";
    if (placeholder == "URL") return "http://127.0.0.1:9/";
    return "x";  // FILE, DIR
}

struct Program {
    const char* label;
    const char* exe;
    // Matched as line prefixes, so an entry without its colon also accepts a heading that goes on
    // after the word.
    std::vector<std::string> groups;  // the headings, in their order
};

TEST(Help, GroupsTheOptionsOneLineEachAndListsOnlyOptionsTheProgramTakes) {
    const Program programs[] = {
        {"nightbeam", NB_NIGHTBEAM_EXE, {"window:", "headless", "balance:", "developer:"}},
        {"nightbeam-headless", NB_HEADLESS_EXE, {"headless", "balance:", "developer:"}},
    };
    // Two spaces, the name, an optional placeholder, then at least two spaces before the
    // description: "  --size WxH  Text" gives "--size" and "WxH".
    const std::regex option(R"(^  (--[a-z-]+)(?: ([A-Zx]+))?  +\S)");
    for (const Program& p : programs) {
        SCOPED_TRACE(p.label);
        const Output help = RunProgram(p.exe, "--help");
        ASSERT_EQ(help.exitCode, 0) << help.text;
        std::istringstream lines(help.text);
        std::size_t group = 0;
        std::vector<std::pair<std::string, std::string>> options;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 110u) << "one line each: " << line;
            // Only the next expected heading advances the count, so a missing or misplaced one
            // leaves it short of the full size.
            if (group < p.groups.size() && line.rfind(p.groups[group], 0) == 0) ++group;
            std::smatch m;
            // Without a placeholder m[2] is empty, which the loop below reads as an option that
            // takes no value.
            if (std::regex_search(line, m, option)) options.emplace_back(m[1], m[2]);
        }
        EXPECT_EQ(group, p.groups.size()) << "the groups in order:\n" << help.text;
        EXPECT_NE(help.text.find("nightbeam balance [options]"), std::string::npos) << "balance stands apart";
        // Keeps the loop below from passing on an empty list if the help's layout stops matching
        // the pattern.
        ASSERT_GT(options.size(), 10u) << help.text;
        for (const auto& [name, placeholder] : options) {
            const std::string args = name + (placeholder.empty() ? "" : " " + ValueFor(placeholder)) + " --help";
            const Output o = RunProgram(p.exe, args);
            EXPECT_EQ(o.text.find("unknown option"), std::string::npos) << args << ": " << o.text.substr(0, 200);
        }
    }
}

}  // namespace
