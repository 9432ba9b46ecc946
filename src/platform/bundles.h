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
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/web.h"

namespace nb {

class ContentBundle {
public:
    // Reads a whole bundle; nullptr with `error` set when the archive is damaged, truncated, has no
    // manifest, or lacks a file its manifest lists.
    static std::shared_ptr<ContentBundle> Open(const std::filesystem::path& file, std::string& error);

    const std::string& kind() const { return kind_; }
    int content() const { return content_; }
    // Path relative to the content folder ("scenes/Cemetery.json") → bytes.
    const std::map<std::string, std::string>& files() const { return files_; }
    // The scene names it carries ("Cemetery").
    std::vector<std::string> SceneNames() const;

    // Makes its scenes loadable by name and its resources and other files findable through Resources.
    void Mount(Engine& engine) const;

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
};

// engine.Service<BundleCache>(): bundles kept on disk under (address, version). A download goes to a
// temporary file in the cache folder and is moved into place only once its length and its archive have
// been checked, so a failed or partial transfer never leaves a bundle behind.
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
    // The bundle of `url` at `version`: from the cache, else downloaded within `limits`.
    std::shared_ptr<BundleRequest> Request(const std::string& url, int version, WebLimits limits = {});
    // Where the bundle of this address and version is kept.
    std::filesystem::path PathFor(const std::string& url, int version) const;

    // Finishes the transfers that ended: check, move into place, drop older versions of that address.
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
