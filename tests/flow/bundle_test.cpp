// Content bundles and what carries them: the archive written and read back, damaged archives refused,
// a mounted bundle's scenes and resources found like built-in ones (and the downloadable content found
// only through its bundle), the plan of which files go into a content's bundles, the cache's damaged
// entries, and the web backend's file:// reads and refused redirects.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>

#include "content_server.h"
#include "flow_world.h"
#include "platform/bundles.h"
#include "platform/content_plan.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "raw_zip.h"
#include "support/content.h"
#include "support/world.h"

namespace nb {
namespace {

using test::RawZip;
using test::TempDir;
namespace fs = std::filesystem;

// The same text as the Crypt entry in kFiles, for hand-made archives that need a scene that
// parses, so that the refusal comes from the defect the case is about and not from the scene.
constexpr const char* kScene = R"({ "objects": [ { "name": "Gate", "template": "Crypt/Gate" } ] })";

// One file from each folder that the tests look in: the scene names the template Crypt/Gate, which
// the resource file supplies, and the model is 14 bytes long, a size that
// BundleTest.ABundleMustBeWhatItsCheckSays relies on.
const std::map<std::string, std::string> kFiles = {
    {"scenes/Crypt.json", R"({ "objects": [ { "name": "Gate", "template": "Crypt/Gate" } ] })"},
    {"resources/Crypt/Gate.json", R"({ "name": "Gate", "components": [ { "type": "RectTransform" } ] })"},
    {"models/crypt_gate.obj", "v 0 0 0 1 1 1\n"},
};

TEST(BundleTest, ABundleReadsBackWhatWasPackedByteForByte) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "a.bundle", "assets", 3, kFiles, error)) << error;
    // Packing the same input a second time must give the same bytes; a time stamp or an unstable
    // entry order inside the archive would make the comparison below fail.
    ASSERT_TRUE(WriteBundle(dir / "b.bundle", "assets", 3, kFiles, error)) << error;
    EXPECT_EQ(*Files::ReadAll(dir / "a.bundle"), *Files::ReadAll(dir / "b.bundle"));
    auto bundle = ContentBundle::Open(dir / "a.bundle", error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->kind(), "assets");
    EXPECT_EQ(bundle->content(), 3);
    // Whole-map equality also shows that the archive's own bundle.json is not reported among its
    // files.
    EXPECT_EQ(bundle->files(), kFiles);
    // A scene's name is its path without the folder and the extension: scenes/Crypt.json gives
    // Crypt.
    EXPECT_EQ(bundle->SceneNames(), (std::vector<std::string>{"Crypt"}));
}

// Turns each pair of hex digits into one byte, so "504b" becomes 0x50 0x4b, the letters PK that
// begin a zip record. An odd last digit is dropped, and std::stoi throws on a pair that does not
// start with a hex digit.
std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// A two-entry archive whose last central-directory record claims a name running into the end record:
// libarchive refuses it without any text for the error.
const std::string kNoErrorText = FromHex(
    "504b03041400000008004c1a245e5d75bc8c3c000000430000000b00000062756e646c652e6a736f6eab56cacecc4b51b252"
    "502a4e4ecd4b2d56d251504acecf2b49cd2b010a1a007969993940612b8568a80a7de7d4dcd492d4a24abdace2fc3ca5d85a"
    "00504b03041400000008004c1a245ebfb1b7321300000011000000140000007363656e65732f43656d65746572792e6a736f"
    "6eab5650ca4fca4a4d2e2956b252888e55a80500504b010214031400000008004c1a245e5d75bc8c3c000000430000000b00"
    "0000000000000000000080010000000062756e646c652e6a736f6e504b010214031400000008004c1a245ebfb1b732130000"
    "00110000002700000000000000000000008001650000007363656e65732f43656d65746572792e6a736f6e504b0506000000"
    "00020002007b000000aa0000000000");

