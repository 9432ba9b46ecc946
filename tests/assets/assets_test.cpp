// Every model, sprite and sound the content names exists: a model as assets/models/<name>.obj, a sprite as
// assets/sprites/<name>.png (with a sound nine-slice sidecar where there is one), a sound as a built-in
// clip or a file under assets/audio/. The files are also checked to be what the front end can read.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/audio/sound_bank.h"

namespace nb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Walks the JSON under scenes and resources, gathers the models, sprites and sounds it names, and
// checks that each one is there. Collect does the walk and notes where each name was found;
// CollectContent adds the names that the walk cannot see. The tests pass these lists to Missing
// with their own rule for what exists, so that one failure lists all the gaps. Models and images
// that do exist are then opened by ObjFault and PngSize to see that their contents can be used.
const fs::path kAssets = NB_TEST_ASSETS_DIR;

// Members whose string values (or arrays of strings) name sprites. A component with a new sprite-valued
// field: add the field's name here.
const std::set<std::string> kSpriteMembers = {"sprite", "BeamMask", "OffMask", "OnSprite", "OffSprite", "Icons"};
// Members whose values name a sprite inside a folder.
const std::map<std::string, std::string> kSpriteFolders = {{"WorldIcon", "LocationIcons/"}};
// Component fields that share a name above but name something else (the world window's tile template).
const std::set<std::pair<std::string, std::string>> kNotSprites = {{"SelectWorldWindow", "WorldIcon"}};

struct Use {
    std::string name;
    std::string where;  // file and member path
};

// Names are kept once per use, repeats included; Missing and the tests drop the repeats when they
// report or open files.
struct Uses {
    std::vector<Use> models, sprites, clips;
    // Textures cameras draw into ("targetTexture"): an image may show one by naming it as its sprite.
    std::set<std::string> renderTextures;
};

// With exceptions off, a file that cannot be read or parsed gives a discarded value, which is
// neither an object nor an array.
json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, /*allow_exceptions*/ false);
}

// Goes down through objects and arrays and builds the path as it goes, in the form
// file.member[0].member. Strings and numbers match neither branch, which ends the descent.
void Collect(const json& node, const std::string& where, Uses& uses) {
    if (node.is_object()) {
        // The type decides how some members are read. Where it is present it must be a string,
        // since value() throws on another kind.
        const std::string type = node.value("type", "");
        const bool playlist = type == "PlaylistController";
        for (const auto& [key, value] : node.items()) {
            const std::string at = where + "." + key;
            // This leaves out the whole member, including anything nested in it.
            if (kNotSprites.count({type, key})) continue;
            if (key == "model" && value.is_string()) uses.models.push_back({value, at});
            if (key == "targetTexture" && value.is_string() && !value.get<std::string>().empty())
                uses.renderTextures.insert(value.get<std::string>());
            // A member may hold one sprite or a list of them. An empty single name means no sprite
            // and is passed over.
            if (kSpriteMembers.count(key)) {
                if (value.is_string() && !value.get<std::string>().empty()) uses.sprites.push_back({value, at});
                if (value.is_array())
                    for (const auto& v : value)
                        if (v.is_string()) uses.sprites.push_back({v, at});
            }
            // The content gives only the last part of the name: a WorldIcon of "a" is looked up as
            // "LocationIcons/a".
            if (auto f = kSpriteFolders.find(key); f != kSpriteFolders.end() && value.is_string())
                uses.sprites.push_back({f->second + value.get<std::string>(), at});
            // Only a PlaylistController's channels hold tracks; a member called channels on
            // another type is walked like any other.
            if (playlist && key == "channels" && value.is_array())
                for (const auto& c : value)
                    if (c.contains("track") && c["track"].is_string() && !c["track"].get<std::string>().empty())
                        uses.clips.push_back({c["track"], at});
            // Members that were read above are walked too, because an asset name can sit at any
            // depth.
            Collect(value, at, uses);
        }
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) Collect(node[i], where + "[" + std::to_string(i) + "]", uses);
    }
}

Uses CollectContent() {
    Uses uses;
    for (const char* dir : {"scenes", "resources"})
        for (const auto& e : fs::recursive_directory_iterator(kAssets / dir))
            if (e.path().extension() == ".json")
                Collect(ReadJson(e.path()), fs::relative(e.path(), kAssets).generic_string(), uses);
    // The walk has been through this file too, but it does not take clip members, so the events
    // are read here. The "events" member must exist, because [] on a const json does not add a
    // missing key.
    const json audio = ReadJson(kAssets / "resources" / "Audio.json");
    for (const auto& [event, e] : audio["events"].items())
        if (e.contains("clip")) uses.clips.push_back({e["clip"], "resources/Audio.json.events." + event});
    // The window icon is added by hand, so it is checked even if no JSON file names it.
    uses.sprites.push_back({"app_icon", "the window icon"});
    return uses;
}

