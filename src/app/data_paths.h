// Where the game's data lies: beside an installed executable (<prefix>/share/nightbeam), else the build's
// own.
#pragma once

#include <filesystem>

namespace nb {

struct DataPaths {
    std::filesystem::path assets;   // scenes, resources, models, sprites
    std::filesystem::path content;  // the packed content bundles: the default content server
};

// The running executable's own path (the kernel's /proc/self/exe, else the path it was started by); empty
// when neither can be read.
std::filesystem::path ExecutablePath();

// An executable in <prefix>/bin whose <prefix>/share/nightbeam/assets exists is an installed game and
// uses that folder. Otherwise one inside `buildDir` is a build-tree run and gets `built`; anything else is an
// installed game with its data missing and still gets the prefix's paths, so its error names where the
// data should be instead of quietly reading a source tree that may be long gone.
DataPaths FindDataPaths(const std::filesystem::path& exe, const std::filesystem::path& buildDir,
                        const DataPaths& built);

// FindDataPaths for this process, with the build's own folders as compiled in.
DataPaths DefaultDataPaths();

}  // namespace nb