// Every case is opened without a BundleCheck, so the refusal has to come from the archive and its
// own manifest. The sound archive is packed first because several cases are made by cutting or
// altering its bytes.
TEST(BundleTest, DamagedArchivesAreRefusedWithTheReason) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "good.bundle", "scenes", 0, kFiles, error));
    const std::string good = *Files::ReadAll(dir / "good.bundle");
    // Lists just the one scene; the cases below go wrong by leaving that file out, by adding one
    // the list does not have, by repeating the manifest or by spoiling the scene's text.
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
        {"a flipped byte in the data",
         [&] {
             std::string b = good;
             // XOR with a value other than zero is certain to change the byte, and the length
             // stays the same, so this case differs from the truncated ones. The index, a third of
             // the way in, falls among the entries and not in the records at the end.
             b[b.size() / 3] ^= 0x5A;
             return b;
         }(),
         ""},
        {"no manifest", RawZip({{"scenes/Crypt.json", "{}"}}), "no bundle.json"},
        {"a listed file missing", RawZip({{"bundle.json", manifest}}), "listed but missing"},
        {"a manifest of something else", RawZip({{"bundle.json", "[1, 2]"}}), "not a manifest"},
        {"an entry outside the content", RawZip({{"bundle.json", manifest}, {"../escape.json", "{}"}}),
         "outside"},
        {"an error libarchive gives no text", kNoErrorText, "no description"},
        {"a second bundle.json",
         RawZip({{"bundle.json", manifest}, {"scenes/Crypt.json", kScene}, {"bundle.json", manifest}}),
         "twice"},
        {"an entry its manifest does not list",
         RawZip({{"bundle.json", manifest}, {"scenes/Crypt.json", kScene}, {"scenes/MainMenu.json", kScene}}),
         "does not list"},
        {"a scene that does not parse",
         RawZip({{"bundle.json", manifest}, {"scenes/Crypt.json", "{ \"objects\": ["}}), "scenes/Crypt.json"},
        {"a scene that is no scene", RawZip({{"bundle.json", manifest}, {"scenes/Crypt.json", "[1, 2]"}}),
         "\"objects\""},
        {"a resource that does not parse",
         RawZip({{"bundle.json", test::Manifest("assets", 0, {"resources/Crypt/Gate.json"})},
                 {"resources/Crypt/Gate.json", "{ \"name\": "}}),
         "resources/Crypt/Gate.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is overwritten in each round, so an archive from an earlier case cannot be
        // what Open reads.
        ASSERT_TRUE(Files::WriteAtomic(dir / "bad.bundle", c.bytes));
        std::string why;
        EXPECT_FALSE(ContentBundle::Open(dir / "bad.bundle", why));
        // Checked apart from the search below, because a case with an empty reason asks only that
        // some reason is given.
        EXPECT_FALSE(why.empty());
        // Searching for an empty string succeeds at position 0, so this line tests the wording
        // only for cases that name a fragment.
        EXPECT_NE(why.find(c.because), std::string::npos) << why;
    }
}

