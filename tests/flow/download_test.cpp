// Content 0 downloaded from a real HTTP server on 127.0.0.1: progress and the megabytes text, the cache,
// a raised version, the free-space check, and every transfer fault ending on the retry panel with nothing
// cached, then a retry that succeeds.
#include <gtest/gtest.h>

#include "content_server.h"
#include "flow/downloaded_content.h"
#include "flow_world.h"
#include "platform/bundles.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "raw_zip.h"

namespace nb {
namespace {

using test::ContentServer;
using test::FlowWorld;
using test::TempDir;

// Each test boots a FlowWorld against a ContentServer on this machine and steps it with Until
// until the content is mounted or a panel has stopped the boot. Only then does it compare the
// panels, the stored settings, the log, the cache folder and the server's hit counts. Start may be
// called several times in one test: the worlds share the fixture's data folder, so a later world
// finds the settings and bundles an earlier one left. Tests that need a first start for every case
// empty that folder themselves.
constexpr const char* kScenes = "content0-scenes.bundle";
constexpr const char* kAssets = "content0-assets.bundle";

// Gives an empty string when the file cannot be read; SetUp relies on that to stop a test that has
// no scene bundle to serve.
std::string BuiltBundle(const char* name) {
    auto bytes = Files::ReadAll(std::filesystem::path(NB_TEST_CONTENT_DIR) / name);
    return bytes ? *bytes : std::string();
}

// Files in the cache folder with this ending.
int CacheFiles(const std::filesystem::path& dir, const std::string& ending) {
    int n = 0;
    std::error_code ec;
    // The error_code forms do not throw: a folder that does not exist counts as 0 files, and an
    // error part-way ends the count. The text is matched anywhere in the file name.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(ending) != std::string::npos) ++n;
    return n;
}

// GoogleTest builds a new fixture for each test, so every test begins with its own data folder and
// with both servers' hit counts at zero.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both servers hold the same bytes under the same paths, so a case that picks one or the
        // other changes only how its connections end.
        for (ContentServer* s : {&server, &resetServer}) {
            s->Serve(kScenes, BuiltBundle(kScenes));
            s->Serve(kAssets, BuiltBundle(kAssets));
        }
        ASSERT_FALSE(BuiltBundle(kScenes).empty());
    }

    // A game start against `base`, past the tutorial and the terms, up to (not including) its first frame.
    std::unique_ptr<FlowWorld> Start(const std::string& base, std::function<void(FlowWorld&)> before = {}) {
        auto w = std::make_unique<FlowWorld>(data.path());
        w->settings().SetString("ContentUrl", base);
        w->settings().SetInt("CombatTutorial", 1);
        w->settings().SetInt("TermsOfUse", 1);
        w->LoadBoot();
        // The hook runs after LoadBoot because it reaches into `assets` and the engine's services,
        // and before the caller steps the world, so its values are in place when the boot begins
        // to run.
        if (before) before(*w);
        return w;
    }
    static bool Mounted(FlowWorld& w) { return w.engine.Service<DownloadedContent>().mounted(); }
    // True for success and for failure alike, so callers check Mounted afterwards. The panel for
    // too little disk space is not covered; tests that can end there wait with a condition of
    // their own.
    bool Finished(FlowWorld& w) { return Mounted(w) || FlowWorld::Shown(w.assets->CanNotReadData); }
    std::filesystem::path cache() const { return data / "cache"; }

    TempDir data;
    ContentServer server;
    // The server answers ShortBody and Reset with the same half body. Only this server's socket
    // option turns the end of the connection into a reset, so the Reset fault has to be set here
    // to differ from ShortBody.
    ContentServer resetServer{/*resetConnections=*/true};
};

