// Sprite loading (stb_image), nine-slice sidecars (JSON), placeholders and render targets.
#include "frontend/render/textures.h"

#include <stb_image.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "frontend/render/gl.h"
#include "platform/files.h"
#include "platform/log.h"

namespace nb::fe {

namespace {

// A magenta and black checker: impossible to mistake for art.
void FillPlaceholder(Sprite& s) {
    constexpr int n = 16;
    // A string serves as the byte buffer, 4 bytes a pixel; the loop below overwrites each byte.
    std::string px(n * n * 4, '\0');
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Squares are 4 pixels wide and alternate by parity: pixel (5, 0) gives 1 + 0, odd, so
            // dark; pixel (5, 6) gives 1 + 1, even, so magenta.
            bool on = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* p = reinterpret_cast<uint8_t*>(&px[(y * n + x) * 4]);
            p[0] = on ? 255 : 20, p[1] = on ? 0 : 20, p[2] = on ? 255 : 20, p[3] = 255;
        }
    s.texture.Upload(n, n, reinterpret_cast<const uint8_t*>(px.data()));
    // Crisp squares at any size.
    glBindTexture(GL_TEXTURE_2D, s.texture.id);
    // Filtering is state of the texture object bound at this moment, so the bind above has to come
    // first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    s.placeholder = true;
}

}  // namespace

TextureLibrary::TextureLibrary(std::filesystem::path spritesDir, Log& log)
    : dir_(std::move(spritesDir)), log_(log), white_(std::make_unique<Sprite>()) {
    const uint8_t white[4] = {255, 255, 255, 255};
    // The interface shader multiplies texture by vertex colour, so a white texel leaves the vertex
    // colour as it is.
    white_->texture.Upload(1, 1, white);
}

TextureLibrary::~TextureLibrary() {
    // The textures are GL objects, so the library has to be destroyed while the GL context is
    // still current.
    for (auto& [n, s] : sprites_) s->texture.Release();
    white_->texture.Release();
}

// Each edge pixel is compared with the first pixel, not with its neighbour: after a first alpha of
// 100, both 99 and 101 pass, and the result is 100 / 255, about 0.39.
float TextureLibrary::UniformBorderAlpha(int w, int h, const uint8_t* rgba) {
    // An empty image has no first pixel to read.
    if (w <= 0 || h <= 0) return -1;
    int first = rgba[3];
    auto same = [&](int x, int y) {
        return std::abs(rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] - first) <= 1;
    };
    for (int x = 0; x < w; ++x)
        if (!same(x, 0) || !same(x, h - 1)) return -1;
    for (int y = 0; y < h; ++y)
        if (!same(0, y) || !same(w - 1, y)) return -1;
    return static_cast<float>(first) / 255.0f;
}

bool TextureLibrary::DecodePng(const std::string& bytes, int& w, int& h, std::string& rgba,
                               std::string& error) {
    int channels = 0;
    // The size is read from the header before anything is decoded: an override of 8000×8000 pixels
    // would take a gigabyte at four bytes a pixel (and again on the graphics card).
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &w, &h, &channels) &&
        (w > kMaxTextureSide || h > kMaxTextureSide)) {
        error = std::to_string(w) + "x" + std::to_string(h) + " pixels, more than the " +
                std::to_string(kMaxTextureSide) + "x" + std::to_string(kMaxTextureSide) +
                " a sprite may have";
        return false;
    }
    // An unreadable header also ends up here, so that stb_image supplies the reason. The final 4
    // forces RGBA whatever the file holds; `channels` only reports the file's own count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return false;
    }
    rgba.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