// A bundle is taken only as its check describes it: the content plan's files and sizes, its kind and
// content number, its digest.
TEST(BundleTest, ABundleMustBeWhatItsCheckSays) {
    // One sound archive is opened again and again; only the check changes. A case passes when Open
    // agrees with the altered check or refuses with the reason the case names.
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "b.bundle", "assets", 0, kFiles, error)) << error;
    const std::string digest = Sha256Hex(*Files::ReadAll(dir / "b.bundle"));
    // Builds a check that matches the archive exactly. Each case calls it anew and then alters one
    // thing, so no case sees another's change.
    auto planned = [] {
        BundleCheck c;
        c.kind = "assets";
        c.content = 0;
        // The file list is optional and must be given a value before it is dereferenced; an absent
        // list means that there is no plan to compare with, which is another case than an empty
        // one.
        c.files.emplace();
        // The plan records unpacked sizes, taken from the contents in memory and not from the
        // compressed entries.
        for (const auto& [path, bytes] : kFiles) (*c.files)[path] = static_cast<int64_t>(bytes.size());
        return c;
    };
    struct Case {
        const char* name;
        std::function<void(BundleCheck&)> change;
        const char* because;  // empty: taken
    };
    // The margin case plans 1 byte for a model that has 14 and is still taken, so a planned size
    // is a limit with some slack and not an exact match. A file too many and a file too few are
    // both refused.
    const Case cases[] = {
        {"the planned files", [](BundleCheck&) {}, ""},
        {"its digest, in capitals",
         [&](BundleCheck& c) {
             // The digest is appended to the field planned() leaves unset. Being accepted in
             // capitals means that the comparison ignores the case of the hex digits.
             for (char ch : digest) c.sha256 += static_cast<char>(std::toupper(ch));
         },
         ""},
        {"a planned file grown within the margin",
         [](BundleCheck& c) { (*c.files)["models/crypt_gate.obj"] = 1; }, ""},
        {"another digest", [](BundleCheck& c) { c.sha256 = std::string(64, '0'); }, "SHA-256"},
        {"a file the plan does not have", [](BundleCheck& c) { c.files->erase("scenes/Crypt.json"); },
         "'scenes/Crypt.json' is no part of content 0's assets bundle"},
        {"a planned file it lacks", [](BundleCheck& c) { (*c.files)["models/crypt_bell.obj"] = 10; },
         "lacks 'models/crypt_bell.obj'"},
        {"another kind", [](BundleCheck& c) { c.kind = "scenes"; }, "a bundle of assets, not of scenes"},
        {"another content", [](BundleCheck& c) { c.content = 1; }, "content 0, not 1"},
        {"an entry above its bound",
         [](BundleCheck& c) {
             // With the file list gone, the general bound for one entry decides. The scene and the
             // resource are both longer than 16 bytes, while the 14-byte model alone would fit.
             c.files.reset();
             c.maxEntryBytes = 16;
         },
         "more than the 16 allowed"},
        {"no plan at all", [](BundleCheck& c) { c.refusal = "the content plan has no content 0"; },
         "no content 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BundleCheck check = planned();
        c.change(check);
        std::string why;
        auto bundle = ContentBundle::Open(dir / "b.bundle", why, check);
        if (*c.because == '\0') {
            EXPECT_TRUE(bundle) << why;
        } else {
            EXPECT_FALSE(bundle);
            EXPECT_NE(why.find(c.because), std::string::npos) << why;
        }
    }
}

// A few kilobytes that unpack to far more than the plan allows are refused from the sizes the archive
// declares, before anything is unpacked; the same holds against the default bounds.
TEST(BundleTest, AZipBombIsRefusedBeforeItIsUnpacked) {
    TempDir dir;
    const std::string manifest = test::Manifest("scenes", 0, {"scenes/Crypt.json"});
    // The third value of an entry is its unpacked size, here 80 << 20 = 83,886,080 bytes.
    const std::string bomb =
        RawZip({{"bundle.json", manifest}, {"scenes/Crypt.json", kScene, int64_t{80} << 20}});
    // Guards the test itself: the archive has to stay small, more than 400 times below the size it
    // declares, or it would not show what the refusal is for.
    ASSERT_LT(bomb.size(), 200'000u);
    ASSERT_TRUE(Files::WriteAtomic(dir / "bomb.bundle", bomb));
    BundleCheck plan;
    plan.files = std::map<std::string, int64_t>{{"scenes/Crypt.json", 30'000}};
    // The first check plans 30,000 bytes for the scene; the second has no plan, so the built-in
    // bounds have to refuse the same archive.
    for (const BundleCheck& check : {plan, BundleCheck{}}) {
        std::string why;
        EXPECT_FALSE(ContentBundle::Open(dir / "bomb.bundle", why, check));
        // Looks only for the leading digits of 83,886,080, so the test does not depend on the
        // exact last digits. The word "declares" ties the refusal to the stated size.
        EXPECT_NE(why.find("'scenes/Crypt.json' declares 83886"), std::string::npos) << why;
    }
}

TEST(BundleTest, AMountedBundlesSceneLoadsAndItsFilesAreFound) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "c.bundle", "assets", 0, kFiles, error));
    test::World world;
    RegisterGameComponents();
    Engine& e = world.engine;
    // Shows that the model is not among the built-in files; without this the lookup after Mount
    // would prove nothing.
    EXPECT_FALSE(e.resources().ReadFile("models/crypt_gate.obj"));
    auto bundle = ContentBundle::Open(dir / "c.bundle", error);
    ASSERT_TRUE(bundle);
    bundle->Mount(e);
    // Templates are asked for without folder and extension: Crypt/Gate is found in
    // resources/Crypt/Gate.json, while ReadFile takes the full relative path.
    EXPECT_NE(e.resources().LoadTemplate("Crypt/Gate"), nullptr);
    EXPECT_EQ(e.resources().ReadFile("models/crypt_gate.obj"), "v 0 0 0 1 1 1\n");
    ASSERT_TRUE(e.LoadScene("Crypt"));
    EXPECT_NE(e.Find("Gate"), nullptr);
    EXPECT_EQ(e.log().Count(LogLevel::Error, ""), 0u);
}

