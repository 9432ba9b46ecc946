// Shared set-up of the fuzz targets: a fresh engine per input, on the repository's content, that writes
// nothing to disk; and the check that turns a broken property into a crash libFuzzer records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/engine.h"

namespace nb::fuzz {

// An engine on the repository's assets with in-memory settings; its log stays quiet.
inline EngineConfig Config() {
    EngineConfig c;
    c.seed = 1;
    c.assetsDir = NB_FUZZ_ASSETS_DIR;
    return c;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property every input must keep; a broken one ends the run as a crash with its input saved.
inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    __builtin_trap();
}

}  // namespace nb::fuzz
