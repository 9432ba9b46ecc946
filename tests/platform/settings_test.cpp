// Tests of stored settings: the shared behaviour of both stores, persistence across a restart and a killed
// process, damaged files set aside, and failures that must leave the game running.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "support/rows.h"

namespace nb {

// Found by gtest through argument-dependent lookup, so it lives in nb itself.
static void PrintTo(const SettingEntry& e, std::ostream* os) {
    *os << e.key
        << (e.kind == SettingKind::Int ? "=int " + std::to_string(e.intValue) : "=str " + e.stringValue);
}

namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDirTest : public testing::Test {
protected:
    // mkdtemp writes the chosen name over the XXXXXX inside the string's own buffer, so the
    // pattern must be a modifiable string and dir_ is taken from it only after the call. A failed
    // assertion here makes gtest skip the test body, so no test runs without its directory.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "nb-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "settings.db";
    }
    // The error_code overload reports a failed removal through ec instead of throwing, so
    // leftovers in the temporary folder cannot fail a test that has passed.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Reads the file unformatted, with whitespace and NUL bytes kept. A file that cannot be opened
    // gives an empty string, so callers for whom that matters check existence or size themselves.
    static std::string ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is a temporary that is flushed and closed at the end of the statement, so the
    // bytes are in the file before a store opens it. Earlier content is replaced, not appended to.
    static void WriteBytes(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The set-aside copies of the store, without their journal files.
    std::vector<fs::path> Asides() const {
        // directory_iterator gives no particular order. Callers may index the result only after
        // checking that it has one element, or must compare the elements in a way that does not
        // depend on order.
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 can match only at the start of the name, which makes it a
            // prefix test. The live "settings.db" lacks the longer prefix and is left out.
            if (name.rfind("settings.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                found.push_back(e.path());
        }
        return found;
    }
    // Runs SQL on the file through a connection of the test's own.
    static void RawSql(const fs::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        // The message belongs to SQLite and must be copied before sqlite3_free. The connection is
        // closed before the assertion, because a failing ASSERT returns at once and would leave
        // the file open. That return leaves only this helper; the calling test goes on.
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    fs::path dir_;
    // SetUp only fixes the path. The file itself does not exist until a test opens a store on it
    // or writes to it.
    fs::path file_;
    // Shared by the stores a test opens one after another, so counts add up over reopenings unless
    // the test calls Clear.
    Log log_;
};

// ---------------------------------------------------------------------------------------------------------
// Behaviour both stores share.

class SettingsBehaviourTest : public TempDirTest, public testing::WithParamInterface<const char*> {
protected:
    // The base SetUp has to run first because the SQLite store needs file_. The parameter "memory"
    // picks the memory store and every other value the SQLite one, so a new parameter needs its
    // own branch here.
    void SetUp() override {
        TempDirTest::SetUp();
        if (std::string(GetParam()) == "memory")
            settings_ = std::make_unique<MemorySettings>();
        else
            settings_ = OpenSettingsStore(file_, log_);
    }
    // The store is destroyed before the log is checked, so that a message written while closing
    // counts too, and before its folder is removed. Because of the check, each shared test also
    // demands that ordinary use logs nothing.
    void TearDown() override {
        settings_.reset();
        EXPECT_EQ(log_.entries().size(), 0u);
        TempDirTest::TearDown();
    }
    std::unique_ptr<Settings> settings_;
};

// A missing key is not an error: the getters return the caller's default, or 0 and "" when none is
// given. Reading must not create the key either, which the empty All() after four reads confirms.
TEST_P(SettingsBehaviourTest, AbsentKeysReadAsDefaults) {
    Settings& s = *settings_;
    EXPECT_FALSE(s.HasKey("Points"));
    EXPECT_EQ(s.GetInt("Points"), 0);
    EXPECT_EQ(s.GetInt("Points", 7), 7);
    EXPECT_EQ(s.GetString("Lang"), "");
    EXPECT_EQ(s.GetString("Lang", "English"), "English");
    EXPECT_TRUE(s.All().empty());
    s.DeleteKey("Points");  // deleting an absent key is harmless
    EXPECT_FALSE(s.HasKey("Points"));
}

// Writing a key as the other kind replaces the old value altogether. Reading it as the wrong kind
// gives the default and no conversion: after SetString("k", "text"), GetInt("k", -1) is -1.
TEST_P(SettingsBehaviourTest, KeyHoldsOneKindAtATime) {
    Settings& s = *settings_;
    s.SetString("k", "text");
    EXPECT_EQ(s.GetInt("k", -1), -1);
    s.SetInt("k", 5);
    EXPECT_EQ(s.GetInt("k"), 5);
    EXPECT_EQ(s.GetString("k", "def"), "def");
    // The whole entry is compared, so the field of the unused kind must be back at its neutral
    // value: "text" may not linger in stringValue once the key holds 5.
    EXPECT_EQ(s.All(), (std::vector<SettingEntry>{{"k", SettingKind::Int, 5, ""}}));
    s.SetString("k", "again");
    EXPECT_EQ(s.GetInt("k", -1), -1);
    EXPECT_EQ(s.GetString("k"), "again");
    EXPECT_EQ(s.All(), (std::vector<SettingEntry>{{"k", SettingKind::String, 0, "again"}}));
}

// Keys are written out of order on purpose. The order expected is that of the characters, not of
// the numbers in the names: "World_10" comes between "World_1" and "World_2" because '1' sorts
// before '2' at the seventh character.
TEST_P(SettingsBehaviourTest, AllListsEveryKeyInKeyOrderAndDeletesRemove) {
    Settings& s = *settings_;
    s.SetInt("World_2", 3);
    s.SetInt("World_10", 1);
    s.SetString("CurentSelectedWorld", "neighborhood");
    s.SetInt("World_1", 5);
    s.SetInt("Points", -40);
    const std::vector<SettingEntry> expected = {
        {"CurentSelectedWorld", SettingKind::String, 0, "neighborhood"},
        {"Points", SettingKind::Int, -40, ""},
        {"World_1", SettingKind::Int, 5, ""},
        {"World_10", SettingKind::Int, 1, ""},
        {"World_2", SettingKind::Int, 3, ""}};
    EXPECT_EQ(s.All(), expected);
    s.DeleteKey("World_10");
    EXPECT_FALSE(s.HasKey("World_10"));
    EXPECT_EQ(s.All().size(), 4u);
    s.DeleteAll();
    EXPECT_TRUE(s.All().empty());
    EXPECT_EQ(s.GetInt("World_1"), 0);
}

// Each TEST_P above runs once per value, so a behaviour added there must hold for both stores.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsBehaviourTest, testing::Values("memory", "sqlite"),
                         test::RowName());

// ---------------------------------------------------------------------------------------------------------
// The SQLite store.

using SqliteStoreTest = TempDirTest;

TEST_F(SqliteStoreTest, ValuesSurviveReopening) {
    std::vector<SettingEntry> before;
    {
        // The inner scope destroys this store before the second one opens, so what the second one
        // returns comes from the file and not from the first one's memory.
        auto s = OpenSettingsStore(file_, log_);
        s->SetInt("Points", 1250);
        s->SetInt("Min", INT_MIN);
        s->SetInt("Max", INT_MAX);
        s->SetString("currentLangugeId", "Русский");
        s->SetString("Unicode", "日本語 ✓ 🧟");
        // The lengths are given because a std::string built from a bare literal stops at the first
        // NUL: the key would become "with" and the value "a". 8 and 3 count the NUL as a
        // character.
        s->SetString(std::string("with\0nul", 8), std::string("a\0b", 3));
        s->SetString("Empty", "");
        // A default string_view has a null data pointer. It has to be stored as an empty text
        // under an existing key, which the HasKey check after reopening confirms; a store that
        // passed the null on as SQL NULL could lose that difference.
        s->SetString("EmptyView", std::string_view());
        // Quotes and SQL inside a key or value are plain data. If they were pasted into a
        // statement, this write would break it or drop the table.
        s->SetString("'; DROP TABLE settings; --", "\"quoted\" 'value'");
        s->SetString("Replaced", "string first");
        s->SetInt("Replaced", 9);
        s->SetInt("Deleted", 1);
        s->DeleteKey("Deleted");
        before = s->All();
    }
    // Twelve keys would be wrong here: "Replaced" is written twice but counts once, and "Deleted"
    // is gone again, which leaves ten.
    ASSERT_EQ(before.size(), 10u);
    auto reopened = OpenSettingsStore(file_, log_);
    EXPECT_EQ(reopened->All(), before);
    EXPECT_EQ(reopened->GetString("currentLangugeId"), "Русский");
    EXPECT_EQ(reopened->GetString(std::string("with\0nul", 8)), std::string("a\0b", 3));
    EXPECT_TRUE(reopened->HasKey("Empty"));
    EXPECT_TRUE(reopened->HasKey("EmptyView"));
    EXPECT_EQ(reopened->GetInt("Replaced"), 9);
    EXPECT_FALSE(reopened->HasKey("Deleted"));
    EXPECT_EQ(log_.entries().size(), 0u);
}

// The write after DeleteAll matters: it shows that the deletion is stored in its place among the
// writes and does not take "c" with it.
TEST_F(SqliteStoreTest, DeleteAllPersists) {
    {
        auto s = OpenSettingsStore(file_, log_);
        s->SetInt("a", 1);
        s->SetString("b", "x");
        s->DeleteAll();
        s->SetInt("c", 3);
    }
    EXPECT_EQ(OpenSettingsStore(file_, log_)->All(),
              (std::vector<SettingEntry>{{"c", SettingKind::Int, 3, ""}}));
}

TEST_F(SqliteStoreTest, KilledProcessLosesNoWrite) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child logs to an object of its own. After fork it works on a copy of the parent's
        // memory, so nothing it put in log_ would reach the parent.
        Log log;
        auto s = OpenSettingsStore(file_, log);
        s->SetInt("Points", 42);
        s->SetString("Lang", "German");
        raise(SIGKILL);  // no destructor, no close, no checkpoint
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the child died from the signal. Had it ended normally, the values found below
    // would say nothing about a killed process.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto s = OpenSettingsStore(file_, log_);
    EXPECT_EQ(s->GetInt("Points"), 42);
    EXPECT_EQ(s->GetString("Lang"), "German");
    EXPECT_EQ(log_.entries().size(), 0u);
}

TEST_F(SqliteStoreTest, CreatesMissingFolders) {
    const fs::path nested = dir_ / "a" / "b" / "settings.db";
    // The store is a temporary and is closed at the end of the statement, so the next line has to
    // find the value in the file.
    OpenSettingsStore(nested, log_)->SetInt("x", 1);
    EXPECT_EQ(OpenSettingsStore(nested, log_)->GetInt("x"), 1);
    EXPECT_EQ(log_.entries().size(), 0u);
}

// Each case makes its own damaged file, and the loop then runs the same checks on it: one exact
// copy set aside, one error naming both paths and the reason, and a fresh store that works.
TEST_F(SqliteStoreTest, DamagedFilesAreSetAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* reason;  // expected in the logged error
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& file) { WriteBytes(file, std::string(3000, '\x5a') + "not sqlite"); },
         "not a database"},
        {"other tables only",
         [](const fs::path& file) { RawSql(file, "CREATE TABLE scores (name TEXT, value INT)"); },
         "wrong schema"},
        {"wrong columns",
         [](const fs::path& file) {
             // The table has the expected name but other columns, so looking for the name alone
             // would not be enough to recognise the schema.
             RawSql(file, "CREATE TABLE settings (name TEXT PRIMARY KEY, value BLOB)");
         },
         "wrong schema"},
        {"truncated",
         [](const fs::path& file) {
             {
                 // A separate log keeps this preparation out of log_, where exactly one entry is
                 // expected later. The store is closed by the inner scope, so its content is in
                 // the main file before ReadBytes takes it.
                 Log scratch;
                 auto s = OpenSettingsStore(file, scratch);
                 // 400 values of 200 bytes make 80,000 bytes, spread over many pages. Cutting the
                 // file in half therefore removes pages that the remaining ones still refer to.
                 for (int i = 0; i < 400; ++i) s->SetString("key" + std::to_string(i), std::string(200, 'v'));
             }
             const std::string whole = ReadBytes(file);
             ASSERT_GT(whole.size(), 8192u);
             WriteBytes(file, whole.substr(0, whole.size() / 2));
         },
         "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, its set-aside copy included; otherwise the count of
        // one below would fail from the second case on.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        log_.Clear();
        c.damage(file_);
        ASSERT_TRUE(fs::exists(file_));
        // Taken before the store opens the file, as the reference for the set-aside copy.
        const std::string damaged = ReadBytes(file_);

        auto s = OpenSettingsStore(file_, log_);
        const auto asides = Asides();
        ASSERT_EQ(asides.size(), 1u);
        EXPECT_TRUE(ReadBytes(asides[0]) == damaged);  // never modified, never deleted
        ASSERT_EQ(log_.entries().size(), 1u);
        const std::string& error = log_.entries()[0].text;
        EXPECT_EQ(log_.entries()[0].level, LogLevel::Error);
        EXPECT_NE(error.find(file_.string()), std::string::npos) << error;
        EXPECT_NE(error.find(asides[0].string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        // The fresh store starts from defaults and really persists.
        EXPECT_EQ(s->GetInt("key1"), 0);
        EXPECT_TRUE(s->All().empty());
        s->SetInt("Points", 5);
        // Closes the store so that the next line reads from disk. The log must still hold one
        // entry afterwards: the replacement file opens without complaint.
        s.reset();
        EXPECT_EQ(OpenSettingsStore(file_, log_)->GetInt("Points"), 5);
        EXPECT_EQ(log_.entries().size(), 1u);
    }
}

TEST_F(SqliteStoreTest, SecondDamagedFileDoesNotReplaceTheFirst) {
    // Overwritten again further down: the first opening leaves a fresh store under file_, and the
    // second garbage replaces that store, so both set-aside copies come from the same path.
    WriteBytes(file_, "first garbage, long enough to be read as a header............................");
    OpenSettingsStore(file_, log_);
    WriteBytes(file_, "second garbage, long enough to be read as a header...........................");
    OpenSettingsStore(file_, log_);
    const auto asides = Asides();
    ASSERT_EQ(asides.size(), 2u);
    // The order of the two copies is unknown, so they are compared with each other. Different
    // contents show that the second did not overwrite the first.
    EXPECT_TRUE(ReadBytes(asides[0]) != ReadBytes(asides[1]));
    EXPECT_EQ(log_.Count(LogLevel::Error, "is damaged"), 2u);
}

TEST_F(SqliteStoreTest, OutOfRangeIntIsSkippedWithAWarning) {
    OpenSettingsStore(file_, log_)->SetInt("Points", 10);
    // 99999999999 fits SQLite's 64-bit integers but exceeds INT_MAX, 2147483647. The row is valid
    // to the database yet cannot be returned by GetInt, so it must be reported and skipped, not
    // cut down to some other number.
    RawSql(file_,
           "INSERT INTO settings (key, kind, int_value, text_value) VALUES ('Huge', 0, 99999999999, '')");
    auto s = OpenSettingsStore(file_, log_);
    EXPECT_EQ(s->GetInt("Points"), 10);
    EXPECT_FALSE(s->HasKey("Huge"));
    EXPECT_EQ(log_.Count(LogLevel::Warning, "skipped key \"Huge\""), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0u);
    EXPECT_TRUE(Asides().empty());
}

TEST_F(SqliteStoreTest, AHandEditedRowWithAnUnknownKindIsSkippedNotTheWholeStore) {
    {
        auto s = OpenSettingsStore(file_, log_);
        s->SetInt("Points", 1250);
        s->SetString("Lang", "German");
    }
    RawSql(file_,
           "PRAGMA ignore_check_constraints = 1; "
           "INSERT INTO settings (key, kind, int_value, text_value) VALUES ('Odd', 7, 0, '')");
    auto s = OpenSettingsStore(file_, log_);
    EXPECT_EQ(s->GetInt("Points"), 1250);
    EXPECT_EQ(s->GetString("Lang"), "German");
    EXPECT_FALSE(s->HasKey("Odd"));
    EXPECT_EQ(log_.Count(LogLevel::Warning, "skipped key \"Odd\""), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0u);
    EXPECT_TRUE(Asides().empty());
    s->SetInt("Odd", 3);  // writing the key again mends the row
    s.reset();
    EXPECT_EQ(OpenSettingsStore(file_, log_)->GetInt("Odd"), 3);
}

// ---------------------------------------------------------------------------------------------------------
// Stores that are healthy but cannot be written right now: they are read, kept, never set aside.

// Runs `body` in a child process (as an unprivileged user when the tests run as root, so that file
// permissions hold) and returns what it reports; an empty report means every check in it passed.
std::string InChild(const std::function<std::string()>& body, const std::function<void()>& limits = {}) {
    // The report travels through the pipe and the exit status separately, so a child that dies
    // before reporting is noticed as well.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // The group must be changed first: once the user ID is no longer root, the process may not
        // change its group any more. A failure ends the child with 3, because running on as root
        // would bypass the file permissions being tested.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        // Set after the fork, so the limits bind the child alone and the parent can go on writing
        // files.
        if (limits) limits();
        const std::string report = body();
        if (!report.empty() && write(pipeEnds[1], report.data(), report.size()) < 0) _exit(4);
        // _exit leaves without running exit handlers or the destructors of the fixture copied from
        // the parent, which would otherwise delete the parent's directory.
        _exit(0);
    }
    // The parent's copy of the write end has to go, or the read loop below would not see the end
    // of the data even after the child has exited.
    close(pipeEnds[1]);
    std::string report;
    char buffer[512];
    // The pipe is emptied before waitpid. The other way round, a report larger than the pipe's
    // buffer would block the child in write while the parent waited for it.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An empty report would look like success, so an abnormal end is added as text. The number is
    // the raw wait status: on Linux, _exit(3) shows up as 768, which is 3 times 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (child ended with status " + std::to_string(status) + ")";
    return report;
}