// Even a bundle taken without the content plan's check never replaces a scene the game ships with.
TEST(BundleTest, AMountedBundleNeverReplacesABuiltInScene) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteBundle(dir / "m.bundle", "scenes", 0,
                            {{"scenes/MainMenu.json", R"({ "objects": [ { "name": "Impostor" } ] })"}},
                            error));
    test::World world;
    RegisterGameComponents();
    Engine& e = world.engine;
    auto bundle = ContentBundle::Open(dir / "m.bundle", error);
    // The archive is sound, so Open accepts it; the clash with a built-in scene is found only when
    // the bundle is mounted into an engine that has one.
    ASSERT_TRUE(bundle) << error;
    bundle->Mount(e);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "would replace a built-in scene"));
    ASSERT_TRUE(e.LoadScene("MainMenu"));
    // The name Impostor occurs only in the bundle's scene, so its absence shows that the built-in
    // MainMenu was the one loaded.
    EXPECT_EQ(e.Find("Impostor"), nullptr);
}

TEST(BundleTest, TheDownloadableContentIsReachableOnlyThroughItsBundle) {
    test::World world;
    RegisterGameComponents();
    Engine& e = world.engine;
    // IsBundled answers where a file belongs, not whether it can be read: it is true here although
    // nothing is mounted and the read on the next line fails.
    EXPECT_TRUE(e.resources().IsBundled("scenes/Cemetery.json"));
    EXPECT_FALSE(e.resources().ReadFile("scenes/Cemetery.json"));
    // The operation has already failed when it is returned; no frame has to run first.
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
    // Makes the parent folders before writing; folders that already exist are no error, so several
    // files can share one. An ASSERT in a lambda leaves only the lambda, so a failed write is
    // reported but does not stop the test.
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((assets / rel).parent_path());
        ASSERT_TRUE(Files::WriteAtomic(assets / rel, text));
    };
    write("bundles.json", R"({ "content": [ { "scenes": ["Crypt"], "resources": [] } ] })");
    write("scenes/Crypt.json", R"({ "objects": [] })");
    // The array is never closed, so whatever parses this scene reports an error. That makes the
    // file a detector for the moment at which the plan is built.
    write("scenes/Town.json", R"({ "objects": [)");  // damaged
    write("models/shared.obj", "v 0 0 0\n");
    EngineConfig c;
    c.assetsDir = assets.path();
    Engine e(c);
    struct Case {
        const char* path;
        bool bundled;
    };
    // Crypt is declared in bundles.json, Town is not, and Nowhere has neither a declaration nor a
    // file; being undeclared is enough for the answer false.
    for (const Case& k : {Case{"scenes/Crypt.json", true}, Case{"scenes/Town.json", false},
                          Case{"scenes/Nowhere.json", false}})
        EXPECT_EQ(e.resources().IsBundled(k.path), k.bundled) << k.path;
    // Has to come before the question about the model, which builds the plan and logs the error on
    // purpose.
    EXPECT_EQ(e.log().Count(LogLevel::Error, ""), 0u) << "the scenes were read for the plan";
    // A model is not listed in bundles.json, so its place follows from which scenes use it. This
    // question therefore makes the engine read all the scenes, the damaged one included.
    EXPECT_FALSE(e.resources().IsBundled("models/shared.obj"));
    EXPECT_GE(e.log().Count(LogLevel::Error, ""), 1u) << "the plan meets the damaged scene";
}

