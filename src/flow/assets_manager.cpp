// The content downloader: the permission flow at boot, and content 0 from the cache or the server.
#include "flow/assets_manager.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "flow/downloaded_content.h"
#include "flow/game_manager.h"
#include "flow/scene_loader.h"
#include "platform/app.h"
#include "platform/bundles.h"
#include "platform/format.h"
#include "platform/permissions.h"
#include "platform/settings.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "progress/stored_record.h"
#include "text/localization_manager.h"

namespace nb {

namespace {
// Asks for the Android storage permission and then starts the game through sceneLoader;
// separately, it obtains a scene bundle and an asset bundle through BundleCache and mounts them.
// The long steps are routines that yield frame by frame and talk through members: DownloadBundle
// writes the fill and megabyte figures that Update draws, Fail sets _failed for DownloadAndCashe
// to read, and OpenPermissionStorageSecond sets the flag that RequestPermissions polls. The scene
// bundle comes first, the asset bundle follows only if that succeeded, and the content version is
// recorded only after both.
constexpr const char* kPermission = "android.permission.WRITE_EXTERNAL_STORAGE";
// Sizes are declared in megabytes, while the web limits are in bytes.
constexpr double kMegabyte = 1024.0 * 1024.0;

// A content number with no declared size counts as 0 MB instead of reading past the end of the
// list.
float At(const std::vector<float>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 0.0f;
}
}  // namespace

void AssetsManager::Fields(FieldTable<AssetsManager>& f) {
    f.Add("AndroidBandlesURL", &AssetsManager::AndroidBandlesURL)
        .Add("AndroidScenesURL", &AssetsManager::AndroidScenesURL)
        .Add("BandleSize", &AssetsManager::BandleSize)
        .Add("SceneSize", &AssetsManager::SceneSize)
        .Add("BandleSha256", &AssetsManager::BandleSha256)
        .Add("SceneSha256", &AssetsManager::SceneSha256)
        .Add("version", &AssetsManager::version)
        .Add("StallSeconds", &AssetsManager::StallSeconds)
        .Add("ConnectSeconds", &AssetsManager::ConnectSeconds)
        .Add("sceneLoader", &AssetsManager::sceneLoader)
        .Add("LoadingUI", &AssetsManager::LoadingUI)
        .Add("Downloading", &AssetsManager::Downloading)
        .Add("DownloadingLine", &AssetsManager::DownloadingLine)
        .Add("DownloadingValue", &AssetsManager::DownloadingValue)
        .Add("StoragePermission", &AssetsManager::StoragePermission)
        .Add("NotEnoughDiskSpace", &AssetsManager::NotEnoughDiskSpace)
        .Add("CanNotReadData", &AssetsManager::CanNotReadData)
        .Add("CanNotRequestPermission", &AssetsManager::CanNotRequestPermission);
}

void AssetsManager::Methods(MethodTable<AssetsManager>& m) {
    m.Add("OpenPermissionStorageSecond", &AssetsManager::OpenPermissionStorageSecond)
        .Add("QuitGame", &AssetsManager::QuitGame)
        .Add("RetryDownload", &AssetsManager::RetryDownload);
}

void AssetsManager::Start() {
    StartRoutine(RequestPermissions());
}

// The two fills are added because each bundle covers only its own share of a single bar.
void AssetsManager::Update() {
    if (DownloadingLine) DownloadingLine->SetFillAmount(fill1 + fill2);
    if (DownloadingValue) DownloadingValue->text = MegabytesText();
}

// The text is cached between frames. The bit patterns of both floats are packed into one 64-bit
// key, the done figure in the upper half and the total in the lower, so one comparison notices a
// change in either. With 12.5 of 80 done and the fallback unit, the result is " 12.50/80.00MB".
std::string AssetsManager::MegabytesText() const {
    const float done = sise1 + sise2, total = At(BandleSize, 0) + At(SceneSize, 0);
    const uint64_t shown =
        uint64_t(std::bit_cast<uint32_t>(done)) << 32 | uint64_t(std::bit_cast<uint32_t>(total));
    // The unit is the worksheet's ("МБ" in Russian); the text is made again when either figure or it changes.
    const LocalizationManager* words = LocalizationManager::Instance();
    std::string unit = words && words->Initialized() ? words->GetString("ID_UNIT_MEGABYTES")->stringValue()
                                                     : std::string("MB");
    // The empty test forces the first build even if the stored key happens to equal the current
    // one.
    if (shown != megabytesShown_ || megabytesText_.empty() || unit != megabytesUnit_) {
        megabytesText_ = Format(" {0:F2}/{1:F2}", done, total) + unit;
        megabytesShown_ = shown;
        megabytesUnit_ = std::move(unit);
    }
    return megabytesText_;
}

void AssetsManager::Show(const Ref<GameObject>& o, bool show) {
    if (o) o->SetActive(show);
}

// ---------------------------------------------------------------------------------------------------------
// Permission

Routine AssetsManager::RequestPermissions() {
    Permissions& permissions = engine().Service<Permissions>();
    auto first = permissions.Request(kPermission);
    while (!first->isDone()) co_await Wait::Frame();
    const PermissionStatus status = first->result();
    // In each branch that goes on to the game, InitializeGame runs only if sceneLoader is set and
    // StartGame is true.
    if (status == PermissionStatus::Granted) {
        engine().log().Info("We have permission to access external storage!");
        if (sceneLoader && StartGame) sceneLoader->InitializeGame();
        co_return;
    }
    engine().log().Info(std::string("Permission state: ") + PermissionStatusName(status));
    // The player gets one more chance: the panel stays until OpenPermissionStorageSecond sets
    // SecondPermission, then the system is asked again. A second refusal quits the app.
    if (status == PermissionStatus::ShouldAsk) {
        Show(StoragePermission, true);
        while (!SecondPermission) co_await Wait::Frame();
        // The answer to the second request is awaited, however long the player takes over the dialog.
        auto second = permissions.Request(kPermission);
        while (!second->isDone()) co_await Wait::Frame();
        if (second->result() == PermissionStatus::Granted) {
            engine().log().Info("We have permission to access external storage!");
            if (sceneLoader && StartGame) sceneLoader->InitializeGame();
        } else {
            engine().app().Quit();
        }
        co_return;
    }
    // Any other status makes no second request. The same flag ends the wait, and the game then
    // starts without the permission.
    Show(CanNotRequestPermission, true);
    while (!SecondPermission) co_await Wait::Frame();
    co_await Wait::Seconds(0.5);
    // Left up, the panel would cover the game that now starts without the permission.
    Show(CanNotRequestPermission, false);
    if (sceneLoader && StartGame) sceneLoader->InitializeGame();
}

// Only raises the flag and hides the panel; the waiting routine sees the flag when it next resumes
// and makes the request itself.
void AssetsManager::OpenPermissionStorageSecond() {
    SecondPermission = true;
    Show(StoragePermission, false);
}

void AssetsManager::QuitGame() {
    engine().app().Quit();
}

// ---------------------------------------------------------------------------------------------------------
// Download

std::string AssetsManager::Address(const std::vector<std::string>& list, int num) const {
    // An empty result means there is no such content, which DownloadBundle turns into a failure.
    if (num < 0 || num >= static_cast<int>(list.size())) return {};
    const std::string& a = list[static_cast<std::size_t>(num)];
    // A full address is used as it stands. Otherwise the base is the first non-empty one of the
    // configured address, the saved setting and the default; a base "x" and an entry "y" give
    // "x/y". The result is also the cache key, so changing the base makes DownloadDue look for
    // bundles under new keys.
    if (a.find("://") != std::string::npos) return a;
    const EngineConfig& c = engine().config();
    std::string base = c.contentUrl;
    if (base.empty()) base = engine().settings().GetString("ContentUrl");
    if (base.empty()) base = c.defaultContentUrl;
    if (base.empty()) return a;
    if (base.back() != '/') base += '/';
    return base + a;
}

void AssetsManager::DownloadAsset(int id) {
    if (IsDownloading()) return;
    _download = StartRoutine(DownloadAndCashe(id));
}

// A finished routine leaves its handle in _download, so a non-empty handle alone does not prove
// that a download is running.
bool AssetsManager::IsDownloading() const {
    return _download && engine().IsRoutineRunning(_download);
}

void AssetsManager::RetryDownload() {
    Show(CanNotReadData, false);
    Show(NotEnoughDiskSpace, false);
    // The failed routine may still be winding down (its sub-routine failed this very frame); a tap on the
    // retry control must never be swallowed by it.
    if (_download) StopRoutine(_download);
    // With the handle cleared, IsDownloading is false at once and DownloadAsset cannot turn the
    // retry away.
    _download = {};
    DownloadAsset(0);
}

bool AssetsManager::DownloadDue(int num) const {
    // A cache emptied behind the game's back needs the transfer as much as a raised version does.
    BundleCache& cache = engine().Service<BundleCache>();
    // The asset bundle is cached one version above the scene bundle: with version 7 the scene is
    // looked up at 7 and the assets at 8. DownloadBundle and the KeepOnly call use the same
    // offset, and all three must agree.
    return engine().settings().GetInt("Asset1Loaded") < version ||
           !cache.IsCached(Address(AndroidScenesURL, num), version) ||
           !cache.IsCached(Address(AndroidBandlesURL, num), version + 1);
}

// A routine hands no result to the one awaiting it, so _failed carries the outcome. Callers must
// co_return straight after this.
void AssetsManager::Fail(const std::string& url, const std::string& reason) {
    _failed = true;
    engine().log().Error("AssetsManager: cannot read " + (url.empty() ? std::string("(no address)") : url) +
                         ": " + reason);
    Show(Downloading, false);
    Show(CanNotReadData, true);
}

Routine AssetsManager::DownloadAndCashe(int num) {
    // A retry must start clean: a _failed left over from the last attempt would end this one right
    // after the scene bundle.
    _failed = false;
    fill1 = fill2 = sise1 = sise2 = 0;
    Show(LoadingUI, true);
    BundleCache& cache = engine().Service<BundleCache>();
    const bool due = DownloadDue(num);
    if (due) Show(Downloading, true);
    if (!cache.IsReady()) {
        Fail("", "the bundle cache folder " + cache.directory().string() + " cannot be made");
        co_return;
    }
    Show(StoragePermission, false);
    // Only a transfer needs the room: a returning player with a full disk still boots from the cache.
    if (due) {
        const int64_t free = engine().Service<Storage>().FreeMegabytes(cache.directory());
        const float need = At(BandleSize, num) + At(SceneSize, num);
        // A negative figure means that the free space is unknown, which does not block the
        // download. A known figure must be strictly greater than the need: 80 MB free is refused
        // for 80 MB of content.
        if (free < 0) {
            engine().log().Warning("AssetsManager: the free space of " + cache.directory().string() +
                                   " cannot be told; downloading anyway");
        } else if (!(need < static_cast<float>(free))) {
            engine().log().Error(Format("AssetsManager: {0:F2} MB of content need more than the {1} MB free", need,
                                        static_cast<long long>(free)));
            Show(Downloading, false);
            Show(NotEnoughDiskSpace, true);
            co_return;
        }
    }
    // Both steps run even when nothing is due, because cached bundles are requested and mounted
    // through the same path. Wait::End only says that the routine is over, hence the _failed check
    // after each.
    _sceneDownload = StartRoutine(DownloadAndCasheScene(num));
    co_await Wait::End(_sceneDownload);
    if (_failed) co_return;
    _assetDownload = StartRoutine(DownloadAndCasheAsset(num));
    co_await Wait::End(_assetDownload);
    if (_failed) co_return;
    Show(Downloading, false);
    // Only both bundles in hand count as the content: a half download is no content at all.
    if (num == 0) {
        // Reached only with both bundles mounted. Other content numbers are mounted too, but are
        // not marked or recorded.
        engine().Service<DownloadedContent>().MarkMounted();
        record::RecordContentVersion(engine().settings(), version);
        // Bundles of an address given up (a changed ContentUrl) would stay on the disk for ever.
        cache.KeepOnly(
            {{Address(AndroidScenesURL, num), version}, {Address(AndroidBandlesURL, num), version + 1}});
    }
}

// Not a coroutine itself: it hands back the routine of DownloadBundle, with the flag choosing the
// scene lists.
Routine AssetsManager::DownloadAndCasheScene(int num) {
    return DownloadBundle(num, true);
}

Routine AssetsManager::DownloadAndCasheAsset(int num) {
    return DownloadBundle(num, false);
}

Routine AssetsManager::DownloadBundle(int num, bool scene) {
    const std::string url = Address(scene ? AndroidScenesURL : AndroidBandlesURL, num);
    const int cacheVersion = scene ? version : version + 1;
    const float s = At(scene ? SceneSize : BandleSize, num), o = At(scene ? BandleSize : SceneSize, num);
    // Each bundle gets a part of the bar in proportion to its size: 30 MB of scenes and 70 MB of
    // assets give 0.3 and 0.7. The fallback avoids dividing zero by zero when no sizes are
    // declared.
    const float share = s + o > 0 ? s / (s + o) : 1.0f;
    // References to the members, not copies, so Update sees the progress while this routine is
    // suspended.
    float& fill = scene ? fill1 : fill2;
    float& megabytes = scene ? sise1 : sise2;
    if (url.empty()) {
        Fail(url, "no address for content " + std::to_string(num));
        co_return;
    }
    WebLimits limits;
    // The cast drops fractions, so 0.5 would become 0; the floor keeps both limits at one second
    // or more.
    limits.connectTimeoutSeconds = std::max(1L, static_cast<long>(ConnectSeconds));
    limits.lowSpeedSeconds = std::max(1L, static_cast<long>(StallSeconds));
    // The free-space check trusted the declared size: a body far beyond it is refused before it fills
    // the disk.
    limits.maxBytes = static_cast<int64_t>((4.0 * s + 1.0) * kMegabyte);
    // The expected size is the declared one, while the cap above leaves slack: 30 MB declared
    // allows 121 MB, and nothing declared still allows 1 MB.
    limits.expectedBytes = static_cast<int64_t>(static_cast<double>(s) * kMegabyte);
    // The bundle must hold what the content plan says it holds, and match its digest where one is known.
    BundleCheck check = BundleCheck::ForContent(engine().resources(), num, scene ? "scenes" : "assets");
    const std::vector<std::string>& digests = scene ? SceneSha256 : BandleSha256;
    // A digest list shorter than the content list is allowed; the check then stays as ForContent
    // built it.
    if (num >= 0 && num < static_cast<int>(digests.size()))
        check.sha256 = digests[static_cast<std::size_t>(num)];
    auto request = engine().Service<BundleCache>().Request(url, cacheVersion, limits, std::move(check));
    while (!request->isDone()) {
        // Raw progress of 0.9 already counts as complete, so 0.45 becomes 0.5. For a 30 MB bundle
        // with a share of 0.3, that shows as a fill of 0.15 and 15 MB.
        const float p = std::clamp(request->progress() / 0.9f, 0.0f, 1.0f);
        fill = p * share;
        megabytes = p * s;
        co_await Wait::Frame();
    }
    if (request->failed()) {
        Fail(url, request->error());
        co_return;
    }
    request->bundle()->Mount(engine());
    (scene ? SceneBundles : AssetBundles).push_back(request->bundle());
    // Set to the exact end values, because the loop may have stopped short of them, or never run
    // if the request was done at once.
    fill = share;
    megabytes = s;
}

// The address is taken by value, since the coroutine outlives the call that started it. The length
// goes to the callback, with -1 for a failed request or an unusable header.
Routine AssetsManager::GetConntentLength(std::string url, std::function<void(int)> response) {
    auto head = engine().Service<WebRequests>().Head(url);
    while (!head->isDone()) co_await Wait::Frame();
    if (head->failed()) {
        engine().log().Error(Format("error request [{0}, {1}]", url, head->error()));
        if (response) response(-1);
        co_return;
    }
    const auto length = head->header("Content-Length");
    char* end = nullptr;
    const long value = length ? std::strtol(length->c_str(), &end, 10) : -1;
    // The whole header must be a number: "123abc" leaves end at the "a" and yields -1. The upper
    // bound keeps the cast to int in range.
    const bool number = length && !length->empty() && end && *end == '\0' && value >= 0 && value <= INT32_MAX;
    if (response) response(number ? static_cast<int>(value) : -1);
}

}  // namespace nb
