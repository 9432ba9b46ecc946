// Sprites by content name (assets/sprites/<name>.png with an optional nine-slice sidecar), the cameras'
// render textures by name, and the placeholder drawn for a name that has no file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/render/gpu.h"

namespace nb {
class Log;
}

namespace nb::fe {

struct Sprite {
    Texture texture;
    // Nine-slice borders in pixels (left, bottom, right, top); all 0 when the sprite has no sidecar.
    float border[4] = {0, 0, 0, 0};
    bool placeholder = false;  // no file: a magenta checker stands in
    // The alpha (0..1) every pixel on the sprite's edge has, or -1 when they differ: what a mask reads beyond
    // its rectangle, where the edge carries on.
    float borderAlpha = -1;
    bool renderTarget = false;
    bool usedThisFrame = false;  // render targets: something drew it, so its camera should fill it
    bool coversScreen = false;   // render targets: it was drawn over the whole screen
};

class TextureLibrary {
public:
    // `spritesDir` is the content's sprites folder; warnings go to `log`.
    TextureLibrary(std::filesystem::path spritesDir, Log& log);
    ~TextureLibrary();

    // The sprite of this name, loaded on first use; the placeholder (with one warning naming it) when there
    // is no readable file. An empty name gives the plain white sprite.
    Sprite& Get(std::string_view name);
    // Puts a sprite (RGBA, row 0 at the top) under a name, taking the place of its file (tests, generated
    // content).
    void Add(const std::string& name, int width, int height, const uint8_t* rgba);
    // The render texture a camera draws into, made or resized to the given size.
    Sprite& RenderTarget(std::string_view name, int width, int height);
    // True when a render texture of this name exists and something drew it since the last ClearUse().
    bool WasUsed(std::string_view name) const;
    // True when that render texture was drawn over the whole screen since the last ClearUse().
    bool CoveredScreen(std::string_view name) const;
    void ClearUse();
    const Sprite& white() const { return *white_; }
    // Names that drew the placeholder (for tests and the overlay).
    int placeholderCount() const { return placeholders_; }

    // The alpha all edge pixels of an RGBA image share (within 1/255), or -1.
    static float UniformBorderAlpha(int w, int h, const uint8_t* rgba);
    // Decodes a PNG (RGBA8, row 0 at the top); false with a reason when it cannot, or when it is wider
    // or taller than kMaxTextureSide (refused from its header, before it is decoded).
    static bool DecodePng(const std::string& bytes, int& w, int& h, std::string& rgba, std::string& error);
    static constexpr int kMaxTextureSide = 4096;

private:
    std::unique_ptr<Sprite> Load(const std::string& name);
    std::filesystem::path dir_;
    Log& log_;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
    std::unique_ptr<Sprite> white_;
    int placeholders_ = 0;
};

}  // namespace nb::fe
