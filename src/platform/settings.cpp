// Stored settings in memory and in an SQLite file: writes go straight to the database (one transaction per
// write or per batch, WAL), reads come from an in-memory mirror, and a damaged file is set aside.
#include "platform/settings.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/log.h"
#include "platform/utf8.h"

namespace nb {

namespace fs = std::filesystem;

std::string ImmutableUri(const fs::path& file);

// ---------------------------------------------------------------------------------------------------------
// MemorySettings

int MemorySettings::GetInt(std::string_view key, int def) const {
    const auto it = values_.find(key);
    return it != values_.end() && it->second.kind == SettingKind::Int ? it->second.intValue : def;
}

void MemorySettings::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), SettingEntry{std::string(key), SettingKind::Int, value, {}});
}

std::string MemorySettings::GetString(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    return it != values_.end() && it->second.kind == SettingKind::String ? it->second.stringValue
                                                                         : std::string(def);
}

void MemorySettings::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key),
                             SettingEntry{std::string(key), SettingKind::String, 0, std::string(value)});
}

bool MemorySettings::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void MemorySettings::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemorySettings::DeleteAll() {
    values_.clear();
}

std::vector<SettingEntry> MemorySettings::All() const {
    std::vector<SettingEntry> all;
    all.reserve(values_.size());
    for (const auto& [key, entry] : values_) all.push_back(entry);
    return all;
}

// ---------------------------------------------------------------------------------------------------------
// SQLite store

