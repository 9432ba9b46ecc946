// Free space through statvfs.
#include "platform/storage.h"

#include <sys/statvfs.h>

namespace nb {

int64_t Storage::FreeMegabytes(const std::filesystem::path& folder) const {
    if (scripted_) return scripted_(folder);
    // The folder may not exist yet (a first start): its nearest existing parent is on the same disk.
    std::filesystem::path p = folder;
    std::error_code ec;
    while (!p.empty() && !std::filesystem::exists(p, ec) && p.has_parent_path() && p.parent_path() != p)
        p = p.parent_path();
    struct statvfs s {};
    if (p.empty() || ::statvfs(p.c_str(), &s) != 0) return -1;
    const unsigned long long bytes = static_cast<unsigned long long>(s.f_bavail) * s.f_frsize;
    return static_cast<int64_t>(bytes / (1024ull * 1024ull));
}

}  // namespace nb
