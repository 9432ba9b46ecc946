// Free space of the storage that holds a folder, in whole megabytes (1 MB = 1 048 576 bytes, rounded
// down). The desktop asks the file system (statvfs); tests script the figure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/engine.h"

namespace nb {

// engine.Service<Storage>().
class Storage : public EngineService {
public:
    explicit Storage(Engine&) {}
    // Megabytes free for this program in the file system of `folder` (its nearest existing parent);
    // -1 when it cannot be told.
    int64_t FreeMegabytes(const std::filesystem::path& folder) const;
    // Replaces the file system's answer (tests); an empty function restores it.
    void SetFreeSpace(std::function<int64_t(const std::filesystem::path&)> f) { scripted_ = std::move(f); }

private:
    std::function<int64_t(const std::filesystem::path&)> scripted_;
};

}  // namespace nb
