// Content bundles: archives of content files (scenes, resources, models, sprites) that the build packs
// and the game downloads, keeps in a versioned cache and mounts so that their scenes load by name and
// their resources are found like the built-in ones.
//
// A bundle is a zip archive (read and written with libarchive) holding "bundle.json",
//     { "kind": "scenes", "content": 0, "files": ["scenes/Cemetery.json"] }
// and every file it lists, by its path relative to the content folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/web.h"

namespace nb {

struct ContentPlan;
class Resources;

// What a bundle must be before it is taken: its kind and content number, the files it holds and how
// much each may unpack to, and the digest of its archive. The defaults only bound the sizes.
struct BundleCheck {
    std::string kind;  // empty: any kind
    int content = -1;  // -1: any content number
    // When set, the bundle holds exactly these files besides its manifest (path → planned bytes), and
    // each may unpack to at most twice its planned size plus kEntrySlack, all of them together to at
    // most twice the planned sum plus kTotalSlack.
    std::optional<std::map<std::string, int64_t>> files;
    // Without a file list: bounds for any entry and for the whole bundle.
    int64_t maxEntryBytes = int64_t{64} << 20;
    int64_t maxTotalBytes = int64_t{256} << 20;
    // The SHA-256 of the archive in hex, any case; empty: not checked.
    std::string sha256;
    // Set when the check cannot be met at all (no plan for that content): every bundle is refused with it.
    std::string refusal;

    static constexpr int64_t kEntrySlack = int64_t{64} << 10;
    static constexpr int64_t kTotalSlack = int64_t{1} << 20;

    // The check of content `content`'s bundle of `kind` ("scenes" or "assets") as the plan says.
    static BundleCheck ForContent(const ContentPlan& plan, const std::string& kind);
    // The same from the content folder's plans; a content they do not have refuses every bundle.
    static BundleCheck ForContent(Resources& resources, int content, const std::string& kind);
};

// The SHA-256 of `bytes`, in lower-case hex.
std::string Sha256Hex(std::string_view bytes);

class ContentBundle {
public:
    // Reads a whole bundle; nullptr with `error` set when the archive is damaged or truncated, has no
    // manifest or two, lacks a file its manifest lists or holds one it does not, carries a scene or
    // resource that cannot load, or fails `check`. Sizes are checked before anything is unpacked.
    static std::shared_ptr<ContentBundle> Open(const std::filesystem::path& file, std::string& error,
                                               const BundleCheck& check = {});
    // The same from the archive's bytes in memory.
    static std::shared_ptr<ContentBundle> OpenMemory(std::string_view archive, std::string& error,
                                                     const BundleCheck& check = {});

    const std::string& kind() const { return kind_; }
    int content() const { return content_; }
    // Path relative to the content folder ("scenes/Cemetery.json") → bytes.
    const std::map<std::string, std::string>& files() const { return files_; }
    // The scene names it carries ("Cemetery").
    std::vector<std::string> SceneNames() const;

    // Makes its scenes loadable by name and its resources and other files findable through Resources.
    void Mount(Engine& engine) const;

    // For the reader: what it found.
    void SetContent(std::string kind, int content, std::map<std::string, std::string> files) {
        kind_ = std::move(kind);
        content_ = content;
        files_ = std::move(files);
    }

private:
    std::string kind_;
    int content_ = 0;
    std::map<std::string, std::string> files_;
};

// Writes a bundle of `kind` for content number `content` with the given files (relative path → bytes);
// the archive is the same byte for byte for the same input. False with `error` set.
bool WriteBundle(const std::filesystem::path& file, const std::string& kind, int content,
                 const std::map<std::string, std::string>& files, std::string& error);

// A bundle fetched through the cache: done at once on a cache hit, else once downloaded and checked.
class BundleRequest {
public:
    const std::string& url() const { return url_; }
    int version() const { return version_; }
    bool isDone() const { return done_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // 0…1 of the transfer; 1 once done.
    float progress() const;
    // True when the bundle came from the cache without a transfer.
    bool fromCache() const { return fromCache_; }
    // The bundle, once done without failure.
    const std::shared_ptr<ContentBundle>& bundle() const { return bundle_; }

private:
    friend class BundleCache;
    std::string url_;
    int version_ = 0;
    bool done_ = false, fromCache_ = false;
    std::string error_;
    std::shared_ptr<ContentBundle> bundle_;
    std::shared_ptr<WebRequest> web_;
    std::filesystem::path temp_, target_;
    BundleCheck check_;
};

// engine.Service<BundleCache>(): bundles kept on disk under (address, version). A download goes to a
// temporary file in the cache folder and is moved into place only once its length, its archive and the
// request's BundleCheck have been checked, so a failed, partial or wrong transfer never leaves a bundle
// behind; a cached one is checked again whenever it is taken.
class BundleCache : public EngineService {
public:
    explicit BundleCache(Engine& engine);

    // The cache folder: EngineConfig::cacheDir; without it the data folder's "cache" when the engine has
    // a scratch data folder, else $XDG_CACHE_HOME/nightbeam (or ~/.cache/nightbeam).
    const std::filesystem::path& directory() const { return dir_; }
    void SetDirectory(std::filesystem::path dir);
    // The folder exists or could be made.
    bool IsReady();
    // A checked bundle of this address and version is on disk.
    bool IsCached(const std::string& url, int version) const;
    // The bundle of `url` at `version`: from the cache, else downloaded within `limits`; either way it
    // must pass `check`, and a cached copy that fails it is dropped and downloaded again.
    std::shared_ptr<BundleRequest> Request(const std::string& url, int version, WebLimits limits = {},
                                           BundleCheck check = {});
    // Removes every cached bundle but these (address, version) pairs: older versions and bundles of
    // addresses no longer in use.
    void KeepOnly(const std::vector<std::pair<std::string, int>>& keep);
    // Where the bundle of this address and version is kept.
    std::filesystem::path PathFor(const std::string& url, int version) const;

    // Finishes the transfers that ended: check, move into place, drop older versions of that address.
    // A bundle that fails its check is never moved into place.
    void FrameStart() override;

private:
    void Complete(BundleRequest& request);
    void RemoveOtherVersions(const std::string& url, int keep);

    Engine& engine_;
    std::filesystem::path dir_;
    std::vector<std::shared_ptr<BundleRequest>> pending_;
    bool cleaned_ = false;
};

}  // namespace nb