// Returns one line for each missing name, with the first place that uses it, or an empty string
// when nothing is missing. A name enters the set only once it has failed the check, so later uses
// of it are not listed again.
std::string Missing(const std::vector<Use>& uses, const std::function<bool(const std::string&)>& exists) {
    std::ostringstream out;
    std::set<std::string> reported;
    for (const Use& u : uses)
        if (!exists(u.name) && reported.insert(u.name).second) out << "  " << u.name << " (" << u.where << ")\n";
    return out.str();
}

// Width and height of an RGBA PNG, or {0, 0} for anything else.
std::array<uint32_t, 2> PngSize(const fs::path& file) {
    // The first 26 bytes are enough: the signature, the head of the IHDR chunk, the width at 16,
    // the height at 20, then the bit depth and the colour type. A shorter file makes the read fail
    // and so counts as no PNG.
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 26> h{};
    in.read(reinterpret_cast<char*>(h.data()), h.size());
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in || !std::equal(kSignature, kSignature + 8, h.begin()) || std::string(h.begin() + 12, h.begin() + 16) != "IHDR")
        return {0, 0};
    // PNG stores numbers with the highest byte first: 0, 0, 1, 0 gives 256. Each byte is widened
    // before the shift so that the top one cannot run into an int's sign bit.
    auto be32 = [&](int at) {
        return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | h[at + 3];
    };
    // Depth 8 with colour type 6 is red, green, blue and alpha at one byte each. A palette or grey
    // image gives {0, 0}, though it is a valid PNG.
    const bool rgba8 = h[24] == 8 && h[25] == 6;
    return rgba8 ? std::array<uint32_t, 2>{be32(16), be32(20)} : std::array<uint32_t, 2>{0, 0};
}

// Why a model file cannot be drawn; empty when it can.
std::string ObjFault(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::size_t vertices = 0, faces = 0, n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        // All six numbers are needed, since the colour is stored with the vertex. The first three
        // are the position and may have any value.
        if (kind == "v") {
            double v[6];
            for (double& x : v)
                if (!(s >> x)) return "line " + std::to_string(n) + ": a vertex needs x y z r g b";
            for (int i = 3; i < 6; ++i)
                if (v[i] < 0 || v[i] > 1) return "line " + std::to_string(n) + ": a colour outside 0..1";
            ++vertices;
        } else if (kind == "f") {
            long index = 0;
            int corners = 0;
            // Only plain indices are read. In "f 1/1/1 2/2/2 3/3/3" the first slash ends the loop
            // after one corner, so the line is refused for having too few.
            while (s >> index) {
                // Indices count from 1 and may only point to vertices already read: after three
                // vertices, 4 is out of range, and so are 0 and the negative, relative form.
                if (index < 1 || static_cast<std::size_t>(index) > vertices)
                    return "line " + std::to_string(n) + ": face index " + std::to_string(index) + " out of range";
                ++corners;
            }
            if (corners < 3) return "line " + std::to_string(n) + ": a face needs three corners";
            ++faces;
        }
    }
    // A file with vertices alone would draw nothing, and one that could not be opened ends here as
    // well.
    return faces ? "" : "no faces";
}

TEST(ContentAssets, EveryModelTheContentNamesIsADrawableMesh) {
    const Uses uses = CollectContent();
    // An empty list would let the checks below pass without looking at anything.
    ASSERT_FALSE(uses.models.empty());
    const std::string missing =
        Missing(uses.models, [](const std::string& m) { return fs::is_regular_file(kAssets / "models" / (m + ".obj")); });
    EXPECT_EQ(missing, "") << "models without a file under assets/models (add them to tools/art):\n" << missing;
    std::set<std::string> checked;
    for (const Use& u : uses.models) {
        const fs::path file = kAssets / "models" / (u.name + ".obj");
        // Opens each file once, and leaves out the absent ones because Missing has already
        // reported them.
        if (!checked.insert(u.name).second || !fs::is_regular_file(file)) continue;
        EXPECT_EQ(ObjFault(file), "") << file;
    }
}

