// The build's downloadable content bundles, mounted into a test's engine as the game mounts them after a
// download: tests that load the second world's scene need them.
#pragma once

#include <filesystem>
#include <string>

#include "platform/bundles.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace nb::test {

// Mounts every bundle the build packed; false (with the reason in the engine's log) when one is missing
// or does not read.
inline bool MountBuiltContent(Engine& engine) {
    namespace fs = std::filesystem;
    const fs::path dir = NB_TEST_CONTENT_DIR;
    bool any = false;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".bundle") continue;
        std::string why;
        auto bundle = ContentBundle::Open(it->path(), why);
        if (!bundle) {
            engine.log().Error(it->path().string() + ": " + why);
            return false;
        }
        bundle->Mount(engine);
        any = true;
    }
    if (!any) engine.log().Error("no content bundles in " + dir.string());
    return any;
}

}  // namespace nb::test
