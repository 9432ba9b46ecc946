// Tests of the data directory and file access: binary round trips, a write interrupted between its two
// halves, read errors, and the order in which the data folder is chosen.
#include "platform/files.h"
#include "support/env.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace nb {
namespace {

namespace fs = std::filesystem;

// Gives each test a new empty folder, so that Names() lists exactly what the test itself left
// there.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nb-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Only a path so far; the file does not exist until a test writes it.
        target_ = dir_ / "File.aitd";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Dates a file back, as a temporary left by a write that was killed long ago.
    static void MakeOld(const fs::path& file) {
        // Two hours has to stay beyond the age at which the clean-up takes a temporary for
        // abandoned; a fresh one is left alone.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    // Lists the top level only, folders included. A set makes the comparison independent of the
    // order in which the directory is read.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }

    fs::path dir_;
    fs::path target_;
};

std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // The length of 6 is needed: a plain C string would end at its first zero byte and add
    // nothing. The result is 256 + 6 = 262 bytes, with zeros inside and at the very end.
    return bytes + std::string("\0\0end\0", 6);
}

TEST_F(FilesTest, BinaryRoundTrip) {
    // The order matters because the cases overwrite one file: 200001 bytes, then none, then 5.
    // Bytes left over from a longer predecessor would show up as a wrong size.
    const std::string cases[] = {AllByteValues(), std::string(200000, '\0') + "x", "", "short"};
    for (const std::string& bytes : cases) {
        std::string error;
        ASSERT_TRUE(Files::WriteAtomic(target_, bytes, &error)) << error;
        const auto back = Files::ReadAll(target_, &error);
        ASSERT_TRUE(back.has_value()) << error;
        // Compared as a bool so that a failure prints two sizes instead of 200001 bytes of
        // content.
        EXPECT_TRUE(*back == bytes) << "size " << back->size() << " vs " << bytes.size();
    }
    EXPECT_EQ(Names(), std::set<std::string>{"File.aitd"});  // no temporaries left behind
}

