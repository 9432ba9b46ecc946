// The bundle cache: versioned bundles on disk, downloads into checked temporary files, atomic moves.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/bundles.h"
#include "platform/files.h"
#include "platform/log.h"

namespace nb {

namespace fs = std::filesystem;

namespace {

// Numbers the temporaries of this process. Together with the process id in the name, it keeps two
// downloads of the same bundle from writing into one file.
std::atomic<unsigned> g_partCounter{0};

// A variable that is set but empty counts as unset, so callers fall through to their next choice.
const char* NonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Tries XDG_CACHE_HOME, then HOME, then the system's temporary folder. A relative XDG_CACHE_HOME
// is passed over, since it would make the cache depend on the working directory.
fs::path UserCacheDirectory() {
    if (const char* xdg = NonEmptyEnv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "nightbeam";
    if (const char* home = NonEmptyEnv("HOME")) return fs::path(home) / ".cache" / "nightbeam";
    return fs::temp_directory_path() / "nightbeam-cache";
}

// FNV-1a: a stable short name for an address.
std::string KeyOf(const std::string& url) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : url) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the last digit backwards, four bits at a time, so the name always has 16 digits
    // and small values keep their leading zeros.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 15];
    return out;
}

// "<key>-v<version>.bundle.part-<pid>-<n>" → pid; 0 when the name is not a temporary of ours.
long PartOwner(const std::string& name) {
    auto at = name.find(".part-");
    if (at == std::string::npos) return 0;
    // Skips the six characters of ".part-"; strtol then stops at the next dash, so "….part-4312-7"
    // gives 4312. A name without digits there gives 0 as well.
    return std::strtol(name.c_str() + at + 6, nullptr, 10);
}

}  // namespace

// An explicit cache folder wins. Without one, the user's cache folder is used only when a data
// folder was configured.
BundleCache::BundleCache(Engine& engine) : engine_(engine) {
    const EngineConfig& c = engine.config();
    if (!c.cacheDir.empty())
        dir_ = c.cacheDir;
    else if (c.dataDir.empty())
        dir_ = engine.files().DataDirectory() / "cache";  // goes away with the engine's scratch folder
    else
        dir_ = UserCacheDirectory();
}

void BundleCache::SetDirectory(fs::path dir) {
    dir_ = std::move(dir);
    // The new folder has not been swept yet, so the next IsReady does it.
    cleaned_ = false;
}

// Makes the folder if needed and, once per folder, sweeps out abandoned temporaries. Whether the
// folder exists afterwards decides the result, not the error from creating it.
bool BundleCache::IsReady() {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (!fs::is_directory(dir_, ec)) return false;
    if (!cleaned_) {
        cleaned_ = true;
        // Temporaries of downloads that a killed process never finished; another running game's stay.
        for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
            const long owner = PartOwner(it->path().filename().string());
            // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves
            // that it is gone: EPERM, for instance, means it runs under another user, and its file
            // stays.
            if (owner > 0 && owner != ::getpid() && ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
                std::error_code rm;
                fs::remove(it->path(), rm);
            }
        }
    }
    return true;
}

// The version is part of the name, so a new version never overwrites the old one while it is being
// fetched.
fs::path BundleCache::PathFor(const std::string& url, int version) const {
    return dir_ / (KeyOf(url) + "-v" + std::to_string(version) + ".bundle");
}

bool BundleCache::IsCached(const std::string& url, int version) const {
    std::error_code ec;
    return fs::is_regular_file(PathFor(url, version), ec);
}