// The checks of one child: what it found in the store it opened and the errors it logged.
std::string CheckStore(Settings& s, const Log& log, const char* expectedError) {
    // Findings are collected as text because a gtest failure recorded in the child would vanish
    // with it. The caller must have stored Points = 1250 and Lang = "German" beforehand and must
    // pass a log used for this one opening.
    std::string report;
    if (s.GetInt("Points") != 1250) report += "Points = " + std::to_string(s.GetInt("Points")) + "; ";
    if (s.GetString("Lang") != "German") report += "Lang = '" + s.GetString("Lang") + "'; ";
    s.SetInt("Points", 99);  // kept for the session
    if (s.GetInt("Points") != 99) report += "the session's write was lost; ";
    // Demands exactly one error in total and that this one contains the expected words; a second,
    // unrelated error also fails the check and puts all messages in the report.
    if (log.Count(LogLevel::Error, "") != 1 || log.Count(LogLevel::Error, expectedError) != 1) {
        report += "errors:";
        for (const auto& e : log.entries()) report += " [" + e.text + "]";
    }
    return report;
}

TEST_F(SqliteStoreTest, AReadOnlyStoreIsReadAndTheSessionsWritesStayInMemory) {
    // After a clean close the values are in the main file. After a kill they may still sit in the
    // journal beside it, which then has to be read without being able to write to the folder.
    for (bool killedBefore : {false, true}) {
        SCOPED_TRACE(killedBefore ? "journal left by a killed session" : "closed cleanly");
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        if (!killedBefore) {
            auto s = OpenSettingsStore(file_, log_);
            s->SetInt("Points", 1250);
            s->SetString("Lang", "German");
        } else {
            const pid_t child = fork();
            if (child == 0) {
                Log log;
                auto s = OpenSettingsStore(file_, log);
                s->SetInt("Points", 1250);
                s->SetString("Lang", "German");
                raise(SIGKILL);
            }
            // The child must be gone before its files are copied and made read-only.
            waitpid(child, nullptr, 0);
        }
        const std::string before = ReadBytes(file_);
        // 0555 forbids creating or removing files in the folder but still lets the child's
        // unprivileged user enter and read it, which the 0700 that mkdtemp sets would not.
        chmod(dir_.c_str(), 0555);
        for (const auto& e : fs::directory_iterator(dir_)) chmod(e.path().c_str(), 0444);
        const std::string report = InChild([&] {
            Log log;
            auto s = OpenSettingsStore(file_, log);
            return CheckStore(*s, log, "cannot be written");
        });
        // Write access comes back before the checks, because reopening, the next round's clean-up
        // and TearDown need to change the folder.
        chmod(dir_.c_str(), 0700);
        EXPECT_EQ(report, "");
        EXPECT_TRUE(Asides().empty());
        // The child's SetInt("Points", 99) must not have touched the file. The reopening below
        // then reads 1250 again, in the second round with the journal still beside it.
        EXPECT_TRUE(ReadBytes(file_) == before);
        EXPECT_EQ(OpenSettingsStore(file_, log_)->GetInt("Points"), 1250);
    }
}

