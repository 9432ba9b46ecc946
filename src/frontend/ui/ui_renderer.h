// Draws the engine's interface: screen canvases over the scene in sorting order, world-space canvases (health
// bars, arrows) and text meshes (floating points) inside a camera's view. Images with sprite, colour, fill
// and nine-slice; labels; soft masks; canvas-group fades; the hierarchy's drawing order.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "frontend/render/frame_view.h"
#include "frontend/render/gpu.h"
#include "frontend/ui/soft_mask.h"
#include "frontend/ui/ui_geometry.h"
#include "platform/ui.h"

namespace nb {
class Engine;
}

namespace nb::fe {

class TextureLibrary;
class TextRenderer;

class UiRenderer {
public:
    UiRenderer(GlDialect dialect, TextureLibrary& textures, TextRenderer* text, std::string& error);
    ~UiRenderer();
    bool ok() const { return ok_; }

    // Which screen canvases a call draws: those sorted below zero belong to the scene's picture (the night's
    // darkness over it) and may be drawn with it at its scale; the rest is the interface over it.
    enum class Canvases { All, UnderInterface, Interface };
    // Every active screen-space root canvas of the kind, lowest sorting order first, over what is already
    // drawn.
    void DrawScreenCanvases(Engine& engine, const FrameView& view, WorldMatrices& world,
                            Canvases which = Canvases::All);
    // World-space canvases and text meshes on the layers in `cullingMask`, seen through `viewProjection`
    // (depth-tested against the scene, not writing depth).
    void DrawWorldSpace(Engine& engine, const Mat4& viewProjection, uint32_t cullingMask,
                        WorldMatrices& world);
    // Draws one filled rectangle in layout units (the debug overlay's panels).
    void DrawRect(const FrameView& view, Rect rect, Color color);
    // Draws a line of text in layout units, left-aligned from `origin` (its lower-left corner).
    void DrawLabel(const FrameView& view, Vector2 origin, std::string_view text, int fontSize, Color color);

    // Graphics drawn by the last DrawScreenCanvases, or by an UnderInterface and Interface pair together (for
    // tests and the debug overlay).
    int graphicsDrawn() const { return graphicsDrawn_; }

private:
    struct MaskState {
        unsigned texture = 0;
        int mode = 0;  // 0 none, 1 opaque shows, 2 transparent shows
        Mat3 map{};
        bool operator==(const MaskState& o) const {
            return texture == o.texture && mode == o.mode && map == o.map;
        }
        // Where the sprite lies (layout units) and the share of a graphic's alpha that shows beyond it, when
        // its edge is all one alpha (otherwise `beyond` is -1 and the whole graphic reads the texture).
        std::array<Vector2, 4> quad{};
        float beyond = -1;
    };
    struct Vertex {
        float x, y, z, u, v, r, g, b, a;
    };
    struct Batch {
        std::size_t first, count;
        unsigned texture;
        MaskState mask;
    };
    // A pass: Begin, then graphics (recorded), then End uploads the vertices once and draws every batch.
    void Begin(const Mat4& transform);
    void SetState(unsigned texture, const MaskState& mask);
    void CloseBatch();
    void End();
    void Emit(const std::vector<UiVertex>& tris, const Mat4* toWorld, Color color, float rotationDeg,
              Vector2 pivot);
    MaskState MaskFor(const Graphic& g, const FrameView& view, WorldMatrices& world);
    void DrawGraphic(Graphic& g, float alpha, const MaskState& mask, const Mat4* toWorld, float pixelScale);
    void DrawTextMesh(const TextMesh& t, float alpha, const Mat4& toWorld);
    // A bar just after the text of the input field being typed into (where the next character goes).
    void DrawCaret(const Text& t, float alpha, const MaskState& mask, float pixelScale);

    // The program for a batch: textured or plain, without a mask or with one of its two modes. Built on first
    // use.
    ShaderProgram* ProgramFor(bool textured, int maskMode);

    GlDialect dialect_;
    bool ok_ = false;
    std::unique_ptr<ShaderProgram> programs_[6];
    TextureLibrary& textures_;
    TextRenderer* text_;
    unsigned vao_ = 0, vbo_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::size_t batchStart_ = 0;
    Mat4 transform_;
    float viewport_[2] = {720, 1280};  // pixels of the target, for masks
    float layout_[2] = {720, 1280};    // layout units of the screen, for camera pictures
    unsigned texture_ = 0;
    MaskState mask_;
    std::map<const SoftMask*, MaskState> maskCache_;
    std::vector<UiVertex> scratch_;
    int graphicsDrawn_ = 0;
    std::string error_;
};

// The alpha that canvas groups at or above `object` multiply by.
float GroupAlpha(const GameObject& object);
// The nearest soft mask at or above `object`; nullptr when none.
const SoftMask* MaskAbove(const GameObject& object);

}  // namespace nb::fe