// A scratch folder's writes skip the syncs; which paths count as inside it, and that a write there is
// still whole.
TEST_F(FilesTest, ScratchFoldersCoverTheirOwnFilesOnly) {
    const fs::path scratch = dir_ / "run";
    // The folder does not exist yet and is made only after the table has been checked, so marking
    // and lookup must work from the path alone.
    Files::MarkScratch(scratch);
    struct Case {
        fs::path path;
        bool inside;
    };
    // Paths are compared by whole components after "." and ".." are worked out: "run/./File.aitd"
    // is inside, while "run/../File.aitd" is really a file of the parent folder.
    const Case cases[] = {
        {scratch / "File.aitd", true},
        {scratch / "cache" / "x.bundle", true},
        {dir_ / "run" / "." / "File.aitd", true},
        {dir_ / "runner" / "File.aitd", false},  // a sibling sharing the name's start
        {dir_ / "File.aitd", false},
        {dir_ / "run" / ".." / "File.aitd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Files::IsScratch(c.path), c.inside) << c.path;
    // WriteAtomic does not create missing folders, so the folder has to be there before the write.
    fs::create_directories(scratch);
    ASSERT_TRUE(Files::WriteAtomic(scratch / "File.aitd", AllByteValues()));
    EXPECT_EQ(Files::ReadAll(scratch / "File.aitd"), AllByteValues());
    // The mark belongs to no object that would drop it at the end of the test, so it is taken back
    // by hand.
    Files::ForgetScratch(scratch);
    EXPECT_FALSE(Files::IsScratch(scratch / "File.aitd"));
}

TEST_F(FilesTest, InterruptedWriteKeepsOldFileAndNextWriteCleansUp) {
    ASSERT_TRUE(Files::WriteAtomic(target_, "old contents"));
    std::string error;
    // Performs only the first half of a write. Leaving out CommitTemp puts the folder in the state
    // a crash between the halves would leave.
    const auto temp = Files::WriteTemp(target_, "new contents that never got committed", &error);
    ASSERT_TRUE(temp.has_value()) << error;
    // The temporary has to lie beside its target, since a rename can replace a file in one step
    // only within one file system.
    EXPECT_EQ(temp->parent_path(), dir_);
    // The crash happens here: the old file must still be whole.
    EXPECT_EQ(Files::ReadAll(target_), "old contents");
    EXPECT_TRUE(fs::exists(*temp));
    MakeOld(*temp);  // found by a later start, long after the crash

    // No clean-up is called here: WriteAtomic itself must remove the old temporary of its target.
    ASSERT_TRUE(Files::WriteAtomic(target_, "newer contents", &error)) << error;
    EXPECT_EQ(Files::ReadAll(target_), "newer contents");
    EXPECT_FALSE(fs::exists(*temp));
    EXPECT_EQ(Names(), std::set<std::string>{"File.aitd"});
}

TEST_F(FilesTest, CommitTempFinishesTheWrite) {
    ASSERT_TRUE(Files::WriteAtomic(target_, "old"));
    const auto temp = Files::WriteTemp(target_, "new", nullptr);
    ASSERT_TRUE(temp.has_value());
    // Started while the first is still uncommitted, so the two must not share a name, or the
    // second text would overwrite the first.
    const auto second = Files::WriteTemp(target_, "other", nullptr);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*temp, *second);  // each write gets its own temporary
    std::string error;
    ASSERT_TRUE(Files::CommitTemp(*temp, target_, &error)) << error;
    // The commit uses the temporary it is given, not the one written last, so the text is "new"
    // and not "other".
    EXPECT_EQ(Files::ReadAll(target_), "new");
    EXPECT_FALSE(fs::exists(*temp));
}

TEST_F(FilesTest, RemoveStaleTempsTouchesOnlyTemporariesOfThatTarget) {
    // Near misses of the pattern, which is the target's name, ".tmp-", a number, a dash and a
    // number. "File.aitd.tmp-12-" lacks the second number, "File.aitd.tmp-notes" has none, and
    // "XFile.aitd.tmp-1-2" and "Other.tmp-1-2" belong to other targets.
    const std::vector<std::string> kept = {"File.aitd",     "File.aitd.bak",     "File.aitd.tmp-notes",
                                           "Other.tmp-1-2", "File.aitd.tmp-12-", "XFile.aitd.tmp-1-2"};
    for (const auto& name : kept) ASSERT_TRUE(Files::WriteAtomic(dir_ / name, "keep"));
    for (const char* name : {"File.aitd.tmp-123-0", "File.aitd.tmp-99999-41"}) {
        ASSERT_TRUE(Files::WriteAtomic(dir_ / name, "stale"));
        MakeOld(dir_ / name);
    }
    // The files to be kept are aged as well, so they can survive only because of their names, not
    // because they are fresh.
    for (const auto& name : kept) MakeOld(dir_ / name);
    Files::RemoveStaleTemps(target_);
    EXPECT_EQ(Names(), std::set<std::string>(kept.begin(), kept.end()));
}

// Two games on one data folder: one's clean-up must never take the other's temporary while it is being
// written, or the other's replace fails ("cannot replace ... No such file").
TEST_F(FilesTest, AnotherWritersFreshTemporaryIsLeftAlone) {
    const auto inFlight = Files::WriteTemp(target_, "the other game's snapshot", nullptr);
    ASSERT_TRUE(inFlight.has_value());
    // This write runs the same clean-up that removes old temporaries; the other one survives
    // because it has just been written.
    ASSERT_TRUE(Files::WriteAtomic(target_, "this game's snapshot"));
    EXPECT_TRUE(fs::exists(*inFlight));
    std::string error;
    EXPECT_TRUE(Files::CommitTemp(*inFlight, target_, &error)) << error;
    // The later commit wins as a whole; the contents are not merged.
    EXPECT_EQ(Files::ReadAll(target_), "the other game's snapshot");
}

TEST_F(FilesTest, ProcessesWritingTheSameFileAtOnceNeverFail) {
    // 900 writes in all, so that the writers' temporaries, clean-ups and renames overlap many
    // times.
    constexpr int kWriters = 3, kWrites = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i)
                failures += !Files::WriteAtomic(
                    target_, "writer " + std::to_string(w) + " write " + std::to_string(i));
            // _exit ends the child without running the test program's exit handlers a second time.
            // An exit status keeps only 8 bits, so 256 failures would read as 0 without the cap.
            _exit(failures > 255 ? 255 : failures);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A writer killed by a signal has no exit status to trust, so this is checked before the
        // count is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes in one writer";
    }
    EXPECT_EQ(Names(), std::set<std::string>{"File.aitd"});
    // Which writer comes last is open, so only the start of the text is checked. A missing file
    // becomes an empty text, which does not match either.
    EXPECT_EQ(Files::ReadAll(target_).value_or("").rfind("writer ", 0), 0u);
}

TEST_F(FilesTest, LinksAreFollowedToTheFileTheyName) {
    fs::create_directories(dir_ / "real");
    fs::create_symlink("real/report.json", dir_ / "link.json");              // relative to the link's folder
    fs::create_symlink(dir_ / "link.json", dir_ / "chain.json");             // a link to a link
    fs::create_symlink("missing/../dangling.json", dir_ / "dangling-link");  // to a file not there yet
    fs::create_symlink("loop-b", dir_ / "loop-a");
    fs::create_symlink("loop-a", dir_ / "loop-b");
    std::string error;
    // Two links are followed, and the relative text of the second counts from the folder of that
    // link, not from the working directory. The file at the end need not exist: only its folder
    // was made.
    EXPECT_EQ(Files::ResolveLinks(dir_ / "chain.json", &error), dir_ / "real/report.json");
    // The result keeps "missing/.." as written; path equality compares the components and does not
    // shorten them.
    EXPECT_EQ(Files::ResolveLinks(dir_ / "dangling-link", &error), dir_ / "missing/../dangling.json");
    EXPECT_EQ(Files::ResolveLinks(dir_ / "plain.json", &error), dir_ / "plain.json");
    // Two links that name each other never reach a file, so the search has to give up with an
    // error instead of running on.
    EXPECT_EQ(Files::ResolveLinks(dir_ / "loop-a", &error), std::nullopt);
    EXPECT_NE(error.find("too many links"), std::string::npos) << error;
}