// Never returns null: a failed read or decode yields the placeholder, which Get stores like any
// sprite, so the warning and the count come once per name rather than at each draw.
std::unique_ptr<Sprite> TextureLibrary::Load(const std::string& name) {
    auto s = std::make_unique<Sprite>();
    auto file = dir_ / (name + ".png");
    std::string error;
    auto bytes = Files::ReadAll(file, &error);
    int w = 0, h = 0;
    std::string rgba;
    if (bytes && DecodePng(*bytes, w, h, rgba, error)) {
        s->texture.Upload(w, h, reinterpret_cast<const uint8_t*>(rgba.data()));
        s->borderAlpha = UniformBorderAlpha(w, h, reinterpret_cast<const uint8_t*>(rgba.data()));
    } else {
        log_.Warning("sprite '" + name + "': " + error + "; drawing a placeholder");
        FillPlaceholder(*s);
        ++placeholders_;
        return s;
    }
    auto sidecar = dir_ / (name + ".json");
    std::error_code ec;
    if (std::filesystem::exists(sidecar, ec)) {
        auto text = Files::ReadAll(sidecar, &error);
        // With exceptions off, bad JSON comes back as a discarded value, which the test below
        // turns into a warning; the sprite then keeps its zero borders.
        auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        auto b = j.is_object() ? j.find("border") : j.end();
        if (!text || j.is_discarded() || b == j.end() || !b->is_array() || b->size() != 4) {
            log_.Warning("sprite '" + name + "': " + sidecar.string() +
                         " is not {\"border\": [left, bottom, right, top]}; drawn unsliced");
        } else {
            // An entry that is not a number counts as 0 and the rest still apply: [8, "x", 8, 8]
            // becomes 8, 0, 8, 8.
            for (int i = 0; i < 4; ++i) s->border[i] = (*b)[i].is_number() ? (*b)[i].get<float>() : 0.0f;
        }
    }
    return s;
}

void TextureLibrary::Add(const std::string& name, int width, int height, const uint8_t* rgba) {
    auto s = std::make_unique<Sprite>();
    s->texture.Upload(width, height, rgba);
    s->borderAlpha = UniformBorderAlpha(width, height, rgba);
    // Replacing the entry destroys the old Sprite, so references to it obtained earlier from Get
    // must not be used afterwards.
    if (auto it = sprites_.find(name); it != sprites_.end()) it->second->texture.Release();
    sprites_.insert_or_assign(name, std::move(s));
}

Sprite& TextureLibrary::Get(std::string_view name) {
    if (name.empty()) return *white_;
    auto it = sprites_.find(name);
    // The map owns sprites through pointers, so loading another name leaves references already
    // handed out valid.
    if (it == sprites_.end()) it = sprites_.emplace(std::string(name), Load(std::string(name))).first;
    it->second->usedThisFrame = true;
    return *it->second;
}

Sprite& TextureLibrary::RenderTarget(std::string_view name, int width, int height) {
    auto it = sprites_.find(name);
    if (it == sprites_.end() || !it->second->renderTarget) {
        auto s = std::make_unique<Sprite>();
        s->renderTarget = true;
        it = sprites_.insert_or_assign(std::string(name), std::move(s)).first;
    }
    // Runs on every call, so a changed size reaches an existing target; after a failure the sprite
    // is still returned.
    if (!it->second->texture.MakeTarget(width, height))
        log_.Error("render texture '" + std::string(name) + "' could not be made");
    return *it->second;
}

// Looks the name up without loading it, so asking neither creates a sprite nor marks one as used.
bool TextureLibrary::WasUsed(std::string_view name) const {
    auto it = sprites_.find(name);
    return it != sprites_.end() && it->second->usedThisFrame;
}

bool TextureLibrary::CoveredScreen(std::string_view name) const {
    auto it = sprites_.find(name);
    return it != sprites_.end() && it->second->usedThisFrame && it->second->coversScreen;
}

void TextureLibrary::ClearUse() {
    // Marks pile up until this call, so WasUsed and CoveredScreen must be asked before it.
    for (auto& [n, s] : sprites_) s->usedThisFrame = s->coversScreen = false;
}

}  // namespace nb::fe