namespace {

constexpr int kKindInt = 0;
constexpr int kKindString = 1;
// Only another process of the game could hold the lock; waiting long would freeze a frame.
constexpr int kBusyTimeoutMs = 200;
// Opening happens once, before the first frame, and may meet another game opening the same new store.
constexpr int kOpenBusyTimeoutMs = 5000;

// Idempotent and in one transaction, so games first starting on a new folder together all end up with
// the same single table instead of one of them taking "already exists" for damage.
constexpr const char* kCreateTable =
    "BEGIN IMMEDIATE; "
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL CHECK (kind IN (0, 1)), int_value INTEGER NOT NULL DEFAULT 0, "
    "text_value TEXT NOT NULL DEFAULT ''); "
    "COMMIT";
constexpr const char* kColumns[] = {"key", "kind", "int_value", "text_value"};

struct OpenFailure {
    std::string reason;
    // The file itself is at fault (not a database, corrupt, wrong schema). Anything else (a lock held by
    // another game, a read-only file or folder, a full disk) says nothing about the file, which is kept.
    bool damaged = false;
};

// Only these say that the bytes of the file are not a healthy database.
bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// Closes the connection; declared before the statements so that they are finalized first.
struct Connection {
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    int Prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string TextColumn(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

// Takes one row (key, kind, int, text from column `first` on) into `into`. A hand-edited row that breaks
// the table's rules is skipped with a warning, and the rest of the settings are kept.
void TakeRow(sqlite3_stmt* s, int first, MemorySettings& into, Log& log, const fs::path& file) {
    const std::string key = TextColumn(s, first);
    const bool hasKey = sqlite3_column_type(s, first) != SQLITE_NULL;
    const int kind =
        sqlite3_column_type(s, first + 1) == SQLITE_INTEGER ? sqlite3_column_int(s, first + 1) : -1;
    const sqlite3_int64 number = sqlite3_column_int64(s, first + 2);
    if (hasKey && kind == kKindInt && number >= INT_MIN && number <= INT_MAX) {
        into.SetInt(key, static_cast<int>(number));
    } else if (hasKey && kind == kKindString) {
        into.SetString(key, TextColumn(s, first + 3));
    } else {
        log.Warning("Settings: " + Quoted(file) + ": skipped key \"" + utf8::Printable(key) + "\" (kind " +
                    (kind < 0 ? std::string("not a number") : std::to_string(kind)) + ", int " +
                    std::to_string(number) + ")");
    }
}

// Reads every row of the table into `into`; SQLITE_OK, or the code of the failure.
int LoadRows(sqlite3* db, MemorySettings& into, Log& log, const fs::path& file) {
    Statement rows;
    int rc = rows.Prepare(db, "SELECT key, kind, int_value, text_value FROM settings");
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) TakeRow(rows.get(), 0, into, log, file);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What could still be read of a damaged store.
struct Salvage {
    bool readable = false;  // the table could be queried at all
    MemorySettings rows;
    int failedReads = 0;            // reads of the table that met damage and were skipped past
    bool indexRead = false;         // the key index could be read: `lost` is complete
    std::vector<std::string> lost;  // keys the index names that no readable row holds
};

// Reads the damaged store row by row, in rowid order, through the table alone: a read that meets a damaged
// page skips ahead past it (further each time) and goes on. The key index, a second copy of every key,
// then names the keys whose rows were lost; either part may be what the damage hit.
Salvage SalvageRows(const fs::path& file, Log& log) {
    Salvage out;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection c;
        const std::string name = attempt == 0 ? file.string() : ImmutableUri(file);
        const int flags = SQLITE_OPEN_READONLY | (attempt == 0 ? 0 : SQLITE_OPEN_URI);
        if (sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr) != SQLITE_OK) continue;
        sqlite3_extended_result_codes(c.db, 1);
        Statement rows;
        if (rows.Prepare(c.db,
                         "SELECT rowid, key, kind, int_value, text_value FROM settings NOT INDEXED "
                         "WHERE rowid >= ?1 ORDER BY rowid") != SQLITE_OK)
            continue;
        out.readable = true;
        sqlite3_int64 next = 0;  // rowids of this table start at 1
        sqlite3_int64 skip = 1;
        for (int failures = 0; failures < 64;) {
            sqlite3_reset(rows.get());
            sqlite3_bind_int64(rows.get(), 1, next);
            int rc;
            while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
                next = sqlite3_column_int64(rows.get(), 0) + 1;
                skip = 1;
                TakeRow(rows.get(), 1, out.rows, log, file);
            }
            if (rc == SQLITE_DONE) break;
            ++failures;
            ++out.failedReads;
            if (next > INT64_MAX - skip) break;
            next += skip;
            skip = skip < (sqlite3_int64{1} << 40) ? skip * 2 : skip;
        }
        Statement keys;
        if (keys.Prepare(c.db,
                         "SELECT key FROM settings INDEXED BY sqlite_autoindex_settings_1 ORDER BY key") ==
            SQLITE_OK) {
            std::vector<std::string> lost;
            int rc;
            while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
                std::string key = TextColumn(keys.get(), 0);
                if (!out.rows.HasKey(key)) lost.push_back(std::move(key));
            }
            if (rc == SQLITE_DONE) {
                out.indexRead = true;
                out.lost = std::move(lost);
            }
        }
        return out;
    }
    return out;
}

// The keys in words, a long list shortened.
std::string KeyList(const std::vector<std::string>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size() && i < 20; ++i)
        text += (i == 0 ? "" : ", ") + utf8::Printable(keys[i]);
    if (keys.size() > 20) text += " and " + std::to_string(keys.size() - 20) + " more";
    return text;
}

// What the salvage kept and lost, in words for the log.
std::string SalvageReport(const Salvage& s) {
    if (!s.readable) return "nothing in it could be read";
    const std::vector<SettingEntry> kept = s.rows.All();
    std::vector<std::string> keys;
    for (const SettingEntry& e : kept) keys.push_back(e.key);
    std::string text = "kept the " + std::to_string(kept.size()) + " keys still readable in it" +
                       (kept.empty() ? "" : " (" + KeyList(keys) + ")");
    if (s.failedReads == 0) return text + "; every row of its table could be read";
    if (!s.indexRead)
        return text + "; " + std::to_string(s.failedReads) +
               " reads met damage and what those parts held is lost (the key index, which would name it, "
               "is damaged too)";
    if (s.lost.empty()) return text + "; the damaged part held no key that its index names";
    return text + "; lost " + std::to_string(s.lost.size()) + " keys whose rows could not be read (" +
           KeyList(s.lost) + ")";
}