TEST_F(DownloadTest, AFirstDownloadFillsTheBarAndCountsTheMegabytes) {
    // The server pauses before every piece but the first, so a bundle sent in eight pieces takes
    // at least 7 x 15 = 105 ms. That leaves frames in which the bar can be seen part-way.
    server.SetPieceDelay(std::chrono::milliseconds(15));
    auto w = Start(server.Base());
    std::vector<float> fills;
    std::vector<std::string> texts;
    bool panelSeen = false;
    // The condition doubles as a sampler: it notes the bar and the text at each check while the
    // panel is shown, since the panel is hidden again by the time the wait is over.
    ASSERT_TRUE(w->Until([&] {
        AssetsManager& a = *w->assets;
        if (FlowWorld::Shown(a.Downloading)) {
            panelSeen = true;
            fills.push_back(a.DownloadingLine->fillAmount());
            texts.push_back(a.DownloadingValue->text);
        }
        return Finished(*w);
    }));
    ASSERT_TRUE(Mounted(*w)) << "the download failed";
    EXPECT_TRUE(panelSeen);
    EXPECT_FALSE(FlowWorld::Shown(w->assets->Downloading));
    // The part of the bar that belongs to the scene bundle, taken from the declared sizes: 2 and 1
    // would give 2 / 3, so fills below 0.667 are the scene bundle and fills above it the asset
    // bundle. The 1e-4 margin below keeps a sample right on the border from counting for either.
    const float share = w->assets->SceneSize[0] / (w->assets->SceneSize[0] + w->assets->BandleSize[0]);
    bool inScene = false, inAssets = false;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(fills[i], fills[i - 1]) << "frame " << i;
        }
        inScene |= fills[i] > 0 && fills[i] < share - 1e-4f;
        inAssets |= fills[i] > share + 1e-4f && fills[i] < 1;
    }
    EXPECT_TRUE(inScene) << "no frame showed the scene bundle part-way";
    EXPECT_TRUE(inAssets) << "no frame showed the asset bundle part-way";
    ASSERT_FALSE(texts.empty());
    // The text counts up to the declared total of content 0, whatever the bundles really weigh.
    const float total = w->assets->SceneSize[0] + w->assets->BandleSize[0];
    EXPECT_EQ(texts.front(), Format(" {0:F2}/{1:F2}MB", 0.0f, total));
    w->Frame();
    EXPECT_EQ(w->assets->DownloadingValue->text, Format(" {0:F2}/{1:F2}MB", total, total));
    // The stored number follows the content version: 1 here, 2 once the version is raised to 2,
    // and 0 after a download that failed.
    EXPECT_EQ(w->settings().GetInt("Asset1Loaded"), 1);
    EXPECT_EQ(server.Hits(kScenes), 1);
    EXPECT_EQ(server.Hits(kAssets), 1);
    // The bundle's scene is now a scene like any other, and the boot goes on into the menu.
    EXPECT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu"); }));
    EXPECT_NE(w->engine.LoadSceneAsync("Cemetery")->failed(), true);
}

TEST_F(DownloadTest, CachedContentIsTakenWithoutARequestOrThePanel) {
    {
        // The inner scope destroys the first world before the second one opens the same data
        // folder.
        auto first = Start(server.Base());
        ASSERT_TRUE(first->Until([&] { return Finished(*first); }));
        ASSERT_TRUE(Mounted(*first));
    }
    // TotalHits counts requests for any path, whatever the answer was, so an unchanged total also
    // rules out a request that merely asks whether something is new.
    const int hits = server.TotalHits();
    auto w = Start(server.Base());
    bool panelSeen = false;
    ASSERT_TRUE(w->Until([&] {
        panelSeen |= FlowWorld::Shown(w->assets->Downloading);
        return Finished(*w);
    }));
    EXPECT_TRUE(Mounted(*w));
    EXPECT_FALSE(panelSeen);
    EXPECT_EQ(server.TotalHits(), hits);
    EXPECT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu"); }));
}