TEST_F(SqliteStoreTest, ADiskFullStartKeepsTheFileAndSaysSo) {
    {
        auto s = OpenSettingsStore(file_, log_);
        s->SetInt("Points", 1250);
        s->SetString("Lang", "German");
    }
    // The child may run as another user. Folder and file are opened to everyone so that the size
    // limit is the one obstacle and not the permissions.
    chmod(dir_.c_str(), 0777);
    chmod(file_.c_str(), 0666);
    // No file may grow: the shared-memory file SQLite needs at the start cannot get its first bytes.
    const std::string report = InChild(
        [&] {
            Log log;
            auto s = OpenSettingsStore(file_, log);
            // CheckStore accepts a single error, so this reason and "kept as it is" have to stand
            // in the same message.
            const bool saysWhy = log.Count(LogLevel::Error, "no room left on the disk") == 1;
            return CheckStore(*s, log, "kept as it is") +
                   (saysWhy ? "" : "the error does not name the full disk");
        },
        [] {
            // By default SIGXFSZ would kill the process at the first write past the limit.
            // Ignored, it lets the write fail with an error that the store has to handle. The
            // limit covers files, not pipes, so the report still gets through.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit none{0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
        });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(Asides().empty());
    auto s = OpenSettingsStore(file_, log_);  // with room again, nothing was lost
    EXPECT_EQ(s->GetInt("Points"), 1250);
    EXPECT_EQ(s->GetString("Lang"), "German");
    EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0u);
}

