// Fuzz target: the bundle reader and what a read bundle does once mounted. The first byte picks the check
// (the size bounds alone, or content 0's scene or asset bundle as the content plan has them); the rest is
// the archive. A bundle that opens is mounted into a fresh engine and its scenes are loaded and played.
#include <string>

#include "fuzz_support.h"
#include "game/register.h"
#include "platform/bundles.h"
#include "platform/resources.h"
#include "platform/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nb;
    if (size == 0) return 0;
    static const bool registered = (RegisterGameComponents(), true);
    (void)registered;
    // The plan is worked out once: reading every scene of the content folder per input would drown the run.
    static const BundleCheck planned[2] = {
        [] {
            Engine e(fuzz::Config());
            return BundleCheck::ForContent(e.resources(), 0, "scenes");
        }(),
        [] {
            Engine e(fuzz::Config());
            return BundleCheck::ForContent(e.resources(), 0, "assets");
        }(),
    };
    BundleCheck check;
    check.maxEntryBytes = 1 << 20;
    check.maxTotalBytes = 4 << 20;
    if (data[0] % 3 > 0) check = planned[data[0] % 3 - 1];
    std::string error;
    auto bundle = ContentBundle::OpenMemory(fuzz::Text(data + 1, size - 1), error, check);
    fuzz::Require(bundle != nullptr || !error.empty(), "a refused bundle says why");
    if (!bundle) return 0;
    int64_t total = 0;
    for (const auto& [path, bytes] : bundle->files()) {
        fuzz::Require(!path.empty() && path.front() != '/' && path.find("..") == std::string::npos,
                      "an opened bundle's paths stay inside the content folder");
        fuzz::Require(!check.files || check.files->count(path) == 1,
                      "an opened bundle holds only planned files");
        total += static_cast<int64_t>(bytes.size());
    }
    fuzz::Require(check.files || total <= check.maxTotalBytes, "an opened bundle stays within its bound");
    Engine engine(fuzz::Config());
    bundle->Mount(engine);
    for (const std::string& scene : bundle->SceneNames()) {
        if (!engine.LoadScene(scene)) continue;
        engine.StepFrames(2, 1.0 / 30);
        engine.UnloadSceneAsync(scene);
        engine.Step(1.0 / 30);
    }
    return 0;
}
