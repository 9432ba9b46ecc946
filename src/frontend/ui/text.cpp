// The glyph atlas and the label layout.
#include "frontend/ui/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/render/gl.h"

namespace nb::fe {

// Turns UTF-8 into code points, putting U+FFFD in place of each byte that does not start a
// complete sequence. It never fails, and empty text gives an empty list.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many bytes follow, -1 marking a byte that cannot
        // lead. For E2 82 AC, `extra` is 2, the mask 0x3F >> 2 keeps the value 2, and the two
        // following bytes extend it to 0x82 and then 0x20AC.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = extra == 0 ? c : extra > 0 ? c & (0x3Fu >> extra) : 0;
        // The last byte of the sequence must lie within the text, so a sequence cut off at the end
        // is rejected before it is read.
        bool ok = extra >= 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only one byte is skipped, so a valid character right behind it is
        // still decoded.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

TextRenderer::~TextRenderer() {
    // The fonts must be closed before TTF_Quit shuts down the library they belong to.
    for (auto& [s, f] : faces_) TTF_CloseFont(f.font);
    atlas_.Release();
    if (TTF_WasInit()) TTF_Quit();
}

// The first candidate that is a regular file wins, starting with the environment variable; one
// that names no such file is passed over. An empty result makes Open fail with advice on what to
// install.
std::string TextRenderer::FindFont(const std::string& assetsDir) {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("NIGHTBEAM_FONT"); env && *env) candidates.emplace_back(env);
    candidates.push_back(assetsDir + "/fonts/DejaVuSans-Bold.ttf");
    candidates.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    candidates.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::error_code ec;
    for (const auto& c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) return c;
    return {};
}

