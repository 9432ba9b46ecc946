// Build tool: packs each downloadable content of assets/bundles.json into its scene bundle and its asset
// bundle ("content<N>-scenes.bundle", "content<N>-assets.bundle").
#include <cstdio>
#include <map>
#include <string>

#include "platform/bundles.h"
#include "platform/content_plan.h"
#include "platform/files.h"

// Plans the downloadable contents from the assets folder and writes two bundles for each, one of
// scene files and one of asset files. Planning errors are printed together before the tool gives
// up, while packing stops at the first file that cannot be read or written and leaves the bundles
// finished so far in place. Wrong usage exits with 2 and a failure with 1, so a build can stop on
// either.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: nb_pack_content ASSETS_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path assets = argv[1], out = argv[2];
    std::vector<std::string> errors;
    std::vector<nb::ContentPlan> plans = nb::PlanContent(assets, &errors);
    for (const std::string& e : errors) std::fprintf(stderr, "nb_pack_content: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (const nb::ContentPlan& p : plans) {
        auto pack = [&](const char* kind, const std::vector<std::string>& files) {
            // Keyed by the path relative to the assets folder, as the plan gives it. The map sorts
            // its keys, so the order of files in the plan does not matter here.
            std::map<std::string, std::string> content;
            for (const std::string& f : files) {
                std::string error;
                auto bytes = nb::Files::ReadAll(assets / f, &error);
                if (!bytes) {
                    std::fprintf(stderr, "nb_pack_content: %s\n", error.c_str());
                    return false;
                }
                content[f] = std::move(*bytes);
            }
            const auto file = out / ("content" + std::to_string(p.content) + "-" + kind + ".bundle");
            std::string error;
            if (!nb::WriteBundle(file, kind, p.content, content, error)) {
                std::fprintf(stderr, "nb_pack_content: %s: %s\n", file.c_str(), error.c_str());
                return false;
            }
            std::printf("content %d %s: %zu files, %ju bytes\n", p.content, kind, content.size(),
                        static_cast<uintmax_t>(std::filesystem::file_size(file, ec)));
            return true;
        };
        if (!pack("scenes", p.sceneFiles) || !pack("assets", p.assetFiles)) return 1;
    }
    return 0;
}