// A content folder of its own: which files go with the downloadable scene.
TEST(ContentPlanTest, TheAssetBundleTakesWhatOnlyTheBundledScenesUse) {
    // The files are chosen so that each rule has its example: crypt_only is used by the crypt
    // alone, shared by both scenes, bell only through the declared resource, and gate_icon only
    // through a template that is not declared.
    TempDir assets;
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((assets / rel).parent_path());
        ASSERT_TRUE(Files::WriteAtomic(assets / rel, text));
    };
    write("bundles.json", R"({ "content": [ { "scenes": ["Crypt"], "resources": ["resources/Crypt/Bell.json"] } ] })");
    write("scenes/Crypt.json", R"({ "objects": [ { "name": "A", "template": "Crypt/Gate",
        "components": [ { "type": "ModelRenderer", "model": "crypt_only" }, { "type": "ModelRenderer", "model": "shared" } ] } ] })");
    // Town is what keeps the shared model built in: a single use by a scene outside the bundle is
    // enough.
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
    // Vectors compare in order, so the expected lists also fix the order of the plan's paths,
    // which are relative to the content folder.
    EXPECT_EQ(plans[0].sceneFiles, (std::vector<std::string>{"scenes/Crypt.json"}));
    // The template stays built in (code may load any resource by name), and so does the sprite it
    // names; the model only the crypt shows goes, and the declared resource with what it names.
    EXPECT_EQ(plans[0].assetFiles,
              (std::vector<std::string>{"models/bell.obj", "models/crypt_only.obj", "resources/Crypt/Bell.json"}));

    // The same folder is now given to an engine, to show that lookups follow the plan just
    // checked.
    EngineConfig c;
    c.assetsDir = assets.path();
    Engine e(c);
    EXPECT_FALSE(e.GetSceneByName("Crypt"));
    EXPECT_TRUE(e.LoadSceneAsync("Crypt")->failed());
    EXPECT_FALSE(e.LoadSceneAsync("Town")->failed());
    EXPECT_TRUE(e.resources().IsBundled("models/crypt_only.obj"));
    EXPECT_FALSE(e.resources().IsBundled("models/shared.obj"));
    // The file lies in the assets folder, yet the read fails: a bundled file is hidden until its
    // bundle is mounted, so a development tree behaves like a release.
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
    // The backend's ownership moves to the service below; this plain pointer is kept for counting
    // requests and is valid only as long as the service holds that backend.
    ScriptedWeb* scripted = web.get();
    scripted->Answer("https://content.example/c.bundle", {200, *Files::ReadAll(dir / "c.bundle")});
    e.Service<WebRequests>().SetBackend(std::move(web));
    // The folder has to exist before the damaged file is put into it.
    ASSERT_TRUE(cache.IsReady());
    // Puts a file that is no archive where the cache will look. The address and the number must be
    // those of the request below, or the request would not meet this file.
    ASSERT_TRUE(Files::WriteAtomic(cache.PathFor("https://content.example/c.bundle", 4), "garbage"));
    auto r = cache.Request("https://content.example/c.bundle", 4);
    // The scripted backend answers at once, so finding the damage, fetching anew and storing the
    // result are all over when Request returns.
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

// The cache folder is placed below a regular file, where no folder can be created. The request
// must come back already failed, not wait for a transfer.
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