std::unique_ptr<TextRenderer> TextRenderer::Open(const std::string& fontFile, std::string& error) {
    if (fontFile.empty()) {
        error = "no font file found (install fonts-dejavu-core or set NIGHTBEAM_FONT)";
        return nullptr;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("SDL_ttf: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<TextRenderer> t(new TextRenderer());
    t->fontFile_ = fontFile;
    // Opening one size now brings a broken font file to light here, where there is an error to
    // return, instead of at the first label.
    if (!t->FaceAt(16)) {
        error = "cannot open the font " + fontFile + ": " + TTF_GetError();
        return nullptr;
    }
    // pixels_ is a copy of the atlas in main memory, starting transparent. GlyphOf keeps it in
    // step with the texture so that Grow can upload everything again.
    t->pixels_.assign(static_cast<std::size_t>(t->atlasW_) * t->atlasH_ * 4, 0);
    t->atlas_.Upload(t->atlasW_, t->atlasH_, t->pixels_.data());
    return t;
}

// Returns the font opened at this size, opening it if needed, or null when that fails. The pointer
// lasts until a later FaceAt call evicts the face, so callers fetch it once and do not hold it
// across calls for other sizes.
TextRenderer::Face* TextRenderer::FaceAt(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto it = faces_.find(pixelSize);
    if (it == faces_.end()) {
        // A window resized through many sizes would keep every face open: drop the one unused longest.
        if (faces_.size() >= 24) {
            // useCounter_ rises with each request, so the smallest lastUse marks the face idle
            // longest. Glyphs already drawn from it stay cached in the atlas.
            auto oldest = std::min_element(faces_.begin(), faces_.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            TTF_CloseFont(oldest->second.font);
            faces_.erase(oldest);
        }
        TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
        if (!f) return nullptr;
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        Face face;
        face.font = f;
        face.ascent = TTF_FontAscent(f);
        face.lineSkip = TTF_FontLineSkip(f);
        it = faces_.emplace(pixelSize, face).first;
    }
    it->second.lastUse = ++useCounter_;
    return &it->second;
}

// Fills the atlas in shelves, left to right, with a pixel between neighbours so that glyphs do not
// touch. A shelf at y = 1 whose tallest glyph is 20 high is followed by one at y = 22. False means
// the cell is too wide, or there is no height left.
bool TextRenderer::Pack(int w, int h, int& x, int& y) {
    if (w + 2 > atlasW_) return false;
    if (shelfX_ + w + 1 > atlasW_) {
        shelfX_ = 1;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    // The move to a new shelf stands even when this fails, so the retry after Grow goes on from
    // that shelf's start.
    if (shelfY_ + h + 1 > atlasH_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

void TextRenderer::Grow() {
    // Doubling the height keeps every packed glyph where it is; only its v coordinates shrink.
    int oldH = atlasH_;
    // The width stays the same, so the rows already in pixels_ keep their offsets and resize only
    // adds empty ones after them. A glyph at v = 0.5 in a height of 512 lies on row 256; at 1024
    // its v becomes 0.25, the same row.
    atlasH_ *= 2;
    pixels_.resize(static_cast<std::size_t>(atlasW_) * atlasH_ * 4, 0);
    for (auto& [k, g] : glyphs_) {
        g.uv.y = g.uv.y * oldH / atlasH_;
        g.uv.height = g.uv.height * oldH / atlasH_;
    }
    glBindTexture(GL_TEXTURE_2D, atlas_.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Giving the texture a new size discards its contents, which is why the whole copy is
    // uploaded.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlasW_, atlasH_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    atlas_.height = atlasH_;
}

// Returns the cached glyph for this size and code point, drawing it into the atlas on first use. A
// character the font lacks is shown as '?', and null comes back only when the font lacks that as
// well, which also ends the recursion.
const TextRenderer::Glyph* TextRenderer::GlyphOf(Face& face, int pixelSize, uint32_t cp) {
    auto key = std::make_pair(pixelSize, cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (!TTF_GlyphIsProvided32(face.font, cp)) {
        if (cp == '?') return nullptr;
        return GlyphOf(face, pixelSize, '?');
    }
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0;
    TTF_GlyphMetrics32(face.font, cp, &minx, &maxx, &miny, &maxy, &g.advance);
    // Only a negative bearing shifts the quad: minx = -1 gives -1, while minx = 2 gives 0.
    g.left = std::min(0, minx);
    SDL_Color white{255, 255, 255, 255};
    // A space has no picture, but its advance is cached like any other, so Layout moves on without
    // placing a quad.
    SDL_Surface* s = cp == ' ' ? nullptr : TTF_RenderGlyph32_Blended(face.font, cp, white);
    if (s) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
        SDL_FreeSurface(s);
        int x = 0, y = 0;
        bool packed = rgba && Pack(rgba->w, rgba->h, x, y);
        // Each round doubles the height and tries again, until the cell fits or the atlas has
        // reached 4096 rows.
        while (rgba && !packed && atlasH_ < 4096) {
            Grow();
            packed = Pack(rgba->w, rgba->h, x, y);
        }
        if (rgba && !packed) {
            // Only a long session of resizing through many sizes fills 1024 × 4096: the glyph goes undrawn.
            SDL_FreeSurface(rgba);
            rgba = nullptr;
        }
        if (rgba) {
            g.width = rgba->w;
            g.height = rgba->h;
            // The surface's top row goes to the highest atlas row of the cell (GL rows run upwards).
            std::vector<uint8_t> cell(static_cast<std::size_t>(g.width) * g.height * 4);
            // Rows are copied one at a time because the surface's pitch may exceed its width in
            // bytes, and because they are reversed: in a cell 10 high, row 0 lands on y + 9. The
            // same row goes to pixels_ for later growth and to `cell` for the upload below.
            for (int row = 0; row < g.height; ++row) {
                const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + row * rgba->pitch;
                int dstRow = y + (g.height - 1 - row);
                std::memcpy(&pixels_[(static_cast<std::size_t>(dstRow) * atlasW_ + x) * 4], src,
                            static_cast<std::size_t>(g.width) * 4);
                std::memcpy(&cell[static_cast<std::size_t>(g.height - 1 - row) * g.width * 4], src,
                            static_cast<std::size_t>(g.width) * 4);
            }
            SDL_FreeSurface(rgba);
            glBindTexture(GL_TEXTURE_2D, atlas_.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE,
                            cell.data());
            // Worked out after any Grow, with the final atlasH_. This glyph is not yet in glyphs_,
            // so Grow would not have rescaled it.
            g.uv = Rect{static_cast<float>(x) / atlasW_, static_cast<float>(y) / atlasH_,
                        static_cast<float>(g.width) / atlasW_, static_cast<float>(g.height) / atlasH_};
        }
    }
    ++rendered_;
    return &glyphs_.emplace(key, g).first->second;
}

// Adds up the advances without kerning or line breaks, so it expects a single line. Measuring also
// draws missing glyphs into the atlas. The result is 0 when the font cannot be opened.
float TextRenderer::MeasureLine(std::string_view utf8, int pixelSize) {
    Face* f = FaceAt(pixelSize);
    if (!f) return 0;
    float w = 0;
    for (uint32_t cp : DecodeUtf8(utf8))
        if (const Glyph* g = GlyphOf(*f, pixelSize, cp)) w += g->advance;
    return w;
}

// Works in two passes: the first splits the text into lines and adds up their widths, the second
// places the quads, with y running upwards from the bottom of the box. '\n' always breaks a line;
// boxWidth does so only with `wrap`.
std::vector<PlacedGlyph> TextRenderer::Layout(std::string_view utf8, int pixelSize, float boxWidth,
                                              float boxHeight, TextAnchor anchor, bool wrap) {
    std::vector<PlacedGlyph> out;
    pixelSize = std::clamp(pixelSize, 4, 512);
    Face* face = FaceAt(pixelSize);
    if (!face) return out;
    std::vector<uint32_t> cps = DecodeUtf8(utf8);
    struct Item {
        const Glyph* glyph;
        uint32_t cp;
    };
    std::vector<std::vector<Item>> lines(1);
    std::vector<float> widths(1, 0);
    float lineW = 0;
    int lastSpace = -1;  // index in the current line
    for (uint32_t cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            widths.back() = lineW;
            lines.emplace_back();
            widths.push_back(0);
            lineW = 0;
            lastSpace = -1;
            continue;
        }
        const Glyph* g = GlyphOf(*face, pixelSize, cp);
        if (!g) continue;
        auto& line = lines.back();
        // A space never starts a new line, and an empty line takes any glyph, so a box narrower
        // than one letter still makes progress. With a box of 50 and advances of 10, "ab cdef"
        // overflows at 'e': the first line becomes "ab" (20), and "cd" moves down to be joined by
        // "ef" (40).
        if (wrap && cp != ' ' && lineW + g->advance > boxWidth && !line.empty()) {
            // Carry the word after the last space to a new line; without a space, break here.
            std::vector<Item> carry;
            if (lastSpace >= 0) {
                carry.assign(line.begin() + lastSpace + 1, line.end());
                line.resize(lastSpace);
            }
            float w = 0;
            for (const Item& it : line) w += it.glyph->advance;
            widths.back() = w;
            // Adding to `lines` can invalidate the reference `line`, so the code after this point
            // goes through lines.back().
            lines.push_back(carry);
            lineW = 0;
            for (const Item& it : carry) lineW += it.glyph->advance;
            widths.push_back(lineW);
            lastSpace = -1;
        }
        // Taken before the space is added, so it is the space's own index: wrapping cuts the line
        // there and carries what follows it.
        if (cp == ' ') lastSpace = static_cast<int>(lines.back().size());
        lines.back().push_back({g, cp});
        lineW += g->advance;
    }
    widths.back() = lineW;
    // Trailing spaces take no room when a line is aligned.
    for (std::size_t i = 0; i < lines.size(); ++i)
        while (!lines[i].empty() && lines[i].back().cp == ' ') {
            widths[i] -= lines[i].back().glyph->advance;
            lines[i].pop_back();
        }

    // The anchor counts row by row, three to a row: 7 gives column 1 and row 2, the lower centre.
    int column = static_cast<int>(anchor) % 3,
        row = static_cast<int>(anchor) / 3;  // 0 upper, 1 middle, 2 lower
    float blockH = static_cast<float>(face->lineSkip) * static_cast<float>(lines.size());
    // `top` is the height of the block's upper edge. In a box 100 high, two lines of 20 start at
    // 100 for upper, 70 for middle and 40 for lower.
    float top = row == 0 ? boxHeight : row == 1 ? (boxHeight + blockH) / 2 : blockH;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line wider than the box gets a negative x here: it sticks out on both sides when
        // centred and on the left when right-aligned.
        float x = column == 0 ? 0 : column == 1 ? (boxWidth - widths[i]) / 2 : boxWidth - widths[i];
        float cellTop = top - static_cast<float>(face->lineSkip) * static_cast<float>(i);
        for (const Item& it : lines[i]) {
            // The texture coordinates are read only now, after the first pass has fetched every
            // glyph, because a Grow along the way rescales them. Positions are rounded for each
            // quad while x keeps its fraction, so rounding errors do not add up along the line.
            const Glyph& g = *it.glyph;
            if (g.width > 0)
                out.push_back({Rect{std::round(x + g.left), std::round(cellTop - g.height),
                                    static_cast<float>(g.width), static_cast<float>(g.height)},
                               g.uv});
            x += g.advance;
        }
    }
    return out;
}

}  // namespace nb::fe
