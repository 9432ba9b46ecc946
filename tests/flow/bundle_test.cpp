// Content bundles and what carries them: the archive written and read back, damaged archives refused,
// a mounted bundle's scenes and resources found like built-in ones (and the downloadable content found
// only through its bundle), the plan of which files go into a content's bundles, the cache's damaged
// entries, and the web backend's file:// reads and refused redirects.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "content_server.h"
#include "flow_world.h"
#include "platform/bundles.h"
#include "platform/content_plan.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "support/content.h"
#include "support/world.h"

namespace nb {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

const std::map<std::string, std::string> kFiles = {
    {"scenes/Crypt.json", R"({ "objects": [ { "name": "Gate", "template": "Crypt/Gate" } ] })"},
    {"resources/Crypt/Gate.json", R"({ "name": "Gate", "components": [ { "type": "RectTransform" } ] })"},
    {"models/crypt_gate.obj", "v 0 0 0 1 1 1\n"},
};

TEST(BundleTest, ABundleReadsBackWhatWasPackedByteForByte) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "a.bundle", "assets", 3, kFiles, error)) << error;
    ASSERT_TRUE(WriteBundle(dir / "b.bundle", "assets", 3, kFiles, error)) << error;
    EXPECT_EQ(*Files::ReadAll(dir / "a.bundle"), *Files::ReadAll(dir / "b.bundle"));
    auto bundle = ContentBundle::Open(dir / "a.bundle", error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->kind(), "assets");
    EXPECT_EQ(bundle->content(), 3);
    EXPECT_EQ(bundle->files(), kFiles);
    EXPECT_EQ(bundle->SceneNames(), (std::vector<std::string>{"Crypt"}));
}

// A zip archive of exactly these entries (no manifest added).
std::string RawZip(const std::map<std::string, std::string>& files) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* user, const void* data, size_t n) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    for (const auto& [path, bytes] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, path.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

TEST(BundleTest, DamagedArchivesAreRefusedWithTheReason) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "good.bundle", "scenes", 0, kFiles, error));
    const std::string good = *Files::ReadAll(dir / "good.bundle");
    const std::string manifest = R"({"kind": "scenes", "content": 0, "files": ["scenes/Crypt.json"]})";
    struct Case {
        const char* name;
        std::string bytes;
        const char* because;
    };
    const Case cases[] = {
        {"an empty file", "", ""},
        {"text", "hello, this is not an archive", ""},
        {"the first half", good.substr(0, good.size() / 2), ""},
        {"all but the last bytes", good.substr(0, good.size() - 10), ""},
        {"a flipped byte in the data", [&] {
             std::string b = good;
             b[b.size() / 3] ^= 0x5A;
             return b;
         }(),
         ""},
        {"no manifest", RawZip({{"scenes/Crypt.json", "{}"}}), "no bundle.json"},
        {"a listed file missing", RawZip({{"bundle.json", manifest}}), "listed but missing"},
        {"a manifest of something else", RawZip({{"bundle.json", "[1, 2]"}}), "not a manifest"},
        {"an entry outside the content", RawZip({{"bundle.json", manifest}, {"../escape.json", "{}"}}), "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Files::WriteAtomic(dir / "bad.bundle", c.bytes));
        std::string why;
        EXPECT_FALSE(ContentBundle::Open(dir / "bad.bundle", why));
        EXPECT_FALSE(why.empty());
        EXPECT_NE(why.find(c.because), std::string::npos) << why;
    }
}

TEST(BundleTest, AMountedBundlesSceneLoadsAndItsFilesAreFound) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "c.bundle", "assets", 0, kFiles, error));
    test::World world;
    RegisterGameComponents();
    Engine& e = world.engine;
    EXPECT_FALSE(e.resources().ReadFile("models/crypt_gate.obj"));
    auto bundle = ContentBundle::Open(dir / "c.bundle", error);
    ASSERT_TRUE(bundle);
    bundle->Mount(e);
    EXPECT_NE(e.resources().LoadTemplate("Crypt/Gate"), nullptr);
    EXPECT_EQ(e.resources().ReadFile("models/crypt_gate.obj"), "v 0 0 0 1 1 1\n");
    ASSERT_TRUE(e.LoadScene("Crypt"));
    EXPECT_NE(e.Find("Gate"), nullptr);
    EXPECT_EQ(e.log().Count(LogLevel::Error, ""), 0u);
}

