// The content downloader: the storage-permission flow that starts the game, and the download (or cache
// hit) of content number 0's scene and asset bundles with a progress bar in megabytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class ContentBundle;
class SceneLoader;
class Image;
class Text;

class AssetsManager : public Component {
public:
    // --- editor-set: addresses (relative ones are resolved against the content server's base address)
    std::vector<std::string> AndroidBandlesURL;  // the asset bundle of each content number
    std::vector<std::string> AndroidScenesURL;   // the scene bundle of each content number
    std::vector<float> BandleSize;               // megabytes of each asset bundle
    std::vector<float> SceneSize;                // megabytes of each scene bundle
    // SHA-256 (hex) of each asset and scene bundle; a missing or empty one is not checked.
    std::vector<std::string> BandleSha256, SceneSha256;
    int version = 1;                             // content version: the cache key and "Asset1Loaded"
    float StallSeconds = 20;                     // a transfer that sends nothing this long fails
    float ConnectSeconds = 15;                   // connecting may take this long
    // When false the permission flow ends without starting the game (a headless level run starts the
    // level it was asked for itself).
    bool StartGame = true;

    // --- loaded bundles
    std::vector<std::shared_ptr<const ContentBundle>> AssetBundles, SceneBundles;
    RoutineHandle _download, _sceneDownload, _assetDownload;

    // --- editor-set: the loader and the boot scene's panels
    Ref<SceneLoader> sceneLoader;
    Ref<GameObject> LoadingUI, Downloading;
    Ref<Image> DownloadingLine;
    Ref<Text> DownloadingValue;
    Ref<GameObject> StoragePermission, NotEnoughDiskSpace, CanNotReadData, CanNotRequestPermission;

    // --- progress: shares of the bar (scene bundle, asset bundle) and megabytes done of each
    float fill1 = 0, fill2 = 0, sise1 = 0, sise2 = 0;
    bool SecondPermission = false;

    // Starts DownloadAndCashe(id); a download that is running already is left to finish.
    void DownloadAsset(int id);
    // The confirm control of the permission panels.
    void OpenPermissionStorageSecond();
    // The quit controls of the error panels.
    void QuitGame();
    // The retry control of the error panels: hides them and downloads content 0 again.
    void RetryDownload();
    // True while a download routine runs.
    bool IsDownloading() const;
    // The address of content `num` in `list`, resolved against the server base address; empty when the
    // list has no entry for it.
    std::string Address(const std::vector<std::string>& list, int num) const;
    // The megabytes text: " {0:F2}/{1:F2}MB".
    std::string MegabytesText() const;

    Routine RequestPermissions();
    Routine DownloadAndCashe(int num);
    Routine DownloadAndCasheScene(int num);
    Routine DownloadAndCasheAsset(int num);
    // HEAD of `url`; `response` gets its Content-Length, or -1 when the request fails or has none.
    Routine GetConntentLength(std::string url, std::function<void(int)> response);

    static void Fields(FieldTable<AssetsManager>& f);
    static void Methods(MethodTable<AssetsManager>& m);

protected:
    void Start() override;
    void Update() override;

private:
    Routine DownloadBundle(int num, bool scene);
    void Fail(const std::string& url, const std::string& reason);
    bool DownloadDue(int num) const;
    static void Show(const Ref<GameObject>& o, bool show);

    bool _failed = false;  // a sub-routine stopped early: its parent stops too
    // The last megabytes text and the two sums it shows: shown every frame, it changes only while a
    // download runs.
    mutable std::string megabytesText_;
    mutable uint64_t megabytesShown_ = ~uint64_t(0);
    mutable std::string megabytesUnit_;
};

}  // namespace nb
