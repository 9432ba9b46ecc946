// Working out the downloadable content's files: the declared scenes and resources, and the files that
// only those scenes use.
#include "platform/content_plan.h"

#include <algorithm>
#include <functional>
#include <map>

#include "platform/data.h"
#include "platform/files.h"

namespace nb {

namespace fs = std::filesystem;

namespace {

// Folders whose files are named by content without their extension.
constexpr const char* kNamedFolders[] = {"resources", "models", "sprites", "sounds", "music", "audio"};

// Forward slashes on every platform, so that the results compare equal to paths such as
// "scenes/Cemetery.json" and to prefixes such as "resources/".
std::string Relative(const fs::path& file, const fs::path& root) {
    return fs::relative(file, root).generic_string();
}

// Gathers the string values at any depth. Member names are only followed, not collected, so a file
// mentioned as a key does not count as used.
void CollectStrings(const DataNode& n, std::vector<std::string>& out) {
    switch (n.kind()) {
        case DataNode::Kind::String:
            out.emplace_back(n.AsString());
            break;
        case DataNode::Kind::Array:
            for (std::size_t i = 0; i < n.size(); ++i) CollectStrings(n[i], out);
            break;
        case DataNode::Kind::Object:
            for (std::string_view k : n.Keys()) CollectStrings(n.Member(k), out);
            break;
        default:
            break;
    }
}

}  // namespace

// A missing bundles.json is normal and gives an empty list without an error. An unreadable or
// malformed one gives an empty list too, but says why.
std::vector<ContentPlan> ReadDeclaredContent(const fs::path& assetsDir, std::vector<std::string>* errors) {
    std::vector<ContentPlan> plans;
    const fs::path file = assetsDir / "bundles.json";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return plans;
    auto fail = [&](const std::string& what) {
        if (errors) errors->push_back("bundles.json: " + what);
        return std::vector<ContentPlan>{};
    };
    std::string error;
    auto text = Files::ReadAll(file, &error);
    if (!text) return fail(error);
    auto doc = DataDocument::Parse(*text, &error);
    if (!doc) return fail(error);
    DataNode content = doc->root().Member("content");
    // A root that is not an object also ends here, because Member then gives a missing node, which
    // is not an array.
    if (!content.IsArray()) return fail("expected an object with a \"content\" array");
    for (std::size_t i = 0; i < content.size(); ++i) {
        ContentPlan p;
        // The content number is the position in the array, so reordering the entries renumbers the
        // contents.
        p.content = static_cast<int>(i);
        DataNode scenes = content[i].Member("scenes"), resources = content[i].Member("resources");
        // A missing or non-array list runs the loop zero times, and elements that are not strings
        // are skipped without an error.
        for (std::size_t j = 0; scenes.IsArray() && j < scenes.size(); ++j)
            if (scenes[j].IsString()) {
                p.scenes.emplace_back(scenes[j].AsString());
                p.sceneFiles.push_back("scenes/" + p.scenes.back() + ".json");
            }
        for (std::size_t j = 0; resources.IsArray() && j < resources.size(); ++j)
            if (resources[j].IsString()) p.assetFiles.emplace_back(resources[j].AsString());
        plans.push_back(std::move(p));
    }
    return plans;
}

// Follows names from file to file twice: first from everything built in, then from each content's
// own files. What the second walk reaches and the first does not goes into that content's bundle.
std::vector<ContentPlan> PlanContent(const fs::path& assetsDir, std::vector<std::string>* errors) {
    std::vector<ContentPlan> plans = ReadDeclaredContent(assetsDir, errors);
    if (plans.empty()) return plans;

    // Every content file, indexed by "<folder>/<path without extension>" for the name look-up.
    std::map<std::string, std::vector<std::string>> byName;
    std::vector<std::string> allFiles;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(assetsDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const std::string rel = Relative(it->path(), assetsDir);
        allFiles.push_back(rel);
        fs::path noExt = fs::path(rel).replace_extension();
        // One name can stand for several files: models/gate.obj and models/gate.png share the key
        // "models/gate", and naming it takes both.
        byName[noExt.generic_string()].push_back(rel);
    }
    // Directory order is unspecified; sorting gives the built-in roots a fixed order.
    std::sort(allFiles.begin(), allFiles.end());

    // The files a JSON file names, directly.
    std::map<std::string, std::vector<std::string>> names;
    // Results are kept per file, so each file is parsed once and a broken one is reported once.
    // The returned reference stays valid while more entries are added, as a std::map does not move
    // its elements.
    auto namedBy = [&](const std::string& rel) -> const std::vector<std::string>& {
        auto it = names.find(rel);
        if (it != names.end()) return it->second;
        std::vector<std::string> found;
        if (rel.size() > 5 && rel.ends_with(".json")) {
            std::string error;
            auto text = Files::ReadAll(assetsDir / rel, &error);
            auto doc = text ? DataDocument::Parse(*text, &error) : std::nullopt;
            if (!doc) {
                // A file that cannot be read or parsed counts as naming nothing, and the planning
                // goes on.
                if (errors) errors->push_back(rel + ": " + error);
            } else {
                std::vector<std::string> strings;
                CollectStrings(doc->root(), strings);
                for (const std::string& s : strings) {
                    // An empty string names no file, and one with ".." could point outside its
                    // folder.
                    if (s.empty() || s.find("..") != std::string::npos) continue;
                    // The same string is tried in each folder, so "gate" can bring in both
                    // models/gate.obj and sounds/gate.wav.
                    for (const char* folder : kNamedFolders)
                        if (auto f = byName.find(std::string(folder) + "/" + s); f != byName.end())
                            found.insert(found.end(), f->second.begin(), f->second.end());
                }
            }
        }
        return names.emplace(rel, std::move(found)).first->second;
    };
    auto reach = [&](const std::vector<std::string>& roots) {
        std::set<std::string> seen;
        std::vector<std::string> stack(roots.begin(), roots.end());
        while (!stack.empty()) {
            std::string f = stack.back();
            stack.pop_back();
            // A file already seen is not expanded again, which ends the walk when files name each
            // other in a circle.
            if (!seen.insert(f).second) continue;
            for (const std::string& n : namedBy(f)) stack.push_back(n);
        }
        return seen;
    };

    // Gathered over all contents before any walk, so that one content does not pick up as a
    // by-product what another declares.
    std::set<std::string> declared;
    for (const ContentPlan& p : plans) {
        declared.insert(p.sceneFiles.begin(), p.sceneFiles.end());
        declared.insert(p.assetFiles.begin(), p.assetFiles.end());
    }
    // The built-in content's roots: every other scene, and every resource (code loads them by name).
    std::vector<std::string> builtInRoots;
    for (const std::string& f : allFiles)
        if ((f.starts_with("scenes/") || f.starts_with("resources/")) && !declared.count(f))
            builtInRoots.push_back(f);
    const std::set<std::string> builtIn = reach(builtInRoots);

    // A file that two contents use and nothing built in reaches goes into both bundles, so each
    // works without the other.
    for (ContentPlan& p : plans) {
        std::vector<std::string> roots = p.sceneFiles;
        roots.insert(roots.end(), p.assetFiles.begin(), p.assetFiles.end());
        // Explicitly declared resources start in the set and are not filtered, so they stay even
        // if built-in content names them. The set also removes duplicates.
        std::set<std::string> files(p.assetFiles.begin(), p.assetFiles.end());
        for (const std::string& f : reach(roots))
            if (!builtIn.count(f) && !declared.count(f) && !f.starts_with("scenes/")) files.insert(f);
        p.assetFiles.assign(files.begin(), files.end());
        for (const auto* list : {&p.sceneFiles, &p.assetFiles})
            for (const std::string& f : *list) {
                std::error_code sizeError;
                const auto size = fs::file_size(assetsDir / f, sizeError);
                // A declared file that does not exist gets size 0 and stays in the plan.
                p.bytes[f] = sizeError ? 0 : static_cast<int64_t>(size);
            }
    }
    return plans;
}

}  // namespace nb