TEST_F(FilesTest, ReadErrorsNameTheFile) {
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {{dir_ / "missing.aitd", "No such file"}, {dir_, "is a folder"}};
    for (const Case& c : cases) {
        // New for each case, so a message from the previous one cannot satisfy the checks.
        std::string error;
        EXPECT_EQ(Files::ReadAll(c.path, &error), std::nullopt);
        EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(Files::ReadAll(dir_ / "missing.aitd"), std::nullopt);  // no error text wanted
}

TEST_F(FilesTest, WriteIntoMissingFolderFailsAndLeavesNothing) {
    std::string error;
    const fs::path target = dir_ / "no" / "such" / "File.aitd";
    EXPECT_FALSE(Files::WriteAtomic(target, "x", &error));
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    // The missing parents must not be created on the way: even the folder "no" would show up here.
    EXPECT_TRUE(Names().empty());
}

TEST_F(FilesTest, CommitOntoAFolderFailsKeepsTheFolderAndRemovesTheTemp) {
    const fs::path folder = dir_ / "File.aitd";
    // The inner folder makes the target a folder that is not empty, and shows afterwards that its
    // contents were left alone.
    fs::create_directories(folder / "inside");
    // Succeeds, because the temporary lies beside the folder. The clash appears only at the
    // commit.
    const auto temp = Files::WriteTemp(folder, "bytes", nullptr);
    ASSERT_TRUE(temp.has_value());
    std::string error;
    EXPECT_FALSE(Files::CommitTemp(*temp, folder, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // Unlike an interrupted write, a failed commit is still running and can remove its own
    // temporary.
    EXPECT_FALSE(fs::exists(*temp));
}

TEST_F(FilesTest, DataDirectoryIsCreatedOnDemand) {
    const fs::path nested = dir_ / "a" / "b";
    // Building the object touches no disk; the first call of DataDirectory makes the folder,
    // including the missing parent "a".
    Files files(nested);
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_EQ(files.DataDirectory(), nested);
    EXPECT_TRUE(fs::is_directory(nested));
}

using DataDirectoryTest = test::EnvTest;

TEST_F(DataDirectoryTest, DefaultPrecedence) {
    struct Case {
        const char* nightbeam;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The program's own variable is used as it stands, even when relative, and gets no subfolder.
    // XDG_DATA_HOME counts only if it is absolute, otherwise the folder under HOME is taken; both
    // of these get "nightbeam" added. An empty variable is treated like an unset one.
    const Case cases[] = {
        {"/data/nb", "/xdg", "/home/p", "/data/nb"},
        {"relative/dir", "/xdg", "/home/p", "relative/dir"},
        {"", "/xdg", "/home/p", "/xdg/nightbeam"},
        {nullptr, "/xdg", "/home/p", "/xdg/nightbeam"},
        {nullptr, "", "/home/p", "/home/p/.local/share/nightbeam"},
        {nullptr, "relative", "/home/p", "/home/p/.local/share/nightbeam"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share/nightbeam"},
    };
    for (const Case& c : cases) {
        Set("NIGHTBEAM_DATA_DIR", c.nightbeam);
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(Files::DefaultDataDirectory(), fs::path(c.expected))
            << (c.nightbeam ? c.nightbeam : "(unset)") << " " << (c.xdg ? c.xdg : "(unset)");
    }
}

// Rendered sounds go to the XDG cache folder, whatever the data folder is.
TEST_F(DataDirectoryTest, CacheFollowsXdgCacheHome) {
    struct Case {
        const char* xdg;
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg-cache", "/xdg-cache/nightbeam"},
        {"", "/home/p/.cache/nightbeam"},
        {"relative", "/home/p/.cache/nightbeam"},
        {nullptr, "/home/p/.cache/nightbeam"},
    };
    // Set on purpose although no row expects it: the cache must not move into the data folder.
    Set("NIGHTBEAM_DATA_DIR", "/data/nb");
    Set("HOME", "/home/p");
    for (const Case& c : cases) {
        Set("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(Files::DefaultCacheDirectory(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(DataDirectoryTest, WithoutHomeFallsBackToTheAccountsHome) {
    Set("NIGHTBEAM_DATA_DIR", nullptr);
    Set("XDG_DATA_HOME", nullptr);
    Set("HOME", nullptr);
    const passwd* pw = getpwuid(getuid());
    // A user id without an entry, as is common in containers, leaves nothing to compare with, so
    // the test is skipped, not failed.
    if (pw == nullptr || pw->pw_dir == nullptr) GTEST_SKIP() << "this account has no password entry";
    EXPECT_EQ(Files::DefaultDataDirectory(), fs::path(pw->pw_dir) / ".local/share/nightbeam");
}

}  // namespace
}  // namespace nb
