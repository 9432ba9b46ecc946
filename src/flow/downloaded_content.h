// Whether the downloadable content (content 0) is in: the content manager marks it once both of its bundles
// are mounted, and the scene loader waits for it before it loads what needs them.
#pragma once

#include "platform/engine.h"

namespace nb {

// Held by the engine that mounted the bundles, so it lives and dies with them.
class DownloadedContent : public EngineService {
public:
    explicit DownloadedContent(Engine&) {}
    bool mounted() const { return mounted_; }
    void MarkMounted() { mounted_ = true; }

private:
    bool mounted_ = false;
};

}  // namespace nb