TEST_F(DownloadTest, ARaisedVersionFetchesBothBundlesAgainAndDropsTheOldOnes) {
    {
        auto first = Start(server.Base());
        ASSERT_TRUE(first->Until([&] { return Finished(*first); }));
    }
    // The scene bundle is cached under `version` and the asset bundle under `version` + 1. Going
    // from 1 to 2 therefore moves them from 1 and 2 to 2 and 3, and neither cached file fits any
    // more.
    auto w = Start(server.Base(), [](FlowWorld& fw) { fw.assets->version = 2; });
    bool panelSeen = false;
    ASSERT_TRUE(w->Until([&] {
        panelSeen |= FlowWorld::Shown(w->assets->Downloading);
        return Finished(*w);
    }));
    EXPECT_TRUE(Mounted(*w));
    EXPECT_TRUE(panelSeen);
    // One request from each of the two starts.
    EXPECT_EQ(server.Hits(kScenes), 2);
    EXPECT_EQ(server.Hits(kAssets), 2);
    EXPECT_EQ(w->settings().GetInt("Asset1Loaded"), 2);
    EXPECT_EQ(CacheFiles(cache(), ".bundle"), 2);  // scene v2 and assets v3 only
}

TEST_F(DownloadTest, FreeSpaceMustExceedTheContentSize) {
    struct Case {
        int64_t free;
        bool downloads;
    };
    // The declared sizes add up to 2 + 1 = 3 MB. Exactly 3 MB free is refused, because the space
    // must be greater than the size and not equal to it; 4 MB is enough.
    for (const Case c : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE("free " + std::to_string(c.free) + " MB");
        // Bundles left in the cache would let the boot pass however little space is free, as the
        // next test shows, so each case starts with none.
        std::filesystem::remove_all(cache());
        auto w = Start(server.Base(), [&](FlowWorld& fw) {
            fw.assets->SceneSize = {2};
            fw.assets->BandleSize = {1};
            // The callback holds `c` by reference. That holds up because the world is declared
            // inside the loop body and is gone before `c` is.
            fw.engine.Service<Storage>().SetFreeSpace([&](const std::filesystem::path&) { return c.free; });
        });
        const int hits = server.TotalHits();
        // The result of the wait is not checked here: each case expects exactly one of the two
        // states, so a wait that reaches neither fails below.
        w->Until([&] { return Mounted(*w) || FlowWorld::Shown(w->assets->NotEnoughDiskSpace); });
        EXPECT_EQ(Mounted(*w), c.downloads);
        EXPECT_EQ(FlowWorld::Shown(w->assets->NotEnoughDiskSpace), !c.downloads);
        EXPECT_EQ(server.TotalHits() > hits, c.downloads);
    }
}

TEST_F(DownloadTest, AReturningPlayerWithAFullDiskBootsFromTheCache) {
    {
        auto first = Start(server.Base());
        ASSERT_TRUE(first->Until([&] { return Finished(*first); }));
    }
    auto w = Start(server.Base(), [](FlowWorld& fw) {
        fw.engine.Service<Storage>().SetFreeSpace([](const std::filesystem::path&) { return int64_t{0}; });
    });
    // Waiting for the disk space panel as well makes a wrong refusal end the wait at once, and the
    // checks below then name it.
    ASSERT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu") || FlowWorld::Shown(w->assets->NotEnoughDiskSpace); }));
    EXPECT_TRUE(Mounted(*w));
    EXPECT_FALSE(FlowWorld::Shown(w->assets->NotEnoughDiskSpace));
}

