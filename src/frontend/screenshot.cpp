// Framebuffer read-back, PNG encoding (stb_image_write) and the XDG pictures folder.
#include "frontend/screenshot.h"

#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "frontend/render/gl.h"
#include "platform/files.h"

namespace nb::fe {

// Reads from whichever framebuffer is bound for reading, so the caller must have the finished
// picture there. The pack alignment is left at 1 afterwards.
std::vector<uint8_t> ReadFramebuffer(int w, int h) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL's rows start at the bottom.
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * 4);
    // Swaps rows from the outside in. With h = 5 it swaps 0 with 4 and 1 with 3, and the middle
    // row stays put.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* a = &px[static_cast<std::size_t>(y) * w * 4];
        uint8_t* b = &px[static_cast<std::size_t>(h - 1 - y) * w * 4];
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
    return px;
}

std::string EncodePng(const std::vector<uint8_t>& rgba, int w, int h) {
    std::string out;
    // The lambda captures nothing so that it converts to the C function pointer stb_image_write
    // wants; the output string travels through `ctx`. It appends because the bytes may arrive in
    // several pieces.
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
    };
    // The alpha of a framebuffer is not part of the picture: write it opaque.
    std::vector<uint8_t> opaque(rgba);
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    // Clearing drops a partly written file, and WriteScreenshot takes the empty string as a failed
    // encoding.
    if (!stbi_write_png_to_func(sink, &out, w, h, 4, opaque.data(), w * 4)) out.clear();
    return out;
}

std::filesystem::path PicturesDirectory() {
    const char* home = std::getenv("HOME");
    // Without HOME, the paths below are built on /tmp.
    std::filesystem::path homeDir = home && *home ? home : "/tmp";
    if (const char* p = std::getenv("XDG_PICTURES_DIR"); p && *p) return p;
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path dirs =
        (cfg && *cfg ? std::filesystem::path(cfg) : homeDir / ".config") / "user-dirs.dirs";
    // A file that cannot be opened yields no lines, and the function falls through to the default
    // at the end.
    std::ifstream in(dirs);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        // rfind with position 0 tests only for a prefix. It also guarantees that the line is not
        // empty before back() is called.
        if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // "$HOME/Photos" loses its first 6 characters, slash included, leaving "Photos" to append.
        // The slash has to go because joining an absolute path would replace homeDir. A value that
        // is neither under $HOME nor absolute is ignored and the search goes on.
        if (value.rfind("$HOME", 0) == 0) return homeDir / value.substr(value.size() > 6 ? 6 : 5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return homeDir / "Pictures";
}

std::optional<std::filesystem::path> WriteScreenshot(const std::filesystem::path& dir, const std::string& png,
                                                     std::string& error) {
    if (png.empty()) {
        error = "the picture could not be encoded";
        return std::nullopt;
    }
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path file = dir / (std::string("nightbeam-") + stamp + ".png");
    // A second picture within the same second gets "-2", the next "-3". If the check itself fails,
    // exists returns false, the loop ends and WriteAtomic reports the trouble.
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
        file = dir / (std::string("nightbeam-") + stamp + "-" + std::to_string(n) + ".png");
    if (!Files::WriteAtomic(file, png, &error)) return std::nullopt;
    return file;
}

}  // namespace nb::fe