TEST_F(SqliteStoreTest, GamesFirstStartingOnANewFolderAtOnceShareOneStore) {
    constexpr int kRounds = 8, kGames = 6;
    for (int round = 0; round < kRounds; ++round) {
        // The folder does not exist yet, so the processes race to create the folder, the database
        // and its table, not merely to write to a finished store.
        const fs::path file = dir_ / ("round" + std::to_string(round)) / "settings.db";
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> games;
        for (int g = 0; g < kGames; ++g) {
            const pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                // Each child must drop its own copy of the write end. While one copy stays open
                // the read below does not return, and the children would wait for each other
                // forever.
                close(gate[1]);
                char go;
                // No byte is ever sent: read returns 0 when the last write end is closed, and that
                // is the signal to start. Only a negative result is an error.
                if (read(gate[0], &go, 1) < 0) _exit(2);  // everyone starts when the gate closes
                Log log;
                auto s = OpenSettingsStore(file, log);
                s->SetInt("game" + std::to_string(g), g + 1);
                // The store is not destroyed before the exit, so the value must already have
                // reached the file when SetInt returned.
                _exit(log.Count(LogLevel::Error, "") == 0 ? 0 : 1);
            }
            games.push_back(child);
        }
        close(gate[0]);
        // Releases the children, after all six have been forked.
        close(gate[1]);
        int failed = 0;
        for (pid_t child : games) {
            int status = 0;
            waitpid(child, &status, 0);
            failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        }
        EXPECT_EQ(failed, 0) << "round " << round;
        auto s = OpenSettingsStore(file, log_);
        // The stored values run from 1 to 6 and avoid 0, which is what GetInt returns for a
        // missing key; a lost write can therefore not pass as a good one.
        for (int g = 0; g < kGames; ++g) EXPECT_EQ(s->GetInt("game" + std::to_string(g)), g + 1) << round;
        // A database that another process is still setting up must not be mistaken for a damaged
        // one, so no file in the folder may carry that word in its name.
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    }
    EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0u);
}

