// Screenshots: the framebuffer read back and written as a PNG into the user's pictures folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nb::fe {

// The drawn framebuffer's pixels, RGBA with row 0 at the top (as images store them).
std::vector<uint8_t> ReadFramebuffer(int width, int height);
// PNG bytes of RGBA pixels (row 0 at the top); empty when encoding fails.
std::string EncodePng(const std::vector<uint8_t>& rgba, int width, int height);
// The user's pictures folder: $XDG_PICTURES_DIR, else the one named in user-dirs.dirs, else ~/Pictures.
std::filesystem::path PicturesDirectory();
// Writes the PNG as "nightbeam-<date>-<time>.png" (a number added when that exists) into `dir`, creating it.
// The file's path, or nullopt with the reason in `error` (a full or read-only disk, no such folder).
std::optional<std::filesystem::path> WriteScreenshot(const std::filesystem::path& dir, const std::string& png,
                                                     std::string& error);

}  // namespace nb::fe
