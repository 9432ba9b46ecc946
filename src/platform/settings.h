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

// Opens the SQLite store in `file`, creating it and its folder when missing. Every Set is committed at
// once, so a process killed right after it loses nothing. Only a damaged file (not a database, a failed
// integrity check, a table that is not ours) is renamed to "<file>.damaged-<UTC time>" (never deleted),
// with an error naming both paths, and a fresh store starts. A healthy file that cannot be written (read-
// only, a full disk, a lock held past the wait) is read and kept untouched: the session's values live in
// memory, with one error saying so. When nothing can be read or created, the settings live in memory only.
std::unique_ptr<Settings> OpenSettingsStore(const std::filesystem::path& file, Log& log);

}  // namespace nb