TEST_F(SqliteStoreTest, UnusableLocationFallsBackToMemory) {
    // A regular file where the folder should be: nothing can be created below it, not even by root.
    WriteBytes(dir_ / "blocker", "x");
    const fs::path file = dir_ / "blocker" / "settings.db";
    // Even here the caller gets a usable store and no null pointer. The loss is announced once,
    // with the path, and the values last as long as the object.
    auto s = OpenSettingsStore(file, log_);
    ASSERT_NE(s, nullptr);
    s->SetInt("Points", 3);
    EXPECT_EQ(s->GetInt("Points"), 3);
    EXPECT_EQ(log_.Count(LogLevel::Error, file.string()), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, "will not be kept"), 1u);
}

TEST_F(SqliteStoreTest, FailedWriteIsLoggedAndKeptForTheSession) {
    auto s = OpenSettingsStore(file_, log_);
    s->SetInt("Before", 1);
    // Another connection takes the write lock and keeps it past the store's wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would wait until the first write
    // to do so, and the store's write would then succeed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->SetInt("Points", 77);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(s->GetInt("Points"), 77);
    ASSERT_EQ(log_.Count(LogLevel::Error, "could not write \"Points\""), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, file_.string()), 1u);
    s->SetInt("After", 2);  // the store recovers once the lock is gone
    s.reset();
    auto reopened = OpenSettingsStore(file_, log_);
    // The failed write is not made up for later: although "After" was stored successfully,
    // "Points" lived only in the session that set it.
    EXPECT_FALSE(reopened->HasKey("Points"));
    EXPECT_EQ(reopened->GetInt("Before"), 1);
    EXPECT_EQ(reopened->GetInt("After"), 2);
    EXPECT_EQ(log_.entries().size(), 1u);
}