class SqliteSettings final : public Settings {
public:
    SqliteSettings(fs::path file, Log& log) : file_(std::move(file)), log_(log) {}
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    // Opens the database and loads every row into the mirror; on failure says why and whether the file
    // itself is at fault.
    bool Open(OpenFailure& failure) {
        const int rc = sqlite3_open_v2(file_.c_str(), &connection_.db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Fail(failure, rc, "cannot open");
        sqlite3_extended_result_codes(connection_.db, 1);
        sqlite3_busy_timeout(connection_.db, kOpenBusyTimeoutMs);
        // SQLite falls back to read-only on a file it may not write; such a file is read, not judged.
        if (sqlite3_db_readonly(connection_.db, "main") == 1) {
            failure = {"the file or its folder is read-only", false};
            return false;
        }
        if (!CheckIntegrity(failure)) return false;
        // Read-only checks first: a file that turns out to be damaged must be set aside untouched.
        bool empty = false;
        if (!CheckSchema(empty, failure)) return false;
        std::string mode;
        if (!QueryText("PRAGMA journal_mode=WAL", mode, failure)) return false;
        if (mode != "wal")
            log_.Warning("Settings: " + Quoted(file_) + " stays in journal mode \"" + mode +
                         "\" (no WAL here)");
        if (!Execute("PRAGMA synchronous=FULL", failure)) return false;
        if (empty && !Execute(kCreateTable, failure)) return false;
        const char* sql[] = {
            "INSERT OR REPLACE INTO settings (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4)",
            "DELETE FROM settings WHERE key = ?1", "DELETE FROM settings"};
        Statement* targets[] = {&put_, &erase_, &eraseAll_};
        for (int i = 0; i < 3; ++i)
            if (targets[i]->Prepare(connection_.db, sql[i]) != SQLITE_OK)
                return Fail(failure, sqlite3_errcode(connection_.db), "cannot prepare");
        if (!Load(failure)) return false;
        sqlite3_busy_timeout(connection_.db, kBusyTimeoutMs);
        return true;
    }

    int GetInt(std::string_view key, int def) const override { return mirror_.GetInt(key, def); }
    std::string GetString(std::string_view key, std::string_view def) const override {
        return mirror_.GetString(key, def);
    }
    bool HasKey(std::string_view key) const override { return mirror_.HasKey(key); }
    std::vector<SettingEntry> All() const override { return mirror_.All(); }

    void SetInt(std::string_view key, int value) override {
        mirror_.SetInt(key, value);
        sqlite3_stmt* s = put_.get();
        BindText(s, 1, key);
        sqlite3_bind_int(s, 2, kKindInt);
        sqlite3_bind_int(s, 3, value);
        BindText(s, 4, "");
        Run(s, "write", key);
    }

    void SetString(std::string_view key, std::string_view value) override {
        mirror_.SetString(key, value);
        sqlite3_stmt* s = put_.get();
        BindText(s, 1, key);
        sqlite3_bind_int(s, 2, kKindString);
        sqlite3_bind_int(s, 3, 0);
        BindText(s, 4, value);
        Run(s, "write", key);
    }

    void DeleteKey(std::string_view key) override {
        mirror_.DeleteKey(key);
        BindText(erase_.get(), 1, key);
        Run(erase_.get(), "delete", key);
    }

    void DeleteAll() override {
        mirror_.DeleteAll();
        Run(eraseAll_.get(), "delete", "every key");
    }

    void BeginBatch() override {
        if (depth_++ > 0) return;
        // IMMEDIATE takes the write lock at once (within the busy wait), so a batch never fails halfway
        // for want of it.
        if (sqlite3_exec(connection_.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            failure_ = sqlite3_errmsg(connection_.db);
    }

    bool CommitBatch() override {
        if (depth_ == 0) return true;
        if (--depth_ > 0) return failure_.empty();
        return Commit();
    }

private:
    bool Fail(OpenFailure& failure, int rc, const std::string& what) {
        failure.damaged = IsDamage(rc);
        const char* message = connection_.db != nullptr ? sqlite3_errmsg(connection_.db) : sqlite3_errstr(rc);
        failure.reason = what + ": " + message;
        // SQLite says "disk I/O error"; the system's own reason tells a full disk apart.
        const int system = connection_.db != nullptr ? sqlite3_system_errno(connection_.db) : 0;
        if ((rc & 0xFF) == SQLITE_FULL || system == ENOSPC || system == EFBIG || system == EDQUOT)
            failure.reason += " (no room left on the disk)";
        return false;
    }

    // Open steps run again while another game holds the lock they need: SQLite does not wait by itself
    // where waiting could deadlock, as when two connections turn a new file to WAL at the same moment.
    template <class Step>
    static int Patiently(Step&& step) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyTimeoutMs);
        for (;;) {
            const int rc = step();
            const int primary = rc & 0xFF;
            if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
                std::chrono::steady_clock::now() > deadline)
                return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool Execute(const char* sql, OpenFailure& failure) {
        const int rc = Patiently([&] {
            const int result = sqlite3_exec(connection_.db, sql, nullptr, nullptr, nullptr);
            // A statement that failed inside BEGIN … COMMIT leaves the transaction open.
            if (result != SQLITE_OK && !sqlite3_get_autocommit(connection_.db))
                sqlite3_exec(connection_.db, "ROLLBACK", nullptr, nullptr, nullptr);
            return result;
        });
        return rc == SQLITE_OK || Fail(failure, rc, sql);
    }

    // Runs a statement that yields one text value.
    bool QueryText(const char* sql, std::string& out, OpenFailure& failure) {
        Statement s;
        const int rc = Patiently([&] {
            if (s.get() == nullptr) {
                if (const int prepared = s.Prepare(connection_.db, sql); prepared != SQLITE_OK)
                    return prepared;
            } else {
                sqlite3_reset(s.get());
            }
            return sqlite3_step(s.get());
        });
        if (rc != SQLITE_ROW) return Fail(failure, rc, sql);
        out = TextColumn(s.get(), 0);
        return true;
    }

    // The file is damaged when the check finds more than rows breaking the table's own rules: such a row
    // is a hand edit, which Load skips on its own.
    bool CheckIntegrity(OpenFailure& failure) {
        Statement check;
        int rc = check.Prepare(connection_.db, "PRAGMA quick_check");
        if (rc != SQLITE_OK) return Fail(failure, rc, "PRAGMA quick_check");
        std::string problems;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            const std::string line = TextColumn(check.get(), 0);
            if (line == "ok" || line.rfind("CHECK constraint failed in settings", 0) == 0 ||
                line.rfind("NULL value in settings.", 0) == 0)
                continue;
            problems += (problems.empty() ? "" : "; ") + line;
        }
        if (rc != SQLITE_DONE) return Fail(failure, rc, "PRAGMA quick_check");
        if (problems.empty()) return true;
        failure.damaged = true;
        failure.reason = "integrity check failed: " + problems;
        return false;
    }

    // Accepts a database with exactly our table, or with no table at all (`empty`, a new file).
    bool CheckSchema(bool& empty, OpenFailure& failure) {
        Statement tables;
        int rc = tables.Prepare(connection_.db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        if (rc != SQLITE_OK) return Fail(failure, rc, "cannot read the schema");
        bool found = false;
        std::string others;
        while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
            const std::string name = TextColumn(tables.get(), 0);
            if (name == "settings")
                found = true;
            else
                others += (others.empty() ? "" : ", ") + name;
        }
        if (rc != SQLITE_DONE) return Fail(failure, rc, "cannot read the schema");
        if (!found) {
            if (!others.empty())
                return WrongSchema(failure, "no settings table but other tables (" + others + ")");
            empty = true;
            return true;
        }
        Statement info;
        rc = info.Prepare(connection_.db, "PRAGMA table_info(settings)");
        if (rc != SQLITE_OK) return Fail(failure, rc, "cannot read the schema");
        std::size_t column = 0;
        std::string seen;
        bool match = true;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const std::string name = TextColumn(info.get(), 1);
            seen += (seen.empty() ? "" : ", ") + name;
            match = match && column < std::size(kColumns) && name == kColumns[column];
            ++column;
        }
        if (rc != SQLITE_DONE) return Fail(failure, rc, "cannot read the schema");
        if (!match || column != std::size(kColumns))
            return WrongSchema(failure, "settings table has columns (" + seen + ")");
        return true;
    }