// Polls about once a millisecond and gives up after ms rounds, returning false if the request is
// still open. It runs no frames, so it suits only requests that end without FrameStart; the sleeps
// may take longer than asked, so the limit is approximate.
bool Wait(const std::shared_ptr<WebRequest>& r, int ms = 5000) {
    for (int i = 0; i < ms && !r->isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r->isDone();
}

TEST(WebTest, FileAddressesAreReadAndRedirectsNeverLeadOntoTheDisk) {
    TempDir dir;
    const std::string body(50000, 'n');
    ASSERT_TRUE(Files::WriteAtomic(dir / "src.bin", body));
    test::World world;
    WebRequests& web = world.engine.Service<WebRequests>();

    // The same file is fetched directly first. That shows it can be read, so the failure of the
    // redirected request further down is due to the redirect.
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
    // A missing output file counts as empty text, so the check holds whether nothing was written
    // or something else was; only the file's own contents would fail it.
    EXPECT_NE(Files::ReadAll(dir / "out3.bin").value_or(""), body);
}

TEST(WebTest, EveryTransferEndsByItsDeadline) {
    struct Rule {
        int64_t expected;
        double seconds;
    };
    // Both rows fit a floor of 60 s plus one second for each 16 KiB expected: 16 * 1024 * 30 bytes
    // add 30 s, which makes 90.
    for (const Rule r : {Rule{0, 60}, Rule{16 * 1024 * 30, 90}}) {
        WebLimits l;
        l.expectedBytes = r.expected;
        EXPECT_DOUBLE_EQ(l.DeadlineSeconds(), r.seconds) << r.expected << " bytes";
    }
    // A server that trickles a byte every 0.4 s never counts as stalled; the deadline ends it.
    TempDir dir;
    test::ContentServer server;
    // At 0.4 s a byte the 1000 bytes would take about 400 s, so the transfer cannot finish before
    // the deadline.
    server.Serve("slow", std::string(1000, 's'));
    server.SetFault("slow", test::ContentServer::Fault::Trickle);
    test::World world;
    WebLimits limits;
    limits.lowSpeedSeconds = 1;
    // No expected size is set, so the deadline is the floor alone, the 2 s that the error text
    // must name. The low-speed limit is shorter still, which is why the error is checked for the
    // deadline and not for a stall.
    limits.deadlineFloorSeconds = 2;
    auto r = world.engine.Service<WebRequests>().Get(server.Url("slow"), dir / "slow.part", limits);
    ASSERT_TRUE(Wait(r, 8000));
    EXPECT_TRUE(r->failed());
    EXPECT_NE(r->error().find("deadline of 2 s"), std::string::npos) << r->error();
    EXPECT_LT(r->elapsedSeconds(), 5.0);
}

// A backend that never ends a transfer (stuck in the system) does not hold the game: past the deadline
// and its grace the service ends the request itself.
TEST(WebTest, AStuckTransferIsEndedByTheServiceAfterItsDeadline) {
    test::World world;
    WebRequests& web = world.engine.Service<WebRequests>();
    auto scripted = std::make_unique<ScriptedWeb>();
    // With hold set the answer is never completed, so the only thing that can end the request is
    // the service.
    scripted->Answer("https://content.example/stuck", {200, "body", "", /*hold=*/true});
    web.SetBackend(std::move(scripted));
    WebLimits limits;
    limits.deadlineFloorSeconds = 0.2;
    TempDir dir;
    auto r = web.Get("https://content.example/stuck", dir / "stuck.part", limits);
    // A frame before the deadline must leave the request alone.
    web.FrameStart();
    EXPECT_FALSE(r->isDone()) << "ended before its deadline";
    // The elapsed time runs on without frames. The loop waits for the deadline of 0.2 s, the grace
    // and 0.05 s more, so that the next frame is clearly past both.
    while (r->elapsedSeconds() < 0.2 + WebRequests::kGraceSeconds + 0.05)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The service gets to end the overdue request in this frame; the sleeping above does not do
    // it.
    web.FrameStart();
    ASSERT_TRUE(r->isDone());
    EXPECT_TRUE(r->failed());
    EXPECT_NE(r->error().find("deadline"), std::string::npos) << r->error();
}

// A file address that is not a regular file (a FIFO that nobody writes, a folder) fails at once, and
// the game can close while it is asked for.
TEST(WebTest, AFileAddressMustBeARegularFile) {
    TempDir dir;
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here, so the kind of file has to be looked at before a read can hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder");
    for (const char* target : {"fifo", "folder"}) {
        SCOPED_TRACE(target);
        const auto started = std::chrono::steady_clock::now();
        {
            // The world lives in its own block so that its shutdown falls inside the measured
            // time; a worker stuck on the FIFO would show up as a slow destructor.
            test::World world;
            auto r = world.engine.Service<WebRequests>().Get("file://" + (dir / target).string(),
                                                             dir / "out.part");
            ASSERT_TRUE(Wait(r, 3000));
            EXPECT_TRUE(r->failed());
            EXPECT_NE(r->error().find("not a regular file"), std::string::npos) << r->error();
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 3.0);
    }
}

}  // namespace
}  // namespace nb