TEST_F(DownloadTest, EveryTransferFaultEndsOnTheRetryPanelWithNothingCached) {
    struct Case {
        const char* name;
        ContentServer::Fault fault;
        bool reset;           // served by the server that resets its connections
        const char* because;  // part of the logged reason
    };
    using F = ContentServer::Fault;
    // The texts are fragments of the logged reason. "edirect" leaves out the first letter so that
    // it matches with a capital or without.
    const Case cases[] = {
        {"404", F::NotFound, false, "HTTP 404"},
        {"500", F::ServerError, false, "HTTP 500"},
        {"a body shorter than its Content-Length", F::ShortBody, false, "remaining"},
        {"a connection reset mid-body", F::Reset, true, ""},
        {"a stall", F::Stall, false, "too slow"},
        {"a redirect loop", F::RedirectLoop, false, "edirect"},
        {"a body far longer than declared", F::TooLong, false, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the settings along with the cache, so what the previous case's successful retry
        // stored cannot help this one.
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        ContentServer& s = c.reset ? resetServer : server;
        // The asset bundle, fetched after the scene bundle succeeded: a half download is no download.
        s.SetFault(kAssets, c.fault);
        // A short limit for the stalled transfer, which sends one byte and then stays silent while
        // the client keeps the connection open.
        auto w = Start(s.Base(), [](FlowWorld& fw) { fw.assets->StallSeconds = 1; });
        ASSERT_TRUE(w->Until([&] { return Finished(*w); }));
        EXPECT_FALSE(Mounted(*w));
        EXPECT_TRUE(FlowWorld::Shown(w->assets->CanNotReadData));
        EXPECT_FALSE(FlowWorld::Shown(w->assets->Downloading));
        EXPECT_EQ(w->settings().GetInt("Asset1Loaded"), 0);
        EXPECT_TRUE(w->Logged(LogLevel::Error, s.Url(kAssets))) << "the address is not in the log";
        EXPECT_TRUE(w->Logged(LogLevel::Error, c.because)) << "the reason is not in the log";
        BundleCache& cache = w->engine.Service<BundleCache>();
        // The asset bundle's cache version is one above the scene bundle's, hence the + 1; asking
        // for `version` itself would look up an entry that is never written.
        EXPECT_FALSE(cache.IsCached(s.Url(kAssets), w->assets->version + 1));
        EXPECT_EQ(CacheFiles(cache.directory(), ".part"), 0);
        EXPECT_FALSE(w->SceneLoaded("MainMenu"));

        // The fault is gone; the retry control fetches what is missing and the boot goes on.
        s.SetFault(kAssets, F::None);
        ASSERT_TRUE(w->Tap("RetryDownload"));
        // Finished alone would be true at once, because the retry panel of the first failure may
        // still be up. The wait needs the panel gone as well. On a failure the whole log is
        // printed.
        ASSERT_TRUE(w->Until([&] { return Finished(*w) && !FlowWorld::Shown(w->assets->CanNotReadData); })) << [&] {
            std::string out;
            for (auto& e : w->log().entries()) out += e.text + "\n";
            return out;
        }();
        EXPECT_TRUE(Mounted(*w));
        EXPECT_TRUE(cache.IsCached(s.Url(kAssets), w->assets->version + 1));
        EXPECT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu"); }));
    }
}

// Scene bundles a hostile or broken server could send: none is cached or mounted, the retry panel says
// why, and once the server is mended the retry takes the real content.
TEST_F(DownloadTest, ABundleThatIsNotThePlannedContentIsNeverCached) {
    using test::Manifest;
    using test::RawZip;
    const std::string scene = R"({ "objects": [] })";
    const std::string cemetery = Manifest("scenes", 0, {"scenes/Cemetery.json"});
    struct Case {
        const char* name;
        std::string bundle;
        const char* because;
    };
    // Each bundle departs from a valid one in a single respect, so the logged reason shows which
    // check refused it. In the last case 200 << 20 is 209715200 bytes, and the expected text stops
    // after the first six digits.
    const Case cases[] = {
        {"an invalid Cemetery.json",
         RawZip({{"bundle.json", cemetery}, {"scenes/Cemetery.json", "{ \"objects\": [ {"}}),
         "scenes/Cemetery.json"},
        {"no Cemetery.json", RawZip({{"bundle.json", Manifest("scenes", 0, {})}}),
         "lacks 'scenes/Cemetery.json'"},
        {"a second bundle.json",
         RawZip({{"bundle.json", cemetery},
                 {"scenes/Cemetery.json", scene},
                 {"bundle.json", Manifest("scenes", 0, {})}}),
         "twice"},
        {"the kind of an asset bundle",
         RawZip({{"bundle.json", Manifest("assets", 0, {"scenes/Cemetery.json"})},
                 {"scenes/Cemetery.json", scene}}),
         "not of scenes"},
        {"another content number",
         RawZip({{"bundle.json", Manifest("scenes", 1, {"scenes/Cemetery.json"})},
                 {"scenes/Cemetery.json", scene}}),
         "content 1, not 0"},
        {"a main menu of its own",
         RawZip({{"bundle.json", Manifest("scenes", 0, {"scenes/Cemetery.json", "scenes/MainMenu.json"})},
                 {"scenes/Cemetery.json", scene},
                 {"scenes/MainMenu.json", scene}}),
         "'scenes/MainMenu.json' is no part of content 0's scenes bundle"},
        {"200 MB of zeros",
         RawZip({{"bundle.json", cemetery}, {"scenes/Cemetery.json", scene, int64_t{200} << 20}}),
         "'scenes/Cemetery.json' declares 209715"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        // Only the scene bundle is replaced; the asset bundle stays good, so a refusal can come
        // from nothing else.
        server.Serve(kScenes, c.bundle);
        auto w = Start(server.Base());
        ASSERT_TRUE(w->Until([&] { return Finished(*w); }));
        EXPECT_FALSE(Mounted(*w));
        EXPECT_TRUE(FlowWorld::Shown(w->assets->CanNotReadData));
        EXPECT_EQ(w->settings().GetInt("Asset1Loaded"), 0);
        EXPECT_TRUE(w->Logged(LogLevel::Error, c.because)) << "the reason is not in the log";
        BundleCache& cache = w->engine.Service<BundleCache>();
        EXPECT_FALSE(cache.IsCached(server.Url(kScenes), w->assets->version));
        EXPECT_EQ(CacheFiles(cache.directory(), ".part"), 0);
        // Looks past the cache: the refused bundle's files must not be readable through the
        // engine's resources either.
        EXPECT_FALSE(w->engine.resources().ReadFile("scenes/Cemetery.json"))
            << "a refused bundle was mounted";

        server.Serve(kScenes, BuiltBundle(kScenes));
        ASSERT_TRUE(w->Tap("RetryDownload"));
        ASSERT_TRUE(w->Until([&] { return Finished(*w) && !FlowWorld::Shown(w->assets->CanNotReadData); }));
        EXPECT_TRUE(Mounted(*w));
        EXPECT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu"); }));
        // The scene bundle must add to the built-in scenes without taking the place of the menu.
        EXPECT_NE(w->engine.Find("MainMenu"), nullptr) << "the built-in menu is gone";
        EXPECT_FALSE(w->engine.LoadSceneAsync("Cemetery")->failed());
    }
}

// A bundle an older game cached without these checks (the scene broken) is dropped at the next start
// and fetched again, instead of breaking every start of world 2.
TEST_F(DownloadTest, ACachedBundleThatFailsItsCheckIsFetchedAgain) {
    {
        auto first = Start(server.Base());
        ASSERT_TRUE(first->Until([&] { return Finished(*first); }));
        ASSERT_TRUE(Mounted(*first));
    }
    std::filesystem::path cached;
    for (const auto& f : std::filesystem::directory_iterator(cache()))
        if (f.path().filename().string().ends_with("-v1.bundle")) cached = f.path();  // the scenes, version 1
    ASSERT_FALSE(cached.empty());
    // Written under the same file name after the first world is gone, so the next start finds an
    // entry for the right address and version. The archive and its manifest are in order; only the
    // scene text does not parse.
    ASSERT_TRUE(Files::WriteAtomic(
        cached, test::RawZip({{"bundle.json", test::Manifest("scenes", 0, {"scenes/Cemetery.json"})},
                              {"scenes/Cemetery.json", "not a scene"}})));
    auto w = Start(server.Base());
    ASSERT_TRUE(w->Until([&] { return Finished(*w); }));
    EXPECT_TRUE(Mounted(*w));
    EXPECT_EQ(server.Hits(kScenes), 2);
    EXPECT_TRUE(w->Logged(LogLevel::Warning, "downloading it again"));
    EXPECT_TRUE(w->Until([&] { return w->SceneLoaded("MainMenu"); }));
    EXPECT_FALSE(w->engine.LoadSceneAsync("Cemetery")->failed());
}

TEST_F(DownloadTest, ARecordedDigestMustMatchTheBundle) {
    struct Case {
        const char* name;
        std::string digest;
        bool taken;
    };
    // The second digest has the right form, 64 hex digits for 32 bytes, so it is refused for its
    // value and not for its length.
    const Case cases[] = {{"its own digest", Sha256Hex(BuiltBundle(kScenes)), true},
                          {"another digest", std::string(64, 'a'), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        // The list has one entry per content, and content 0 is the first.
        auto w = Start(server.Base(), [&](FlowWorld& fw) { fw.assets->SceneSha256 = {c.digest}; });
        ASSERT_TRUE(w->Until([&] { return Finished(*w); }));
        EXPECT_EQ(Mounted(*w), c.taken);
        EXPECT_EQ(w->engine.Service<BundleCache>().IsCached(server.Url(kScenes), 1), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(w->Logged(LogLevel::Error, "SHA-256"));
        }
    }
}

// Moving to another content address leaves no bundles of the old one behind.
TEST_F(DownloadTest, BundlesOfAnAddressNoLongerUsedAreRemoved) {
    // The same bytes on another port. The address is part of what the cache looks up, so these
    // bundles count as different ones.
    ContentServer other;
    other.Serve(kScenes, BuiltBundle(kScenes));
    other.Serve(kAssets, BuiltBundle(kAssets));
    for (ContentServer* s : {&server, &other}) {
        auto w = Start(s->Base());
        ASSERT_TRUE(w->Until([&] { return Finished(*w); }));
        ASSERT_TRUE(Mounted(*w));
    }
    // Two and not four: the second start fetched its own pair and the first server's pair went.
    // The start below is never stepped; it only gives access to the cache, to show that the pair
    // left is the new address's.
    EXPECT_EQ(CacheFiles(cache(), ".bundle"), 2);
    auto w = Start(other.Base());
    BundleCache& cache = w->engine.Service<BundleCache>();
    EXPECT_TRUE(cache.IsCached(other.Url(kScenes), 1));
    EXPECT_TRUE(cache.IsCached(other.Url(kAssets), 2));
}

TEST_F(DownloadTest, TheContentLengthOfAHeadRequest) {
    auto w = Start(server.Base(), [](FlowWorld& fw) { fw.assets->StartGame = false; });
    w->Frame();
    struct Case {
        std::string url;
        int expected;
    };
    // The server registers only a Get handler, which cpp-httplib also uses for HEAD, so the length
    // reported is that of the served bundle. A path with no content is answered with 404 and gives
    // -1.
    const Case cases[] = {{server.Url(kScenes), static_cast<int>(BuiltBundle(kScenes).size())},
                          {server.Url("nothing-here"), -1}};
    for (const Case& c : cases) {
        // -2 stands for no answer yet. It has to differ from -1, which is a real result, or the
        // wait would not notice a failed request.
        int got = -2;
        w->assets->StartRoutine(w->assets->GetConntentLength(c.url, [&](int n) { got = n; }));
        ASSERT_TRUE(w->Until([&] { return got != -2; }));
        EXPECT_EQ(got, c.expected) << c.url;
    }
    EXPECT_TRUE(w->Logged(LogLevel::Error, "error request [" + server.Url("nothing-here") + ", HTTP 404]"));
}

}  // namespace
}  // namespace nb
