// Stored settings in memory and in an SQLite file: writes go straight to the database (autocommit, WAL),
// reads come from an in-memory mirror, and a damaged file is set aside instead of being overwritten.
#include "platform/settings.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/log.h"

namespace nb {

namespace fs = std::filesystem;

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

constexpr const char* kCreateTable =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL CHECK (kind IN (0, 1)), "
    "int_value INTEGER NOT NULL DEFAULT 0, text_value TEXT NOT NULL DEFAULT '')";
constexpr const char* kColumns[] = {"key", "kind", "int_value", "text_value"};

struct OpenFailure {
    std::string reason;
    // The file itself is at fault (not a database, corrupt, wrong schema), as opposed to a lock held by
    // another process, which says nothing about the file.
    bool damaged = true;
};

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
        sqlite3_busy_timeout(connection_.db, kBusyTimeoutMs);
        if (!CheckIntegrity(failure)) return false;
        // Known only once the file has been read: SQLite falls back to read-only on a write-protected file.
        if (sqlite3_db_readonly(connection_.db, "main") == 1)
            return Fail(failure, SQLITE_READONLY, "opened read-only");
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
        return Load(failure);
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

private:
    bool Fail(OpenFailure& failure, int rc, const std::string& what) {
        const int primary = rc & 0xFF;
        failure.damaged = primary != SQLITE_BUSY && primary != SQLITE_LOCKED;
        failure.reason =
            what + ": " + (connection_.db != nullptr ? sqlite3_errmsg(connection_.db) : sqlite3_errstr(rc));
        return false;
    }

    bool Execute(const char* sql, OpenFailure& failure) {
        const int rc = sqlite3_exec(connection_.db, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK || Fail(failure, rc, sql);
    }

    // Runs a statement that yields one text value.
    bool QueryText(const char* sql, std::string& out, OpenFailure& failure) {
        Statement s;
        int rc = s.Prepare(connection_.db, sql);
        if (rc == SQLITE_OK) rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return Fail(failure, rc, sql);
        out = TextColumn(s.get(), 0);
        return true;
    }

    bool CheckIntegrity(OpenFailure& failure) {
        std::string verdict;
        if (!QueryText("PRAGMA quick_check", verdict, failure)) return false;
        if (verdict == "ok") return true;
        failure.damaged = true;
        failure.reason = "integrity check failed: " + verdict;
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
        Statement rows;
        int rc = rows.Prepare(connection_.db, "SELECT key, kind, int_value, text_value FROM settings");
        if (rc != SQLITE_OK) return Fail(failure, rc, "cannot read the settings");
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = rows.get();
            const std::string key = TextColumn(s, 0);
            const int kind = sqlite3_column_int(s, 1);
            const sqlite3_int64 number = sqlite3_column_int64(s, 2);
            if (kind == kKindInt && number >= INT_MIN && number <= INT_MAX) {
                mirror_.SetInt(key, static_cast<int>(number));
            } else if (kind == kKindString) {
                mirror_.SetString(key, TextColumn(s, 3));
            } else {
                // A hand-edited row: keep the rest of the settings rather than setting the file aside.
                log_.Warning("Settings: " + Quoted(file_) + ": skipped key \"" + key + "\" (kind " +
                             std::to_string(kind) + ", int " + std::to_string(number) + ")");
            }
        }
        return rc == SQLITE_DONE || Fail(failure, rc, "cannot read the settings");
    }

    static void BindText(sqlite3_stmt* s, int index, std::string_view text) {
        // A null pointer would bind SQL NULL, which the table refuses; an empty view may carry one.
        sqlite3_bind_text(s, index, text.data() != nullptr ? text.data() : "", static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

    // Steps a write statement in its own implicit transaction; a failure keeps the mirror's value, so the
    // game goes on with it for this session.
    void Run(sqlite3_stmt* s, const char* what, std::string_view key) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE)
            log_.Error("Settings: could not " + std::string(what) + " \"" + std::string(key) + "\" in " +
                       Quoted(file_) + ": " + sqlite3_errmsg(connection_.db) +
                       "; the value holds for this session only");
    }

    fs::path file_;
    Log& log_;
    Connection connection_;
    Statement put_, erase_, eraseAll_;
    MemorySettings mirror_;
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

std::unique_ptr<Settings> OpenSettingsStore(const fs::path& file, Log& log) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    auto store = std::make_unique<SqliteSettings>(file, log);
    OpenFailure failure;
    if (store->Open(failure)) return store;
    store.reset();

    const bool present = fs::exists(file, ec);
    if (failure.damaged && present) {
        fs::path aside;
        std::string error;
        if (!SetAside(file, aside, error)) {
            log.Error("Settings: " + Quoted(file) + " is damaged (" + failure.reason +
                      ") and cannot be moved to " + Quoted(aside) + " (" + error +
                      "); settings will not be kept this session");
            return std::make_unique<MemorySettings>();
        }
        log.Error("Settings: " + Quoted(file) + " is damaged (" + failure.reason + "); moved it to " +
                  Quoted(aside) + " and started a fresh store");
        store = std::make_unique<SqliteSettings>(file, log);
        if (store->Open(failure)) return store;
        store.reset();
    }
    log.Error("Settings: cannot use " + Quoted(file) + " (" + failure.reason +
              "); settings will not be kept this session");
    return std::make_unique<MemorySettings>();
}

}  // namespace nb
