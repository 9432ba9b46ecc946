// Which content files go into the downloadable content bundles instead of the built-in content.
//
// assets/bundles.json names, per content number, the scenes that are downloaded and any resources that
// go with them explicitly:
//     { "content": [ { "scenes": ["Cemetery"], "resources": [] } ] }
// A content's asset bundle also takes every other file (models, sprites, sounds) that only its scenes use:
// a file is used by a scene or resource when one of its strings names the file's path without extension
// below a top folder of the content ("cemetery_gate" names models/cemetery_gate.obj).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nb {

struct ContentPlan {
    int content = 0;
    std::vector<std::string> scenes;      // scene names ("Cemetery")
    std::vector<std::string> sceneFiles;  // "scenes/Cemetery.json"
    std::vector<std::string> assetFiles;  // paths relative to the content folder
    // Bytes of each of those files as the content folder holds them (PlanContent only): what a
    // downloaded bundle of this content may unpack to.
    std::map<std::string, int64_t> bytes;
};

// The declared scenes and resources only (reads bundles.json, nothing else); empty without the file.
std::vector<ContentPlan> ReadDeclaredContent(const std::filesystem::path& assetsDir,
                                             std::vector<std::string>* errors = nullptr);

// The whole plan: the declared files and the files only the bundled scenes use. Errors name the file.
std::vector<ContentPlan> PlanContent(const std::filesystem::path& assetsDir, std::vector<std::string>* errors);

}  // namespace nb
