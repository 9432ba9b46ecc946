// Text drawing: a TrueType font through SDL_ttf, glyphs cached in one texture atlas (by pixel size and
// character), and the layout of a label in its box (wrapping at spaces, line breaks, the nine alignments).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/render/gpu.h"
#include "platform/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace nb::fe {

// One glyph placed by Layout: its quad in the box's pixels (origin at the box's lower-left corner, y up) and
// its place in the atlas.
struct PlacedGlyph {
    Rect quad;
    Rect uv;
};

class TextRenderer {
public:
    ~TextRenderer();
    // Opens the font file; nullptr with the reason in `error` when SDL_ttf or the file fails.
    static std::unique_ptr<TextRenderer> Open(const std::string& fontFile, std::string& error);
    // The first font file that exists: $NIGHTBEAM_FONT, the content's fonts/ folder, the system's DejaVu
    // Sans.
    static std::string FindFont(const std::string& assetsDir);

    // Places `utf8` in a box of the given pixel size at `pixelSize`: lines break at '\n' and, with `wrap`, at
    // the last space that keeps a line inside the box's width (a word wider than the box is broken where it
    // overflows). Lines keep within the box horizontally as `anchor` says; the block of lines sits at the
    // top, middle or bottom. Text may overflow the box vertically, as labels do.
    std::vector<PlacedGlyph> Layout(std::string_view utf8, int pixelSize, float boxWidth, float boxHeight,
                                    TextAnchor anchor, bool wrap = true);
    // The width in pixels of one line of text at a size (no wrapping).
    float MeasureLine(std::string_view utf8, int pixelSize);
    // The atlas the glyph quads refer to.
    const Texture& atlas() const { return atlas_; }
    // Glyphs rendered into the atlas so far (cache misses).
    int glyphsRendered() const { return rendered_; }

private:
    struct Glyph {
        Rect uv;
        int width = 0, height = 0;  // the rendered cell, pixels
        int left = 0;               // the cell's left edge relative to the pen
        int advance = 0;
    };
    struct Face {
        TTF_Font* font = nullptr;
        int ascent = 0, lineSkip = 0;
        uint64_t lastUse = 0;
    };
    TextRenderer() = default;
    Face* FaceAt(int pixelSize);
    const Glyph* GlyphOf(Face& face, int pixelSize, uint32_t codepoint);
    bool Pack(int w, int h, int& x, int& y);
    void Grow();

    std::string fontFile_;
    std::map<int, Face> faces_;
    std::map<std::pair<int, uint32_t>, Glyph> glyphs_;
    Texture atlas_;
    std::vector<uint8_t> pixels_;  // the atlas, row 0 at the bottom as GL holds it
    int atlasW_ = 1024, atlasH_ = 512;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    uint64_t useCounter_ = 0;
    int rendered_ = 0;
};

// The code points of a UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace nb::fe
