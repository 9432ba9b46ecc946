// Whole-file reads and atomic replacement through POSIX calls, whose errors can be reported exactly.
#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace nb {

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const fs::path& file, const std::string& what) {
    if (error != nullptr) *error = "\"" + file.string() + "\": " + what;
}

std::string ErrnoText(int code) {
    return std::strerror(code);
}

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::string TempPrefix(const fs::path& target) {
    return target.filename().string() + ".tmp-";
}

// "<pid>-<n>": only names of that shape are our temporaries, so a user's "File.aitd.tmp-notes" survives.
bool IsTempSuffix(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
    return true;
}

bool WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::atomic<unsigned> tempCounter{0};

// Folders marked as scratch, each with a trailing separator; few at a time (one per engine without a
// data folder), so a linear look suffices.
std::mutex scratchMutex;
std::vector<std::string> scratchFolders;

std::string FolderKey(const fs::path& folder) {
    std::string key = folder.lexically_normal().string();
    if (key.empty() || key.back() != '/') key += '/';
    return key;
}

bool InScratch(const fs::path& target) {
    return Files::IsScratch(target);
}

// A write takes milliseconds; a temporary this old belongs to a write that will never commit.
constexpr auto kAbandonedTempAge = std::chrono::minutes(10);

}  // namespace

Files::Files(fs::path dataDirectory) : dataDirectory_(std::move(dataDirectory)) {}

void Files::MarkScratch(const fs::path& folder) {
    std::lock_guard lock(scratchMutex);
    scratchFolders.push_back(FolderKey(folder));
}

bool Files::IsScratch(const fs::path& path) {
    std::lock_guard lock(scratchMutex);
    if (scratchFolders.empty()) return false;
    const std::string p = path.lexically_normal().string();
    for (const std::string& f : scratchFolders)
        if (p.compare(0, f.size(), f) == 0) return true;
    return false;
}

void Files::ForgetScratch(const fs::path& folder) {
    std::lock_guard lock(scratchMutex);
    if (auto it = std::find(scratchFolders.begin(), scratchFolders.end(), FolderKey(folder));
        it != scratchFolders.end())
        scratchFolders.erase(it);
}

const fs::path& Files::DataDirectory() const {
    // A failure shows up later, as the error of the read or write that needed the folder.
    std::error_code ec;
    fs::create_directories(dataDirectory_, ec);
    return dataDirectory_;
}

namespace {
fs::path HomeDirectory() {
    if (const char* h = NonEmptyEnv("HOME")) return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return ".";
}
}  // namespace

fs::path Files::DefaultDataDirectory() {
    if (const char* dir = NonEmptyEnv("NIGHTBEAM_DATA_DIR")) return fs::path(dir);
    // Relative values are invalid by the XDG rules and are ignored.
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "nightbeam";
    return HomeDirectory() / ".local" / "share" / "nightbeam";
}

fs::path Files::DefaultCacheDirectory() {
    if (const char* xdg = NonEmptyEnv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "nightbeam";
    return HomeDirectory() / ".cache" / "nightbeam";
}

std::optional<std::string> Files::ReadAll(const fs::path& file, std::string* error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, file, ErrnoText(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, file, S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, file, ErrnoText(errno));
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::optional<fs::path> Files::WriteTemp(const fs::path& target, std::string_view bytes, std::string* error) {
    // pid and counter make the name unique among this machine's processes; a game in another pid namespace
    // (a container sharing the folder) may still pick the same one, and then the next number is taken.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(tempCounter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetError(error, temp, "cannot create: " + ErrnoText(errno));
        return std::nullopt;
    }
    // The data must be on disk before the rename publishes it, or a crash could publish an empty file.
    int code = 0;
    if (!WriteFully(fd, bytes) || (!InScratch(target) && ::fsync(fd) != 0)) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
        SetError(error, temp, "cannot write: " + ErrnoText(code));
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

bool Files::CommitTemp(const fs::path& temp, const fs::path& target, std::string* error) {
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        SetError(error, target, "cannot replace with \"" + temp.string() + "\": " + ErrnoText(errno));
        ::unlink(temp.c_str());
        return false;
    }
    if (InScratch(target)) return true;
    const fs::path folder = FolderOf(target);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        SetError(error, folder, "written, but cannot open the folder to sync it: " + ErrnoText(errno));
        return false;
    }
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    const int code = errno;
    ::close(dir);
    if (!synced) SetError(error, folder, "written, but cannot sync the folder: " + ErrnoText(code));
    return synced;
}

void Files::RemoveStaleTemps(const fs::path& target) {
    const std::string prefix = TempPrefix(target);
    // Another game on the same folder may be between its WriteTemp and CommitTemp right now; only a
    // temporary that nobody has touched for this long was left by a write that died.
    const auto abandoned = fs::file_time_type::clock::now() - kAbandonedTempAge;
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            !IsTempSuffix(std::string_view(name).substr(prefix.size())) || !it->is_regular_file(ec))
            continue;
        std::error_code timeError;
        const auto written = fs::last_write_time(it->path(), timeError);
        if (!timeError && written < abandoned) fs::remove(it->path(), ec);
    }
}

std::optional<fs::path> Files::ResolveLinks(const fs::path& path, std::string* error) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit for a path
    fs::path at = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) {
            SetError(error, at, "cannot read the link: " + ec.message());
            return std::nullopt;
        }
        at = target.is_absolute() ? target : FolderOf(at) / target;
    }
    SetError(error, path, "too many links (a loop?)");
    return std::nullopt;
}

bool Files::WriteAtomic(const fs::path& target, std::string_view bytes, std::string* error) {
    RemoveStaleTemps(target);
    const auto temp = WriteTemp(target, bytes, error);
    return temp.has_value() && CommitTemp(*temp, target, error);
}

}  // namespace nb
