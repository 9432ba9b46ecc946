// Stored settings: the persistent key-value store of ints and strings. An absent key reads as 0 or "".
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nb {

class Log;

enum class SettingKind { Int, String };

// One stored key with its value; the unused value of the other kind is 0 or "".
struct SettingEntry {
    std::string key;
    SettingKind kind = SettingKind::Int;
    int intValue = 0;
    std::string stringValue;

    friend bool operator==(const SettingEntry&, const SettingEntry&) = default;
};

// What opening the store found that the player must be told of: a damaged file (set aside, with what could
// still be read carried over into a fresh store), or a store whose changes cannot be kept (a read-only or
// full disk, or no file at all).
enum class StoreProblem { None, Damaged, Unwritable };

// The store. A key holds one kind at a time: setting an int over a string replaces it, and reading a key
// as the kind it does not hold gives the default.
class Settings {
public:
    virtual ~Settings() = default;

    // The int stored under `key`, or `def` when absent or holding a string.
    virtual int GetInt(std::string_view key, int def = 0) const = 0;
    // Stores an int under `key`, replacing whatever it held.
    virtual void SetInt(std::string_view key, int value) = 0;
    // The string stored under `key`, or `def` when absent or holding an int.
    virtual std::string GetString(std::string_view key, std::string_view def = "") const = 0;
    // Stores a string under `key`, replacing whatever it held.
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    // True when `key` holds a value of either kind.
    virtual bool HasKey(std::string_view key) const = 0;
    // Removes `key`; nothing happens when it is absent.
    virtual void DeleteKey(std::string_view key) = 0;
    // Removes every key.
    virtual void DeleteAll() = 0;
    // Every key in key order (byte-wise) with its kind and value.
    virtual std::vector<SettingEntry> All() const = 0;
    // Opens a batch: the writes up to the matching CommitBatch are stored together or not at all. Batches
    // nest, and only the outermost one commits, so operations that are batches themselves can be joined.
    virtual void BeginBatch() {}
    // Closes a batch. False when its writes could not be stored: then none of them is, an error naming
    // every key says so, and the values hold in memory for this session only.
    virtual bool CommitBatch() { return true; }

    StoreProblem problem() const { return problem_; }
    void SetProblem(StoreProblem problem) { problem_ = problem; }

private:
    StoreProblem problem_ = StoreProblem::None;
};

// A batch for the length of a scope; Commit ends it early and tells whether it was stored.
class SettingsBatch {
public:
    explicit SettingsBatch(Settings& settings) : settings_(&settings) { settings_->BeginBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    ~SettingsBatch() { Commit(); }
    bool Commit() {
        if (settings_ == nullptr) return stored_;
        stored_ = settings_->CommitBatch();
        settings_ = nullptr;
        return stored_;
    }

private:
    Settings* settings_;
    bool stored_ = true;
};

// Settings kept in memory only: for tests, and the fallback when no file can be written.
class MemorySettings : public Settings {
public:
    int GetInt(std::string_view key, int def = 0) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view def = "") const override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<SettingEntry> All() const override;

private:
    std::map<std::string, SettingEntry, std::less<>> values_;
};

// Opens the SQLite store in `file`, creating it and its folder when missing. Every Set outside a batch is
// committed at once, and a batch in one transaction, so a process killed right after loses nothing and
// a process killed inside a batch keeps none of it. Only a damaged file (not a database, a failed
// integrity check, a table that is not ours) is renamed to "<file>.damaged-<UTC time>" (never deleted),
// and a fresh store starts with every row that could still be read from it, with an error naming both
// paths and what was kept and lost. A healthy file that cannot be written (read-
// only, a full disk, a lock held past the wait) is read and kept untouched: the session's values live in
// memory, with one error saying so. When nothing can be read or created, the settings live in memory only.
std::unique_ptr<Settings> OpenSettingsStore(const std::filesystem::path& file, Log& log);

}  // namespace nb
