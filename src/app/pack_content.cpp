// Build tool: packs each downloadable content of assets/bundles.json into its scene bundle and its asset
// bundle ("content<N>-scenes.bundle", "content<N>-assets.bundle"), and writes the packed plan beside them
// ("content-plan.json": each bundle's size, SHA-256 and files), where a release takes the digests for
// the boot scene's record from.
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/bundles.h"
#include "platform/content_plan.h"
#include "platform/files.h"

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
    nlohmann::ordered_json packed;
    // Set before the loop so that a run without plans still writes an empty array rather than no
    // key.
    packed["content"] = nlohmann::json::array();
    for (const nb::ContentPlan& p : plans) {
        nlohmann::ordered_json entry;
        entry["content"] = p.content;
        auto pack = [&](const char* kind, const std::vector<std::string>& files) {
            // Keyed by path: a file listed twice is packed once, and the record lists its files in
            // sorted order.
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
            // The digest must match the file on disk, container bytes included, so it is not taken
            // from the contents in memory.
            auto archive = nb::Files::ReadAll(file, &error);
            if (!archive) {
                std::fprintf(stderr, "nb_pack_content: %s\n", error.c_str());
                return false;
            }
            nlohmann::ordered_json b;
            b["bundle"] = file.filename().string();
            b["bytes"] = archive->size();
            b["sha256"] = nb::Sha256Hex(*archive);
            b["files"] = nlohmann::ordered_json::object();
            // These are the sizes of the source files, which need not add up to the bundle's own
            // size.
            for (const auto& [path, bytes] : content) b["files"][path] = bytes.size();
            entry[kind] = std::move(b);
            std::printf("content %d %s: %zu files, %zu bytes\n", p.content, kind, content.size(),
                        archive->size());
            return true;
        };
        // A failed scene bundle skips the asset bundle, and either failure returns before the
        // record is written.
        if (!pack("scenes", p.sceneFiles) || !pack("assets", p.assetFiles)) return 1;
        packed["content"].push_back(std::move(entry));
    }
    std::string error;
    if (!nb::Files::WriteAtomic(out / "content-plan.json", packed.dump(2) + "\n", &error)) {
        std::fprintf(stderr, "nb_pack_content: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