    static bool WrongSchema(OpenFailure& failure, const std::string& what) {
        failure.damaged = true;
        failure.reason = "wrong schema: " + what;
        return false;
    }

    bool Load(OpenFailure& failure) {
        const int rc = LoadRows(connection_.db, mirror_, log_, file_);
        return rc == SQLITE_OK || Fail(failure, rc, "cannot read the settings");
    }

    static void BindText(sqlite3_stmt* s, int index, std::string_view text) {
        // A null pointer would bind SQL NULL, which the table refuses; an empty view may carry one.
        sqlite3_bind_text(s, index, text.data() != nullptr ? text.data() : "", static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

    // Steps a write statement inside the current batch (one of its own when none is open). After a
    // failure the batch's later statements are not run: it is rolled back as a whole at its commit, and
    // the mirror keeps the values, so the game goes on with them for this session.
    void Run(sqlite3_stmt* s, const char* what, std::string_view key) {
        const bool own = depth_ == 0;
        if (own) BeginBatch();
        pending_.push_back(std::string(what) + " \"" + std::string(key) + "\"");
        if (failure_.empty()) {
            const int rc = sqlite3_step(s);
            if (rc != SQLITE_DONE) failure_ = sqlite3_errmsg(connection_.db);
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (own) CommitBatch();
    }

    // The one place where writes reach the file: the end of the outermost batch.
    bool Commit() {
        if (failure_.empty() &&
            sqlite3_exec(connection_.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            failure_ = sqlite3_errmsg(connection_.db);
        const bool stored = failure_.empty();
        if (!stored) {
            if (!sqlite3_get_autocommit(connection_.db))
                sqlite3_exec(connection_.db, "ROLLBACK", nullptr, nullptr, nullptr);
            if (pending_.size() == 1) {
                log_.Error("Settings: could not " + pending_.front() + " in " + Quoted(file_) + ": " +
                           failure_ + "; the value holds for this session only");
            } else if (!pending_.empty()) {
                std::string all;
                for (const std::string& p : pending_) all += (all.empty() ? "" : ", ") + p;
                log_.Error("Settings: could not store " + std::to_string(pending_.size()) +
                           " changes together (" + all + ") in " + Quoted(file_) + ": " + failure_ +
                           "; none of them is stored, and the values hold for this session only");
            }
        }
        pending_.clear();
        failure_.clear();
        return stored;
    }

    fs::path file_;
    Log& log_;
    Connection connection_;
    Statement put_, erase_, eraseAll_;
    MemorySettings mirror_;
    int depth_ = 0;                     // open batches, nested
    std::vector<std::string> pending_;  // the outermost batch's writes, in words
    std::string failure_;               // why the batch cannot be stored; empty while it can
};

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames the damaged file (and the journal files that belong to it) to a free "<file>.damaged-<UTC>" name.
bool SetAside(const fs::path& file, fs::path& aside, std::string& error) {
    const std::string base = file.string() + ".damaged-" + UtcStamp();
    aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // Moved along under matching names, so the damaged file can still be opened with its journal; a stale
    // journal left beside a fresh database would be replayed into it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path side = file.string() + suffix;
        if (fs::exists(side, ec)) fs::rename(side, aside.string() + suffix, ec);
    }
    return true;
}

}  // namespace

// `file` as an SQLite URI that opens it immutable: read as it stands, without the shared-memory file a
// read-only folder or a full disk cannot provide.
std::string ImmutableUri(const fs::path& file) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : fs::absolute(file).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri + "?immutable=1";
}

// Reads a store that cannot be opened for writing into `into`. False with the reason when even reading
// fails. `partial` tells that a journal of recent writes exists that the immutable read could not apply.
bool ReadOnlyCopy(const fs::path& file, Log& log, MemorySettings& into, bool& partial, std::string& reason) {
    partial = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection c;
        const std::string name = attempt == 0 ? file.string() : ImmutableUri(file);
        const int flags = SQLITE_OPEN_READONLY | (attempt == 0 ? 0 : SQLITE_OPEN_URI);
        int rc = sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(c.db, 1);
            sqlite3_busy_timeout(c.db, kOpenBusyTimeoutMs);
            MemorySettings rows;
            rc = LoadRows(c.db, rows, log, file);
            if (rc == SQLITE_OK) {
                for (const SettingEntry& e : rows.All()) {
                    if (e.kind == SettingKind::Int)
                        into.SetInt(e.key, e.intValue);
                    else
                        into.SetString(e.key, e.stringValue);
                }
                std::error_code ec;
                partial = attempt == 1 && fs::file_size(file.string() + "-wal", ec) > 0 && !ec;
                return true;
            }
        }
        reason = c.db != nullptr ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
    }
    return false;
}

