// Checks of what a killed game left on disk, shared by the crash tests: the settings database by SQLite's
// own integrity check, and the snapshot as one whole record.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "progress/snapshot.h"

namespace nb::test {

// "ok" from PRAGMA integrity_check, or what SQLite said instead.
inline std::string IntegrityOf(const std::filesystem::path& db) {
    sqlite3* c = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        verdict = std::string("cannot open: ") + (c ? sqlite3_errmsg(c) : "out of memory");
    } else {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                verdict += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            verdict = sqlite3_errmsg(c);
        sqlite3_finalize(s);
    }
    sqlite3_close(c);
    return verdict;
}

// The snapshot at `file` decoded and read into a record with no field errors; nothing when it is torn or
// unreadable (the first reason in `why` when given).
inline std::optional<SaveSceneData> DecodeSnapshot(const std::filesystem::path& file,
                                                   std::string* why = nullptr) {
    std::string json;
    SaveSceneData record;
    std::vector<std::string> errors;
    const auto bytes = Files::ReadAll(file);
    if (bytes && SaveSceneManager::Decode(*bytes, json) &&
        ReadRecord(json, record, file.filename().string(), &errors) && errors.empty())
        return record;
    if (why) *why = errors.empty() ? "the snapshot does not decode" : errors.front();
    return std::nullopt;
}

}  // namespace nb::test