// The returned request is never null. It is already done when the folder is unusable, when the
// cached copy opens, or when the web request ends at once; otherwise FrameStart finishes it in a
// later frame.
std::shared_ptr<BundleRequest> BundleCache::Request(const std::string& url, int version, WebLimits limits,
                                                    BundleCheck check) {
    auto r = std::make_shared<BundleRequest>();
    r->url_ = url;
    r->version_ = version;
    r->target_ = PathFor(url, version);
    r->check_ = std::move(check);
    if (!IsReady()) {
        r->error_ = "the bundle cache folder " + dir_.string() + " cannot be made";
        r->done_ = true;
        return r;
    }
    if (IsCached(url, version)) {
        std::string error;
        // The cached file goes through the same check as a fresh download, so being on disk is not
        // enough to be accepted.
        if (auto bundle = ContentBundle::Open(r->target_, error, r->check_)) {
            r->bundle_ = std::move(bundle);
            r->fromCache_ = r->done_ = true;
            return r;
        }
        // A cached copy that no longer reads or no longer passes (a damaged disk, a hand edit, a copy an
        // older game took without the checks) is fetched again.
        engine_.log().Warning("BundleCache: the cached " + r->target_.string() + " is damaged (" + error +
                              "); downloading it again");
        std::error_code ec;
        fs::remove(r->target_, ec);
    }
    // The temporary lies beside its target, hence on the same file system, where a rename can
    // replace the target in one step.
    r->temp_ = r->target_;
    r->temp_ += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(g_partCounter++);
    r->web_ = engine_.Service<WebRequests>().Get(url, r->temp_, limits);
    if (r->web_->isDone())
        Complete(*r);
    else
        pending_.push_back(r);
    return r;
}

// A finished request reports 1 even if it failed, so a progress bar does not hang; one without a
// web request that is not done reports 0.
float BundleRequest::progress() const {
    if (done_) return 1.0f;
    return web_ ? web_->progress() : 0.0f;
}

void BundleCache::FrameStart() {
    if (pending_.empty()) return;
    // Unfinished requests are gathered in a second list, so nothing is erased from the list being
    // walked.
    std::vector<std::shared_ptr<BundleRequest>> still;
    for (auto& r : pending_) {
        if (r->web_->isDone())
            Complete(*r);
        else
            still.push_back(r);
    }
    pending_ = std::move(still);
}

// Turns a finished download into a bundle: open and check the temporary, move it into place, then
// drop the older versions. A failure before the move leaves the target name untouched.
void BundleCache::Complete(BundleRequest& r) {
    r.done_ = true;
    std::error_code ec;
    // Each failure that ends the request goes through here, so the error is recorded and the
    // temporary does not stay behind.
    auto discard = [&](std::string error) {
        r.error_ = std::move(error);
        fs::remove(r.temp_, ec);
    };
    if (r.web_->failed()) return discard(r.web_->error());
    std::string error;
    auto bundle = ContentBundle::Open(r.temp_, error, r.check_);
    if (!bundle) return discard(error);
    if (!Files::CommitTemp(r.temp_, r.target_, &error)) {
        std::error_code exists;
        // Moved into place, only the folder's sync failed: the bundle is there and was checked, and says
        // so; the next start reads (and checks) it again.
        if (fs::exists(r.temp_, exists) || !fs::is_regular_file(r.target_, exists)) return discard(error);
        engine_.log().Warning("BundleCache: " + error);
    }
    r.bundle_ = std::move(bundle);
    // Runs only once the new version is in place, so a failed download leaves the older versions
    // on disk.
    RemoveOtherVersions(r.url_, r.version_);
}

// Deletes each finished bundle that is not in the list; an empty list clears them all. Temporaries
// end in a number rather than ".bundle", so running downloads are not disturbed.
void BundleCache::KeepOnly(const std::vector<std::pair<std::string, int>>& keep) {
    std::vector<std::string> kept;
    for (const auto& [url, version] : keep) kept.push_back(PathFor(url, version).filename().string());
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".bundle") && std::find(kept.begin(), kept.end(), name) == kept.end()) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

void BundleCache::RemoveOtherVersions(const std::string& url, int keep) {
    // Keys have a fixed length and the prefix includes "-v", so it matches versions of this
    // address only.
    const std::string prefix = KeyOf(url) + "-v";
    const std::string kept = PathFor(url, keep).filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".bundle") && name != kept) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

}  // namespace nb