TEST(ContentAssets, EverySpriteTheContentNamesIsAnRgbaImage) {
    const Uses uses = CollectContent();
    ASSERT_FALSE(uses.sprites.empty());
    // A name that a camera draws into counts as present, because its picture is made while the
    // game runs and has no file.
    const std::string missing = Missing(uses.sprites, [&](const std::string& s) {
        return fs::is_regular_file(kAssets / "sprites" / (s + ".png")) || uses.renderTextures.count(s);
    });
    EXPECT_EQ(missing, "") << "sprites without a file under assets/sprites (add them to tools/art):\n" << missing;
    std::set<std::string> checked;
    for (const Use& u : uses.sprites) {
        const fs::path file = kAssets / "sprites" / (u.name + ".png");
        if (!checked.insert(u.name).second || !fs::is_regular_file(file)) continue;
        EXPECT_NE(PngSize(file)[0], 0u) << file << ": not an 8-bit RGBA PNG";
    }
}

TEST(ContentAssets, NineSliceBordersFitTheirSprites) {
    int sidecars = 0;
    for (const auto& e : fs::recursive_directory_iterator(kAssets / "sprites")) {
        if (e.path().extension() != ".json") continue;
        ++sidecars;
        SCOPED_TRACE(e.path().string());
        const json j = ReadJson(e.path());
        // A sidecar that did not parse is stopped here too, as a discarded value is not an object.
        ASSERT_TRUE(j.is_object() && j.contains("border") && j["border"].is_array() && j["border"].size() == 4);
        // The image sits beside its sidecar under the same name, with .png in place of .json.
        const auto size = PngSize(fs::path(e.path()).replace_extension(".png"));
        ASSERT_NE(size[0], 0u) << "no image beside the sidecar";
        std::array<long, 4> b{};  // left, bottom, right, top
        for (std::size_t i = 0; i < 4; ++i) {
            // Checked before the conversion to long, which would cut off a fraction without a
            // word.
            ASSERT_TRUE(j["border"][i].is_number_integer());
            b[i] = j["border"][i];
            EXPECT_GE(b[i], 0);
        }
        // Strictly less, so at least one pixel is left to stretch between the borders: with 10 on
        // both sides the image must be at least 21 wide.
        EXPECT_LT(b[0] + b[2], static_cast<long>(size[0]));
        EXPECT_LT(b[1] + b[3], static_cast<long>(size[1]));
    }
    // Without this, a folder with no sidecars would pass with nothing checked.
    EXPECT_GT(sidecars, 0);
}

TEST(ContentAssets, EverySoundAndWorldMusicTheContentNamesIsThere) {
    Uses uses = CollectContent();
    ASSERT_FALSE(uses.clips.empty());
    // Each world starts its music with the event "PlayMusic" + its id: it must exist and name a loop.
    const json levels = ReadJson(kAssets / "resources" / "LevelsEditor.json");
    const json audio = ReadJson(kAssets / "resources" / "Audio.json");
    // The tutorial world is stored apart from the others, so it is added to a copy of the list and
    // held to the same rule.
    std::vector<json> worlds(levels["Worlds"].begin(), levels["Worlds"].end());
    worlds.push_back(levels["TutorialWorld"]);
    for (const json& w : worlds) {
        const std::string event = "PlayMusic" + std::to_string(w.value("WorldId", 0));
        SCOPED_TRACE(w.value("SceneName", "?") + ": " + event);
        ASSERT_TRUE(audio["events"].contains(event));
        // World music has to be a built-in clip; a file under assets/audio does not satisfy this
        // check, though it does for the other sounds below.
        const fe::ClipInfo* clip = fe::FindBuiltInClip(audio["events"][event].value("clip", ""));
        // Stops the test on a null clip, which the next line would otherwise read through.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->kind, fe::ClipKind::Loop);
    }
    // A sound may come from any of three places: the built-in clips, a .wav file or an .ogg file.
    const std::string missing = Missing(uses.clips, [](const std::string& c) {
        return fe::FindBuiltInClip(c) != nullptr || fs::is_regular_file(kAssets / "audio" / (c + ".wav")) ||
               fs::is_regular_file(kAssets / "audio" / (c + ".ogg"));
    });
    EXPECT_EQ(missing, "") << "sounds with neither a built-in clip (src/frontend/audio/sound_bank.cpp) nor a file "
                              "under assets/audio:\n"
                           << missing;
}

}  // namespace
}  // namespace nb
