// The persistent data directory and whole-file reads and writes; writes replace a file atomically, so a
// crash leaves either the old file or the new one, never a torn one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nb {

class Files {
public:
    // Serves the given folder; the executable passes the one chosen by its flag or DefaultDataDirectory().
    explicit Files(std::filesystem::path dataDirectory);

    // The data folder, created (with its parents) when missing.
    const std::filesystem::path& DataDirectory() const;

    // $NIGHTBEAM_DATA_DIR when set and non-empty, else $XDG_DATA_HOME/nightbeam (when absolute), else
    // $HOME/.local/share/nightbeam (the password database's home when $HOME is unset).
    static std::filesystem::path DefaultDataDirectory();
    // $XDG_CACHE_HOME/nightbeam (when absolute), else $HOME/.cache/nightbeam: what can be made again (the
    // sounds rendered from their recipes).
    static std::filesystem::path DefaultCacheDirectory();

    // The whole file as bytes, or nullopt with the reason in `error` (naming the file).
    static std::optional<std::string> ReadAll(const std::filesystem::path& file,
                                              std::string* error = nullptr);

    // Replaces `target` with `bytes`: WriteTemp, then CommitTemp, after clearing leftovers of earlier
    // interrupted writes. False with the reason in `error`; the old file is then untouched.
    static bool WriteAtomic(const std::filesystem::path& target, std::string_view bytes,
                            std::string* error = nullptr);

    // First half of WriteAtomic: writes and syncs a uniquely named temporary beside `target`
    // ("<target>.tmp-<pid>-<n>") and returns its path; nothing is left behind on failure.
    static std::optional<std::filesystem::path> WriteTemp(const std::filesystem::path& target,
                                                          std::string_view bytes,
                                                          std::string* error = nullptr);

    // Second half: renames `temp` over `target` and syncs the folder so the rename itself survives a power
    // loss. On failure the temporary is removed and `target` is untouched.
    static bool CommitTemp(const std::filesystem::path& temp, const std::filesystem::path& target,
                           std::string* error = nullptr);

    // Deletes temporaries of `target` left by writes that never committed: those untouched for ten
    // minutes, so that a write of another process in flight keeps its temporary.
    static void RemoveStaleTemps(const std::filesystem::path& target);

    // The file `path` names once symbolic links are followed (relative targets from the link's folder), so
    // a write replaces the file a link points to rather than the link; a path that is no link comes back as
    // it is. nullopt, with the reason in `error`, for a loop of links.
    static std::optional<std::filesystem::path> ResolveLinks(const std::filesystem::path& path,
                                                             std::string* error = nullptr);

    // A folder whose files need not outlive a crash (a run's scratch folder, removed when the run ends):
    // writes under it skip the syncs to disk, which on a busy disk cost most of a short run's time. The
    // rename still makes each write whole. Forget undoes it.
    static void MarkScratch(const std::filesystem::path& folder);
    static void ForgetScratch(const std::filesystem::path& folder);
    // Whether `path` lies in a folder marked as scratch.
    static bool IsScratch(const std::filesystem::path& path);

private:
    std::filesystem::path dataDirectory_;
};

}  // namespace nb
