// Where the game looks for its data: an installed prefix's share/nightbeam, or the build's own folders.
#include "app/data_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace nb {
namespace {

namespace fs = std::filesystem;

class DataPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs in other trees or builds on this machine out of each other's folder.
        root_ = fs::temp_directory_path() / ("nightbeam-data-paths-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(DataPathsTest, ChoosesThePrefixTheBuildOrThePrefixsMissingData) {
    struct Case {
        const char* name;
        const char* exe;          // under the scratch root
        const char* shareAssets;  // made under the root when set
        const char* expected;     // "built", or the assets folder expected under the root
    };
    const Case cases[] = {
        {"installed", "usr/bin/nightbeam", "usr/share/nightbeam/assets", "usr/share/nightbeam/assets"},
        // A prefix laid out inside the build tree (a staging install) is still an installed game.
        {"installed inside the build tree", "build/stage/bin/nightbeam", "build/stage/share/nightbeam/assets",
         "build/stage/share/nightbeam/assets"},
        {"build tree", "build/src/app/nightbeam", nullptr, "built"},
        // Outside the build with no data: the prefix's path, so the error names where the data belongs.
        {"installed without its data", "opt/games/bin/nightbeam", nullptr,
         "opt/games/share/nightbeam/assets"},
        // A sibling whose name only starts like the build folder is not inside it.
        {"beside the build tree", "build-other/bin/nightbeam", nullptr, "build-other/share/nightbeam/assets"},
    };
    const DataPaths built{"/src/assets", "/src/build/content"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shareAssets) fs::create_directories(root_ / c.shareAssets);
        const DataPaths got = FindDataPaths(root_ / c.exe, root_ / "build", built);
        if (std::string(c.expected) == "built") {
            EXPECT_EQ(got.assets, built.assets);
            EXPECT_EQ(got.content, built.content);
        } else {
            EXPECT_EQ(got.assets, root_ / c.expected);
            EXPECT_EQ(got.content, (root_ / c.expected).parent_path() / "content");
        }
    }
}

TEST_F(DataPathsTest, WithoutItsOwnPathTheGameKeepsTheBuildsFolders) {
    const DataPaths built{"/src/assets", "/src/build/content"};
    const DataPaths got = FindDataPaths({}, root_ / "build", built);
    EXPECT_EQ(got.assets, built.assets);
    EXPECT_EQ(got.content, built.content);
}

TEST(ExecutablePath, IsThisTestsOwnFile) {
    const fs::path exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.filename(), "app_tests");
}

}  // namespace
}  // namespace nb