TEST(BundleTest, TheDownloadableContentIsReachableOnlyThroughItsBundle) {
    test::World world;
    RegisterGameComponents();
    Engine& e = world.engine;
    EXPECT_TRUE(e.resources().IsBundled("scenes/Cemetery.json"));
    EXPECT_FALSE(e.resources().ReadFile("scenes/Cemetery.json"));
    EXPECT_TRUE(e.LoadSceneAsync("Cemetery")->failed());
    EXPECT_TRUE(e.resources().ReadFile("scenes/neighborhood.json"));  // the built-in ones are where they were
    ASSERT_TRUE(test::MountBuiltContent(e));
    EXPECT_TRUE(e.resources().ReadFile("scenes/Cemetery.json"));
    EXPECT_TRUE(e.LoadScene("Cemetery"));
}

// Whether a scene is bundled is what bundles.json declares: the plan, which reads every scene, is left for
// the media (a damaged scene it would meet is reported then, not when a level asks about its scene).
TEST(ContentPlanTest, AScenesPlaceIsTheDeclaredOneAndAsksNothingOfTheOtherScenes) {
    TempDir assets;
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((assets / rel).parent_path());
        ASSERT_TRUE(Files::WriteAtomic(assets / rel, text));
    };
    write("bundles.json", R"({ "content": [ { "scenes": ["Crypt"], "resources": [] } ] })");
    write("scenes/Crypt.json", R"({ "objects": [] })");
    write("scenes/Town.json", R"({ "objects": [)");  // damaged
    write("models/shared.obj", "v 0 0 0\n");
    EngineConfig c;
    c.assetsDir = assets.path();
    Engine e(c);
    struct Case {
        const char* path;
        bool bundled;
    };
    for (const Case& k : {Case{"scenes/Crypt.json", true}, Case{"scenes/Town.json", false},
                          Case{"scenes/Nowhere.json", false}})
        EXPECT_EQ(e.resources().IsBundled(k.path), k.bundled) << k.path;
    EXPECT_EQ(e.log().Count(LogLevel::Error, ""), 0u) << "the scenes were read for the plan";
    EXPECT_FALSE(e.resources().IsBundled("models/shared.obj"));
    EXPECT_GE(e.log().Count(LogLevel::Error, ""), 1u) << "the plan meets the damaged scene";
}

// A content folder of its own: which files go with the downloadable scene.
TEST(ContentPlanTest, TheAssetBundleTakesWhatOnlyTheBundledScenesUse) {
    TempDir assets;
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((assets / rel).parent_path());
        ASSERT_TRUE(Files::WriteAtomic(assets / rel, text));
    };
    write("bundles.json", R"({ "content": [ { "scenes": ["Crypt"], "resources": ["resources/Crypt/Bell.json"] } ] })");
    write("scenes/Crypt.json", R"({ "objects": [ { "name": "A", "template": "Crypt/Gate",
        "components": [ { "type": "ModelRenderer", "model": "crypt_only" }, { "type": "ModelRenderer", "model": "shared" } ] } ] })");
    write("scenes/Town.json", R"({ "objects": [ { "name": "B", "components": [ { "type": "ModelRenderer", "model": "shared" } ] } ] })");
    write("resources/Crypt/Gate.json", R"({ "name": "Gate", "components": [ { "type": "Image", "sprite": "gate_icon" } ] })");
    write("resources/Crypt/Bell.json", R"({ "name": "Bell", "components": [ { "type": "ModelRenderer", "model": "bell" } ] })");
    write("models/crypt_only.obj", "v 0 0 0\n");
    write("models/shared.obj", "v 0 0 0\n");
    write("models/bell.obj", "v 0 0 0\n");
    write("sprites/gate_icon.png", "png");
    std::vector<std::string> errors;
    auto plans = PlanContent(assets.path(), &errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].scenes, (std::vector<std::string>{"Crypt"}));
    EXPECT_EQ(plans[0].sceneFiles, (std::vector<std::string>{"scenes/Crypt.json"}));
    // The template stays built in (code may load any resource by name), and so does the sprite it
    // names; the model only the crypt shows goes, and the declared resource with what it names.
    EXPECT_EQ(plans[0].assetFiles,
              (std::vector<std::string>{"models/bell.obj", "models/crypt_only.obj", "resources/Crypt/Bell.json"}));

    EngineConfig c;
    c.assetsDir = assets.path();
    Engine e(c);
    EXPECT_FALSE(e.GetSceneByName("Crypt"));
    EXPECT_TRUE(e.LoadSceneAsync("Crypt")->failed());
    EXPECT_FALSE(e.LoadSceneAsync("Town")->failed());
    EXPECT_TRUE(e.resources().IsBundled("models/crypt_only.obj"));
    EXPECT_FALSE(e.resources().IsBundled("models/shared.obj"));
    EXPECT_FALSE(e.resources().ReadFile("models/bell.obj"));
    EXPECT_EQ(e.resources().LoadTemplate("Crypt/Bell"), nullptr);
    EXPECT_NE(e.resources().LoadTemplate("Crypt/Gate"), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// The cache and the web backend

TEST(BundleCacheTest, ADamagedCachedBundleIsFetchedAgain) {
    TempDir data, dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "c.bundle", "scenes", 0, kFiles, error));
    test::World world;
    Engine& e = world.engine;
    BundleCache& cache = e.Service<BundleCache>();
    cache.SetDirectory(data / "cache");
    auto web = std::make_unique<ScriptedWeb>();
    ScriptedWeb* scripted = web.get();
    scripted->Answer("https://content.example/c.bundle", {200, *Files::ReadAll(dir / "c.bundle")});
    e.Service<WebRequests>().SetBackend(std::move(web));
    ASSERT_TRUE(cache.IsReady());
    ASSERT_TRUE(Files::WriteAtomic(cache.PathFor("https://content.example/c.bundle", 4), "garbage"));
    auto r = cache.Request("https://content.example/c.bundle", 4);
    ASSERT_TRUE(r->isDone());
    EXPECT_FALSE(r->failed()) << r->error();
    EXPECT_FALSE(r->fromCache());
    EXPECT_EQ(scripted->RequestCount("https://content.example/c.bundle"), 1);
    EXPECT_TRUE(world.Logged(LogLevel::Warning, "is damaged"));
    // Now whole in the cache: the next request needs no transfer.
    auto again = cache.Request("https://content.example/c.bundle", 4);
    EXPECT_TRUE(again->fromCache());
    EXPECT_EQ(scripted->RequestCount("https://content.example/c.bundle"), 1);
}