std::unique_ptr<Settings> OpenSettingsStore(const fs::path& file, Log& log) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    auto store = std::make_unique<SqliteSettings>(file, log);
    OpenFailure failure;
    if (store->Open(failure)) return store;
    store.reset();

    const bool present = fs::exists(file, ec);
    auto unwritable = [](std::unique_ptr<Settings> s) {
        s->SetProblem(StoreProblem::Unwritable);
        return s;
    };
    if (failure.damaged && present) {
        // Read before the file moves: one damaged page must not cost every key the others still hold.
        const Salvage salvage = SalvageRows(file, log);
        const std::string report = SalvageReport(salvage);
        fs::path aside;
        std::string error;
        if (!SetAside(file, aside, error)) {
            log.Error("Settings: " + Quoted(file) + " is damaged (" + failure.reason +
                      ") and cannot be moved to " + Quoted(aside) + " (" + error + "); " + report +
                      " for this session; settings will not be kept this session");
            return unwritable(std::make_unique<MemorySettings>(salvage.rows));
        }
        const std::string moved = "Settings: " + Quoted(file) + " is damaged (" + failure.reason +
                                  "); moved it to " + Quoted(aside) + " and started a fresh store; ";
        store = std::make_unique<SqliteSettings>(file, log);
        if (store->Open(failure)) {
            {
                SettingsBatch batch(*store);
                for (const SettingEntry& e : salvage.rows.All()) {
                    if (e.kind == SettingKind::Int)
                        store->SetInt(e.key, e.intValue);
                    else
                        store->SetString(e.key, e.stringValue);
                }
            }
            log.Error(moved + report);
            store->SetProblem(StoreProblem::Damaged);
            return store;
        }
        store.reset();
        log.Error(moved + "but the fresh store cannot be used (" + failure.reason + "); " + report +
                  " for this session; settings will not be kept this session");
        return unwritable(std::make_unique<MemorySettings>(salvage.rows));
    }
    if (present) {
        // A healthy file that cannot be written now (read-only, a full disk, a lock that outlasted the
        // wait): what it holds still counts this session, and the file stays exactly as it is.
        auto copy = std::make_unique<MemorySettings>();
        bool partial = false;
        std::string readError;
        if (ReadOnlyCopy(file, log, *copy, partial, readError)) {
            log.Error("Settings: " + Quoted(file) + " cannot be written (" + failure.reason + "); read " +
                      std::to_string(copy->All().size()) + " keys from it" +
                      (partial ? " (the last writes, still in its journal, could not be read)" : "") +
                      "; the file is kept as it is and this session's changes will not be stored");
            return unwritable(std::move(copy));
        }
        log.Error("Settings: cannot use " + Quoted(file) + " (" + failure.reason +
                  "; reading it failed too: " + readError +
                  "); the file is kept as it is; settings will not be kept this session");
        return unwritable(std::make_unique<MemorySettings>());
    }
    log.Error("Settings: cannot use " + Quoted(file) + " (" + failure.reason +
              "); settings will not be kept this session");
    return unwritable(std::make_unique<MemorySettings>());
}

}  // namespace nb