// A batch is stored whole or not at all: the cases below make its write fail at the start (the lock held by
// another game) or halfway (a row the database refuses), and check that nothing of it reaches the file.
struct FailingBatchCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool lockHeld;  // else the second write is refused by a trigger
    friend void PrintTo(const FailingBatchCase& c, std::ostream* os) { *os << c.name; }
};

class BatchFailureTest : public SqliteStoreTest, public testing::WithParamInterface<FailingBatchCase> {};

TEST_P(BatchFailureTest, NothingOfAFailedBatchIsStoredAndEveryKeyIsNamed) {
    const fs::path file = dir_ / "batch.db";
    {
        auto s = OpenSettingsStore(file, log_);
        s->SetInt("Points", 100);
    }
    // RAISE(ABORT) undoes just the refused statement and leaves the transaction open with its
    // earlier changes. The 40 written to "Points" would still be there to commit, so the whole
    // batch has to be rolled back explicitly.
    RawSql(file,
           "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'Refused' "
           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    auto s = OpenSettingsStore(file, log_);
    // Stays null in the trigger case, where no second connection is needed; the clean-up after the
    // commit tests for that.
    sqlite3* other = nullptr;
    if (GetParam().lockHeld) {
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    s->BeginBatch();
    s->SetInt("Points", 40);
    s->SetInt(GetParam().lockHeld ? "Capacity" : "Refused", 1);
    s->SetInt("Power", 2);
    // The caller learns of the failure from the result, while the values stay readable in the
    // session.
    EXPECT_FALSE(s->CommitBatch());
    // The lock must be released before "After" is written, or that write would fail as well and
    // add a second error.
    if (other) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    EXPECT_EQ(s->GetInt("Points"), 40) << "the session goes on with its values";
    // Three changes in both cases: "Points", then "Capacity" or "Refused", then "Power". "Power"
    // must be named too, although it comes after the refused row.
    ASSERT_EQ(log_.Count(LogLevel::Error, "could not store 3 changes together"), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, "write \"Points\""), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, "write \"Power\""), 1u);
    EXPECT_EQ(log_.Count(LogLevel::Error, "none of them is stored"), 1u);

    s->SetInt("After", 3);  // the next write is a transaction of its own again
    s.reset();
    auto reopened = OpenSettingsStore(file, log_);
    // 100 is the value from before the batch. Finding 40 would mean that the part written before
    // the refusal had been stored.
    EXPECT_EQ(reopened->GetInt("Points"), 100);
    EXPECT_FALSE(reopened->HasKey("Power"));
    EXPECT_FALSE(reopened->HasKey("Capacity"));
    EXPECT_EQ(reopened->GetInt("After"), 3);
    EXPECT_EQ(log_.entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchFailureTest,
                         testing::Values(FailingBatchCase{"LockHeldAtTheStart", true},
                                         FailingBatchCase{"SecondWriteRefused", false}),
                         [](const testing::TestParamInfo<FailingBatchCase>& i) { return i.param.name; });

TEST_F(SqliteStoreTest, NestedBatchesReachTheFileOnlyAtTheOutermostCommit) {
    auto s = OpenSettingsStore(file_, log_);
    // What another connection (a second game, or the next start) sees of the file.
    auto stored = [&](const char* key) {
        // A new connection per call sees committed data only, unlike the store's own reads. -1
        // stands for a missing row, so the test must not store that value.
        sqlite3* c = nullptr;
        sqlite3_open_v2(file_.c_str(), &c, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(c, "SELECT int_value FROM settings WHERE key = ?1", -1, &q, nullptr);
        // SQLITE_STATIC makes SQLite use the caller's text without copying it; that holds here
        // because the statement is finalized before the function returns.
        sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
        const int value = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
        sqlite3_finalize(q);
        sqlite3_close(c);
        return value;
    };
    {
        // Commit is not called on this object. Its destructor at the end of the scope commits,
        // which the two checks after the scope rely on.
        SettingsBatch outer(*s);
        s->SetInt("Points", 7);
        {
            SettingsBatch inner(*s);
            s->SetInt("Capacity", 1);
            // Reports success although nothing is on disk yet; the final outcome is known only
            // when the outer batch commits.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(stored("Capacity"), -1) << "an inner commit must not reach the file";
        EXPECT_EQ(stored("Points"), -1);
        EXPECT_EQ(s->GetInt("Capacity"), 1) << "the batch's own reads see its writes";
    }
    EXPECT_EQ(stored("Points"), 7);
    EXPECT_EQ(stored("Capacity"), 1);
    EXPECT_EQ(log_.entries().size(), 0u);
}

// A real store with many keys, then one of its pages damaged on disk: the damage a failing disk or a
// torn write leaves. What opening it must give back is every row that can still be read.
class DamagedPageTest : public TempDirTest {
protected:
    static constexpr int kKeys = 300;
    // Adding 1000 gives names of equal length, "key-1000" to "key-1299", which sort like their
    // numbers and share the "key-1" that TableLeaf looks for.
    static std::string Key(int i) { return "key-" + std::to_string(1000 + i); }

    // The batch is declared after the store, so it is destroyed first and commits while the store
    // still exists; then the store closes. "Points" is written last, which puts its row at the end
    // of the table, and brings the total to 301 keys.
    void SetUp() override {
        TempDirTest::SetUp();
        auto s = OpenSettingsStore(file_, log_);
        SettingsBatch batch(*s);
        for (int i = 0; i < kKeys; ++i)
            s->SetString(Key(i), std::string(60, static_cast<char>('a' + i % 26)));
        s->SetInt("Points", 4321);
    }

    // The page number of the key index's root, through SQLite's own schema.
    int IndexRoot() {
        // The name is the one SQLite gives the index it creates for a table's first PRIMARY KEY or
        // UNIQUE constraint. If there were none, QueryInt would return -1 and Damage would refuse
        // it.
        return QueryInt("SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_settings_1'");
    }
    // A leaf page of the table itself (page type 0x0D) that holds keys and is not the table's root.
    int TableLeaf() {
        const int root = QueryInt("SELECT rootpage FROM sqlite_master WHERE name = 'settings'");
        const std::string bytes = ReadBytes(file_);
        const int size = QueryInt("PRAGMA page_size");
        // Pages count from 1, so page 3 of 4096 bytes starts at byte 8192. The search begins at 2
        // because page 1 opens with the database header, where the type byte is not the first one.
        // Index pages also hold the keys but have another type byte.
        for (int page = 2; page * size <= static_cast<int>(bytes.size()); ++page) {
            const std::string content =
                bytes.substr(static_cast<std::size_t>((page - 1) * size), static_cast<std::size_t>(size));
            if (page != root && content[0] == 0x0D && content.find("key-1") != std::string::npos) return page;
        }
        return 0;
    }
    // Overwrites the page with bytes that are no b-tree page at all.
    void Damage(int page) {
        // Page 1 holds the file header and the schema; destroying it would ruin the whole database
        // instead of one page. The same check catches the 0 and -1 that the lookups return when
        // they find nothing.
        ASSERT_GT(page, 1);
        const int size = QueryInt("PRAGMA page_size");
        std::string bytes = ReadBytes(file_);
        ASSERT_LE(static_cast<std::size_t>(page * size), bytes.size());
        // The replacement is as long as the page, so the other pages keep their offsets and remain
        // readable.
        bytes.replace(static_cast<std::size_t>((page - 1) * size), static_cast<std::size_t>(size),
                      std::string(static_cast<std::size_t>(size), '\xA5'));
        WriteBytes(file_, bytes);
    }
    // Returns the first column of the first row. A statement that fails or finds no row gives -1,
    // which callers treat as a page that does not exist.
    int QueryInt(const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        const int value = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
        sqlite3_finalize(q);
        sqlite3_close(db);
        return value;
    }
};

TEST_F(DamagedPageTest, ADamagedIndexPageCostsNoKey) {
    // The index holds copies of the keys, while the rows themselves are in the table's own pages.
    // Losing the index therefore destroys no value, provided the rows are read by walking the
    // table.
    Damage(IndexRoot());
    log_.Clear();
    auto s = OpenSettingsStore(file_, log_);
    ASSERT_EQ(Asides().size(), 1u) << "the damaged file is set aside, as it stands";
    EXPECT_EQ(s->problem(), StoreProblem::Damaged);
    EXPECT_EQ(s->GetInt("Points"), 4321);
    for (int i = 0; i < kKeys; ++i)
        EXPECT_EQ(s->GetString(Key(i)), std::string(60, static_cast<char>('a' + i % 26)));
    // 301 is the 300 generated keys plus "Points".
    ASSERT_EQ(log_.Count(LogLevel::Error, "kept the 301 keys still readable in it"), 1u)
        << (log_.entries().empty() ? "" : log_.entries().front().text);
    EXPECT_EQ(log_.Count(LogLevel::Error, "every row of its table could be read"), 1u);
    s.reset();
    // What was carried over is in the fresh file, not only in memory.
    auto reopened = OpenSettingsStore(file_, log_);
    EXPECT_EQ(reopened->GetInt("Points"), 4321);
    // The problem is reported by the opening that met the damage. The file written then is sound,
    // so the next opening reports none.
    EXPECT_EQ(reopened->problem(), StoreProblem::None);
    EXPECT_EQ(reopened->All().size(), 301u);
}

TEST_F(DamagedPageTest, ADamagedTablePageCostsOnlyItsRowsAndTheIndexNamesThem) {
    const int leaf = TableLeaf();
    ASSERT_GT(leaf, 0) << "the fixture has no table leaf to damage";
    Damage(leaf);
    log_.Clear();
    auto s = OpenSettingsStore(file_, log_);
    ASSERT_EQ(Asides().size(), 1u);
    EXPECT_EQ(s->problem(), StoreProblem::Damaged);
    // Which rows sat on the page is not known beforehand. The test collects the absent keys itself
    // and then requires the logged count to match.
    std::vector<std::string> missing;
    for (int i = 0; i < kKeys; ++i)
        if (!s->HasKey(Key(i))) missing.push_back(Key(i));
    EXPECT_FALSE(missing.empty()) << "the damaged page held rows";
    // A row takes at least 68 bytes, 8 for the key and 60 for the value, so a 4096-byte page holds
    // about 60 of them at most; 100 leaves room above that and stays well below 300.
    EXPECT_LT(missing.size(), 100u) << "one page of rows, not the whole table";
    EXPECT_EQ(s->GetInt("Points"), 4321) << "the last row, on another page";
    ASSERT_EQ(log_.Count(LogLevel::Error, "lost " + std::to_string(missing.size()) + " keys"), 1u)
        << (log_.entries().empty() ? "" : log_.entries().front().text);
    // The index is undamaged in this test and still lists the keys whose rows are gone, which is
    // what makes naming them possible.
    EXPECT_EQ(log_.Count(LogLevel::Error, missing.front()), 1u) << "the lost keys are named";
}

}  // namespace
}  // namespace nb
