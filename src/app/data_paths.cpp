// Where the game's data lies: the installed prefix's share/nightbeam or the build tree's folders.
#include "app/data_paths.h"

#include <sys/auxv.h>

#include <system_error>

namespace nb {

namespace fs = std::filesystem;

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe;
    // Without /proc (a chroot that has not mounted it): the path the program was started by, as execve got
    // it; a shell that searched PATH passed the full path.
    const char* execfn = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (execfn == nullptr || *execfn == '\0') return {};
    exe = fs::weakly_canonical(fs::absolute(execfn, ec), ec);
    return ec ? fs::path() : exe;
}

namespace {
// True when `p` is `dir` or lies below it (both made absolute and normal, no file system access).
bool Inside(const fs::path& p, const fs::path& dir) {
    if (p.empty() || dir.empty()) return false;
    std::error_code ec;
    const fs::path rel =
        fs::absolute(p, ec).lexically_normal().lexically_relative(fs::absolute(dir, ec).lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}
}  // namespace

DataPaths FindDataPaths(const fs::path& exe, const fs::path& buildDir, const DataPaths& built) {
    if (exe.empty()) return built;
    const fs::path share = exe.parent_path().parent_path() / "share" / "nightbeam";
    DataPaths installed{share / "assets", share / "content"};
    std::error_code ec;
    if (fs::is_directory(installed.assets, ec)) return installed;
    return Inside(exe, buildDir) ? built : installed;
}

DataPaths DefaultDataPaths() {
#if defined(__EMSCRIPTEN__)
    // The page's packed file system holds the content folder; the bundles come from the page's server.
    return DataPaths{"/assets", {}};
#elif defined(NB_BUILD_DIR) && defined(NB_BUILT_ASSETS_DIR) && defined(NB_BUILT_CONTENT_DIR)
    return FindDataPaths(ExecutablePath(), NB_BUILD_DIR,
                         DataPaths{NB_BUILT_ASSETS_DIR, NB_BUILT_CONTENT_DIR});
#else
    return FindDataPaths(ExecutablePath(), {}, {});
#endif
}

}  // namespace nb