namespace nb {
namespace {

// The free-space check and the download's size limit trust the sizes the boot scene declares: the
// bundles the build packs must fit in them.
TEST(BundleTest, TheDeclaredContentSizesCoverTheBuiltBundles) {
    // Sizes are compared in megabytes of 1024 * 1024 bytes, so a declared 5 covers a bundle of up
    // to 5,242,880 bytes; an equal size still passes.
    TempDir data;
    test::FlowWorld w(data.path());
    w.LoadBoot();
    ASSERT_NE(w.assets, nullptr);
    struct Case {
        const char* bundle;
        float declared;  // megabytes
        const char* field;
    };
    // Both lists are indexed at 0 below, which is undefined on an empty vector, so the test has to
    // stop here if either has no entry.
    ASSERT_FALSE(w.assets->SceneSize.empty());
    ASSERT_FALSE(w.assets->BandleSize.empty());
    for (const Case c : {Case{"content0-scenes.bundle", w.assets->SceneSize[0], "SceneSize"},
                         Case{"content0-assets.bundle", w.assets->BandleSize[0], "BandleSize"}}) {
        const double built = static_cast<double>(fs::file_size(fs::path(NB_TEST_CONTENT_DIR) / c.bundle)) / (1024.0 * 1024.0);
        EXPECT_LE(built, c.declared) << c.bundle << " is " << built << " MB: raise AssetsManager." << c.field
                                     << " in assets/scenes/Boot.json to at least that";
    }
}

// The packed plan beside the built bundles tells their true sizes, digests and files (what a release puts
// into the boot scene's record); a digest the record carries is the packed bundle's.
TEST(BundleTest, ThePackedPlanDescribesTheBuiltBundles) {
    // Compares three sources: the plan file packed beside the bundles, the archives themselves,
    // and what the boot scene and the current assets say.
    TempDir data;
    test::FlowWorld w(data.path());
    w.LoadBoot();
    ASSERT_NE(w.assets, nullptr);
    const fs::path dir(NB_TEST_CONTENT_DIR);
    std::string error;
    auto text = Files::ReadAll(dir / "content-plan.json", &error);
    ASSERT_TRUE(text) << error;
    auto doc = DataDocument::Parse(*text, &error);
    ASSERT_TRUE(doc) << error;
    DataNode entry = doc->root().Member("content")[0];
    // The entry was taken by its position; this makes sure that it is also content number 0, which
    // ForContent is asked about below.
    ASSERT_EQ(entry.Member("content").AsInt(), 0);
    struct Case {
        const char* kind;
        // A reference to the boot scene's own list, so w has to outlive the loop.
        const std::vector<std::string>& recorded;
    };
    for (const Case c : {Case{"scenes", w.assets->SceneSha256}, Case{"assets", w.assets->BandleSha256}}) {
        SCOPED_TRACE(c.kind);
        DataNode b = entry.Member(c.kind);
        const auto archive = Files::ReadAll(dir / std::string(b.Member("bundle").AsString()));
        ASSERT_TRUE(archive);
        // Compared as text, so the plan must spell the digest with the same letter case as
        // Sha256Hex.
        EXPECT_EQ(b.Member("sha256").AsString(), Sha256Hex(*archive));
        EXPECT_EQ(b.Member("bytes").AsInt(), static_cast<int64_t>(archive->size()));
        std::map<std::string, int64_t> files;
        for (std::string_view k : b.Member("files").Keys())
            files[std::string(k)] = b.Member("files").Member(k).AsInt();
        // The expected files and sizes are worked out anew from the assets the engine sees, so
        // bundles packed before an asset changed in size or place fail here. If there is no plan
        // for the content, value() throws and the test fails.
        EXPECT_EQ(files, BundleCheck::ForContent(w.engine.resources(), 0, c.kind).files.value());
        // A record without a digest is allowed and skips the comparison; the list is tested for
        // being empty before its first element is read.
        if (!c.recorded.empty() && !c.recorded[0].empty()) {
            EXPECT_EQ(c.recorded[0], b.Member("sha256").AsString())
                << "the boot scene's digest is not the built bundle's";
        }
    }
}

}  // namespace
}  // namespace nb