TEST(BundleCacheTest, ACacheFolderThatCannotBeMadeFailsTheRequest) {
    TempDir dir;
    ASSERT_TRUE(Files::WriteAtomic(dir / "file", "a file, not a folder"));
    test::World world;
    BundleCache& cache = world.engine.Service<BundleCache>();
    cache.SetDirectory(dir / "file" / "cache");
    EXPECT_FALSE(cache.IsReady());
    auto r = cache.Request("https://content.example/c.bundle", 1);
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->failed());
}

bool Wait(const std::shared_ptr<WebRequest>& r) {
    for (int i = 0; i < 5000 && !r->isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r->isDone();
}

TEST(WebTest, FileAddressesAreReadAndRedirectsNeverLeadOntoTheDisk) {
    TempDir dir;
    const std::string body(50000, 'n');
    ASSERT_TRUE(Files::WriteAtomic(dir / "src.bin", body));
    test::World world;
    WebRequests& web = world.engine.Service<WebRequests>();

    auto file = web.Get("file://" + (dir / "src.bin").string(), dir / "out.bin");
    ASSERT_TRUE(Wait(file));
    EXPECT_FALSE(file->failed()) << file->error();
    EXPECT_EQ(Files::ReadAll(dir / "out.bin"), body);
    EXPECT_EQ(file->bytesReceived(), 50000);

    auto missing = web.Get("file://" + (dir / "nothing.bin").string(), dir / "out2.bin");
    ASSERT_TRUE(Wait(missing));
    EXPECT_TRUE(missing->failed());

    test::ContentServer server;
    server.Redirect("to-disk", "file://" + (dir / "src.bin").string());
    auto onto = web.Get(server.Url("to-disk"), dir / "out3.bin");
    ASSERT_TRUE(Wait(onto));
    EXPECT_TRUE(onto->failed());
    EXPECT_NE(Files::ReadAll(dir / "out3.bin").value_or(""), body);
}

}  // namespace
}  // namespace nb

namespace nb {
namespace {

// The free-space check and the download's size limit trust the sizes the boot scene declares: the
// bundles the build packs must fit in them.
TEST(BundleTest, TheDeclaredContentSizesCoverTheBuiltBundles) {
    TempDir data;
    test::FlowWorld w(data.path());
    w.LoadBoot();
    ASSERT_NE(w.assets, nullptr);
    struct Case {
        const char* bundle;
        float declared;  // megabytes
        const char* field;
    };
    ASSERT_FALSE(w.assets->SceneSize.empty());
    ASSERT_FALSE(w.assets->BandleSize.empty());
    for (const Case c : {Case{"content0-scenes.bundle", w.assets->SceneSize[0], "SceneSize"},
                         Case{"content0-assets.bundle", w.assets->BandleSize[0], "BandleSize"}}) {
        const double built = static_cast<double>(fs::file_size(fs::path(NB_TEST_CONTENT_DIR) / c.bundle)) / (1024.0 * 1024.0);
        EXPECT_LE(built, c.declared) << c.bundle << " is " << built << " MB: raise AssetsManager." << c.field
                                     << " in assets/scenes/Boot.json to at least that";
    }
}

}  // namespace
}  // namespace nb
