// The headless executable starts without the window's libraries and loads libcurl and libarchive only when a
// run fetches content: which shared objects a run maps, as the dynamic loader reports them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

namespace {

struct Loaded {
    int exitCode = -1;
    std::set<std::string> libraries;  // file names, as the loader names them ("libcurl.so.4")
};

// Runs nightbeam-headless with `args` under LD_DEBUG=files, which makes the loader say on standard error every
// object it maps, at start or later through dlopen.
Loaded RunHeadless(const std::string& args) {
    const std::string command = std::string("LD_DEBUG=files '") + NB_HEADLESS_EXE + "' " + args + " 2>&1 >/dev/null";
    Loaded loaded;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return loaded;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    const int status = pclose(p);
    loaded.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    static const std::regex file(R"(file=(?:[^ ]*/)?([^ /\[]+) \[)");
    for (std::sregex_iterator it(text.begin(), text.end(), file), end; it != end; ++it)
        loaded.libraries.insert((*it)[1].str());
    return loaded;
}

bool Has(const Loaded& l, const std::string& prefix) {
    for (const auto& name : l.libraries)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

struct Case {
    const char* name;
    const char* args;
    bool downloads;  // the world's scene is downloadable content, fetched from the build's bundles
};

class HeadlessExeTest : public testing::TestWithParam<Case> {};

TEST_P(HeadlessExeTest, LoadsTheDownloadLibrariesOnlyForADownload) {
    const Case& c = GetParam();
    const Loaded l = RunHeadless(std::string(c.args) + " --quiet --time-limit 0.1");
    ASSERT_EQ(l.exitCode, 3) << "the run should end at its time limit";
    ASSERT_TRUE(Has(l, "libc.so")) << "the loader said nothing: LD_DEBUG gave no file= lines";
    for (const char* window : {"libSDL2", "libGL", "libEGL", "libepoxy", "libfreetype", "libasound", "libpulse"})
        EXPECT_FALSE(Has(l, window)) << window;
    EXPECT_EQ(Has(l, "libcurl"), c.downloads);
    EXPECT_EQ(Has(l, "libarchive"), c.downloads);
    if (!c.downloads) {
        std::string names;
        for (const auto& n : l.libraries) names += n + " ";
        EXPECT_LE(l.libraries.size(), 20u) << names;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, HeadlessExeTest,
                         testing::Values(Case{"World1", "--autoplay", false},
                                         Case{"Survival", "--autoplay --survival", false},
                                         Case{"World2FromTheBundles", "--autoplay --world 2", true}),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
