// Interface drawing: batching quads by texture and mask, images, labels, text meshes and soft masks.
#include "frontend/ui/ui_renderer.h"

#include <cmath>
#include <cstddef>
#include <set>

#include "frontend/render/gl.h"
#include "frontend/render/shaders.h"
#include "frontend/render/textures.h"
#include "frontend/ui/text.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace nb::fe {

namespace {

// Font size of a text mesh whose own size is 0 ("the font's own size").
constexpr int kTextMeshDefaultSize = 13;
// A text mesh glyph pixel at character size 1 is this many world units.
constexpr float kTextMeshUnitsPerPixel = 0.1f;

// How far an element turns on screen. A turn about the screen's normal is what a UI element's rotation means;
// a turn about the world's up axis (the radar's sweep copies the radar's) is read as the same turn seen from
// the camera above, clockwise.
float ScreenTurn(const Transform& t) {
    Vector3 e = t.localEulerAngles();
    // Angles above 180 become negative, so 350 reads as -10. Without this a tiny clockwise turn
    // stored as 359.999 would fail the near-zero test below.
    auto wrap = [](float a) { return a > 180 ? a - 360 : a; };
    float z = wrap(e.z);
    // The z turn wins whenever it exceeds 0.01 degrees; y is consulted only when z is practically
    // zero.
    if (std::fabs(z) > 0.01f) return z;
    // Emit turns counter-clockwise for positive angles, hence the sign change: a y of 90 gives
    // -90, a quarter turn clockwise.
    return -wrap(e.y);
}

}  // namespace

// Multiplies the alphas from the object itself up to the root, each clamped to 0..1 first. Two
// nested groups at 0.5 give 0.25; with no group the result stays 1.
float GroupAlpha(const GameObject& object) {
    float a = 1;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>()) a *= mathf::Clamp01(g->alpha);
    return a;
}

// The search starts at the object itself and steps past inactive or disabled masks to those
// further up. Nested masks do not combine: the first usable one is returned alone.
const SoftMask* MaskAbove(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (auto* m = t->gameObject().GetComponent<SoftMask>(); m && m->isActiveAndEnabled()) return m;
    return nullptr;
}

UiRenderer::UiRenderer(GlDialect dialect, TextureLibrary& textures, TextRenderer* text, std::string& error)
    : dialect_(dialect), textures_(textures), text_(text) {
    // Building one variant now, textured with mask mode 2, makes a shader failure show at
    // construction. On failure no buffer or vertex array has been made, both ids stay 0 and the
    // destructor skips them.
    ok_ = ProgramFor(true, 2) != nullptr;
    if (!ok_) {
        error = "interface shader: " + error_;
        return;
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The offsets below follow the field order of Vertex: position at float 0, texture coordinates
    // at float 3, colour at float 5, nine floats in all. A change to Vertex has to be repeated
    // here, and the locations 0 to 2 must agree with the vertex shader.
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);
}

ShaderProgram* UiRenderer::ProgramFor(bool textured, int maskMode) {
    // Slots 0 to 2 hold the plain variants and 3 to 5 the textured ones, so textured with mode 2
    // lands in slot 5. maskMode must stay within 0..2 or the index leaves the array.
    auto& slot = programs_[(textured ? 3 : 0) + maskMode];
    if (!slot) {
        slot = std::make_unique<ShaderProgram>();
        std::string defines = std::string("#define TEXTURED ") + (textured ? "1" : "0") + "\n#define MASK " +
                              std::to_string(maskMode) + "\n";
        if (!slot->Build(dialect_, shaders::kUiVertex, shaders::kUiFragment, error_, defines)) {
            // An emptied slot means the next request tries the build again instead of returning a
            // program that cannot be used.
            slot.reset();
            return nullptr;
        }
        // Sampler units are stored in the program, so setting them once is enough, but glUniform1i
        // acts on the program in use. This leaves the new program bound, which End allows for by
        // calling Use on a change of program.
        slot->Use();
        glUniform1i(slot->Uniform("uTexture"), 0);
        glUniform1i(slot->Uniform("uMask"), 1);
    }
    return slot.get();
}

// The GL context these objects belong to must still be current here, so the renderer has to go
// before the window's context does.
UiRenderer::~UiRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

// Anything recorded but not yet ended is dropped. The vectors keep their capacity, so later passes
// can record without allocating again.
void UiRenderer::Begin(const Mat4& transform) {
    transform_ = transform;
    texture_ = 0;
    mask_ = MaskState{};
    vertices_.clear();
    batches_.clear();
    batchStart_ = 0;
}

// Call this before emitting the vertices it applies to. An unchanged state lets neighbouring
// graphics share one draw call, while any change closes the batch, which keeps the drawing order.
// The comparison of masks leaves out `quad` and `beyond`, since those shape the vertices and are
// not read when a batch is drawn.
void UiRenderer::SetState(unsigned texture, const MaskState& mask) {
    if (texture == texture_ && mask == mask_) return;
    CloseBatch();
    texture_ = texture;
    mask_ = mask;
}

// Records the vertices added since the last close under the state still in force, so it must run
// before that state is replaced. With 12 vertices already batched and 18 recorded, the new batch
// is first 12, count 6. Nothing new means no batch.
void UiRenderer::CloseBatch() {
    if (vertices_.size() > batchStart_)
        batches_.push_back({batchStart_, vertices_.size() - batchStart_, texture_, mask_});
    batchStart_ = vertices_.size();
}

void UiRenderer::End() {
    CloseBatch();
    if (batches_.empty()) return;
    glBindVertexArray(vao_);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target gathers coverage: drawing 0.5 over an alpha of
    // 0 leaves 0.5, where the colour factors would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // One upload for the whole pass, then a draw per batch.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    ShaderProgram* current = nullptr;
    const unsigned white = textures_.white().texture.id;
    for (const Batch& b : batches_) {
        // Batches on the white texture take the plain program, which saves sampling a texture that
        // would change nothing.
        ShaderProgram* p = ProgramFor(b.texture != white, b.mask.mode);
        // A variant that fails to build costs only its own batches; the others are still drawn.
        if (!p) continue;
        if (p != current) {
            p->Use();
            // Uniform values belong to a program, so the transform is sent again at each switch.
            glUniformMatrix4fv(p->Uniform("uTransform"), 1, GL_FALSE, transform_.m.data());
            current = p;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // Neighbouring batches can share a program and still differ in mask, so the mask's
        // uniforms are set per batch and not per program. Unit 0 is made active again afterwards.
        if (b.mask.mode > 0) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, b.mask.texture);
            glUniformMatrix3fv(p->Uniform("uMaskMap"), 1, GL_FALSE, b.mask.map.data());
            glUniform2f(p->Uniform("uViewport"), viewport_[0], viewport_[1]);
            glActiveTexture(GL_TEXTURE0);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    // Clearing here means a second End without a new Begin draws nothing.
    vertices_.clear();
    batches_.clear();
    batchStart_ = 0;
}

// Turns each point about `pivot` in the rectangle's plane, then moves it through `toWorld` if
// given. With a turn of 90 degrees, a point 10 to the right of the pivot ends up 10 above it.
// Colour is written into each vertex, so graphics of different colours can share a batch. `tris`
// must hold whole triangles, as the batches are drawn as GL_TRIANGLES.
void UiRenderer::Emit(const std::vector<UiVertex>& tris, const Mat4* toWorld, Color c, float turnDeg,
                      Vector2 pivot) {
    float cs = 1, sn = 0;
    if (turnDeg != 0) cs = std::cos(turnDeg * kDeg2Rad), sn = std::sin(turnDeg * kDeg2Rad);
    for (const UiVertex& v : tris) {
        Vector2 p = v.position;
        if (turnDeg != 0) {
            Vector2 d = p - pivot;
            p = {pivot.x + d.x * cs - d.y * sn, pivot.y + d.x * sn + d.y * cs};
        }
        Vector3 w = toWorld ? toWorld->TransformPoint({p.x, p.y, 0}) : Vector3{p.x, p.y, 0};
        vertices_.push_back({w.x, w.y, w.z, v.uv.x, v.uv.y, c.r, c.g, c.b, c.a});
    }
}

UiRenderer::MaskState UiRenderer::MaskFor(const Graphic& g, const FrameView& view, WorldMatrices& world) {
    const SoftMask* m = MaskAbove(g.gameObject());
    if (!m) return MaskState{};
    // The placement depends on the mask and the view, not on the graphic, so graphics under one
    // mask share the result. DrawScreenCanvases empties the cache before each use, because masks
    // and camera may have moved.
    if (auto it = maskCache_.find(m); it != maskCache_.end()) return it->second;
    MaskState s;
    s.mode = m->invertMask ? 2 : 1;
    const Sprite& sprite = textures_.Get(m->shownSprite());
    s.texture = sprite.texture.id;
    std::array<Vector2, 4> px{};
    bool placed = false;
    if (GameObject* f = m->follow.get()) {
        if (view.hasMainCamera) {
            const Mat4& w = world.Of(f->transform());
            // The followed area lies in the object's local xz plane. Its corners run in the same
            // order as those of the rectangle branch below: min-min, max-min, max-max, min-max.
            const Vector3 local[4] = {{m->followMin.x, 0, m->followMin.y},
                                      {m->followMax.x, 0, m->followMin.y},
                                      {m->followMax.x, 0, m->followMax.y},
                                      {m->followMin.x, 0, m->followMax.y}};
            placed = true;
            for (int i = 0; i < 4; ++i) {
                auto clip = view.mainViewProjection.Project(w.TransformPoint(local[i]));
                // A corner at or behind the camera has no usable perspective division, so a single
                // one leaves the whole mask unplaced.
                if (clip[3] <= 1e-4f) {
                    placed = false;
                    break;
                }
                // Takes -1..1 to pixels: a divided x of 0.5 on a target 720 wide gives 0.75 * 720
                // = 540.
                px[i] = {(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.pixelWidth),
                         (clip[1] / clip[3] * 0.5f + 0.5f) * static_cast<float>(view.pixelHeight)};
            }
        }
    } else if (auto* rt = m->GetComponent<RectTransform>()) {
        Rect r = rt->GetWorldRect();
        // The rectangle is in layout units while the mask map works on pixels, hence the scaling
        // per axis.
        float sx = view.PixelsPerUnitX(), sy = view.PixelsPerUnitY();
        px = {Vector2{r.xMin() * sx, r.yMin() * sy}, Vector2{r.xMax() * sx, r.yMin() * sy},
              Vector2{r.xMax() * sx, r.yMax() * sy}, Vector2{r.xMin() * sx, r.yMax() * sy}};
        placed = true;
    }
    auto map = placed ? PixelToMaskMap(px) : std::nullopt;
    // A mask that cannot be placed reads as transparent everywhere (the zero map).
    s.map = map ? *map : Mat3{};
    if (map && sprite.borderAlpha >= 0) {
        // Back to layout units, because SplitByQuad cuts a graphic's rectangle, which is in those
        // units.
        for (int i = 0; i < 4; ++i)
            s.quad[i] = {px[i].x / view.PixelsPerUnitX(), px[i].y / view.PixelsPerUnitY()};
        // An inverted mask shows the complement: an edge alpha of 0.2 lets 0.8 of the graphic
        // through beyond the sprite. An unplaced mask skips this and keeps `beyond` at -1, so
        // graphics take the ordinary masked path.
        s.beyond = s.mode == 1 ? sprite.borderAlpha : 1 - sprite.borderAlpha;
    }
    maskCache_.emplace(m, s);
    return s;
}

void UiRenderer::DrawGraphic(Graphic& g, float alpha, const MaskState& mask, const Mat4* toWorld,
                             float pixelScale) {
    auto* rt = g.GetComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->GetWorldRect();
    Color c = g.color;
    c.a *= alpha;
    if (c.a <= 0.001f) return;
    // The pivot is stored as a share of the rectangle, and Emit needs it as a point: 0.5 of a
    // width of 100 starting at x 20 is 70.
    Vector2 pivot{r.x + rt->pivot.x * r.width, r.y + rt->pivot.y * r.height};
    // With `toWorld` the canvas's matrix places the graphic, and no screen turn is added.
    float turn = toWorld ? 0 : ScreenTurn(g.transform());
    scratch_.clear();
    if (auto* img = dynamic_cast<Image*>(&g)) {
        Sprite& sp = textures_.Get(img->sprite);
        switch (img->imageType) {
            case ImageType::Filled:
                AddFilled(scratch_, r, img->fillMethod, img->fillOrigin, img->fillAmount());
                break;
            case ImageType::Sliced: {
                const float* b = sp.border;
                // Without borders, or with a texture of unknown size, the image falls back to one
                // quad; this also keeps the divisions below away from zero.
                if (b[0] + b[1] + b[2] + b[3] > 0 && sp.texture.width > 0 && sp.texture.height > 0) {
                    float tw = static_cast<float>(sp.texture.width),
                          th = static_cast<float>(sp.texture.height);
                    // Borders come as left, bottom, right, top, so width and height alternate. A
                    // left border of 10 on a texture 40 wide is a share of 0.25.
                    const float uvb[4] = {b[0] / tw, b[1] / th, b[2] / tw, b[3] / th};
                    AddSliced(scratch_, r, b, uvb);
                } else {
                    AddQuad(scratch_, r);
                }
                break;
            }
            default:
                // A plain rectangle under a mask that covers only part of it (the darkness over the screen,
                // cut by the beam): the texture is read only inside the mask's quad, the rest takes the
                // edge's value.
                if (mask.mode > 0 && mask.beyond >= 0 && turn == 0 && !toWorld) {
                    std::vector<UiVertex> outside;
                    SplitByQuad(r, mask.quad, scratch_, outside);
                    Color dim = c;
                    dim.a *= mask.beyond;
                    if (dim.a > 0.001f && !outside.empty()) {
                        // The outer part is drawn unmasked with its alpha scaled: 0.8 under a
                        // `beyond` of 0.5 becomes 0.4. It goes out as its own batch, and the inner
                        // part left in scratch_ is then emitted with the mask after the switch.
                        SetState(sp.texture.id, MaskState{});
                        Emit(outside, nullptr, dim, 0, pivot);
                    }
                    break;
                }
                // The texture coordinates are the rectangle's share of the layout: x 180 and width
                // 360 on a layout 720 wide read from 0.25 across 0.5 of the picture.
                if (sp.renderTarget && turn == 0 && !toWorld) {
                    // A camera's picture is a window onto that camera's full-screen view: the image shows the
                    // part of the view under it, so a picture grown over the screen is the view itself.
                    AddQuad(scratch_, r,
                            Rect{r.x / layout_[0], r.y / layout_[1], r.width / layout_[0],
                                 r.height / layout_[1]});
                    // The flag is only ever raised here, so one covering image is enough whatever
                    // smaller ones show the same picture.
                    sp.coversScreen = sp.coversScreen || (r.xMin() <= 0 && r.yMin() <= 0 &&
                                                          r.xMax() >= layout_[0] && r.yMax() >= layout_[1]);
                    break;
                }
                AddQuad(scratch_, r);
        }
        SetState(sp.texture.id, mask);
        Emit(scratch_, toWorld, c, turn, pivot);
        ++graphicsDrawn_;
    } else if (auto* t = dynamic_cast<Text*>(&g); t && text_ && !t->text.empty()) {
        // Layout works in pixels, so font size and box are scaled up and the glyph quads divided
        // back. Size 24 at a scale of 1.5 is laid out at 36 pixels but still fills 24 layout
        // units.
        int px = static_cast<int>(std::lround(static_cast<float>(t->fontSize) * pixelScale));
        auto glyphs = text_->Layout(t->text, px, r.width * pixelScale, r.height * pixelScale, t->alignment);
        for (const PlacedGlyph& pg : glyphs)
            AddQuad(scratch_,
                    Rect{r.x + pg.quad.x / pixelScale, r.y + pg.quad.y / pixelScale,
                         pg.quad.width / pixelScale, pg.quad.height / pixelScale},
                    pg.uv);
        SetState(text_->atlas().id, mask);
        Emit(scratch_, toWorld, c, turn, pivot);
        ++graphicsDrawn_;
    }
}

void UiRenderer::DrawCaret(const Text& t, float alpha, const MaskState& mask, float pixelScale) {
    auto* rt = t.GetComponent<RectTransform>();
    if (!rt || !text_) return;
    Rect r = rt->GetWorldRect();
    const float height = static_cast<float>(t.fontSize) * 1.15f, width = std::max(2.f, t.fontSize / 12.f);
    // Alignments are read as a grid of three columns by three rows, counted from the upper left:
    // value 5 is column 2, row 1, the right end of the middle row.
    const int column = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
    float x = column == 0 ? r.x : column == 1 ? r.x + r.width / 2 : r.xMax();
    if (!t.text.empty()) {
        int px = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * pixelScale));
        auto glyphs = text_->Layout(t.text, px, r.width * pixelScale, r.height * pixelScale, t.alignment);
        // The caret stands one caret width past the last glyph. With no glyphs it stays at the
        // left, middle or right that the alignment gives.
        if (!glyphs.empty()) x = r.x + glyphs.back().quad.xMax() / pixelScale + width;
    }
    // Row 0 is the top and y grows upwards, so the caret's height is taken off the upper edge.
    float y = row == 0 ? r.yMax() - height : row == 1 ? r.y + (r.height - height) / 2 : r.y;
    Color c = t.color;
    c.a *= alpha;
    scratch_.clear();
    AddQuad(scratch_, Rect{x, y, width, height});
    SetState(textures_.white().texture.id, mask);
    Emit(scratch_, nullptr, c, 0, {});
}

void UiRenderer::DrawScreenCanvases(Engine& engine, const FrameView& view, WorldMatrices& world, Canvases which) {
    maskCache_.clear();
    viewport_[0] = static_cast<float>(view.pixelWidth);
    viewport_[1] = static_cast<float>(view.pixelHeight);
    // DrawGraphic divides by these, so a layout of zero size is raised to 1.
    layout_[0] = std::max(view.layoutWidth, 1.0f);
    layout_[1] = std::max(view.layoutHeight, 1.0f);
    // An Interface call adds to the count, so it must come after its UnderInterface call for the
    // pair's total to be right.
    if (which != Canvases::Interface) graphicsDrawn_ = 0;
    // Images that only give a mask its shape are not drawn.
    std::set<const Image*> sources;
    for (SoftMask* m : engine.FindObjectsOfType<SoftMask>())
        if (m->source) sources.insert(m->source.get());
    Begin(Ortho(0, view.layoutWidth, 0, view.layoutHeight, -1, 1));
    // Glyphs are rasterised at the size they take on screen, so text stays sharp at any window size.
    float pixelScale = view.PixelsPerUnitY();
    UISystem& ui = engine.Service<UISystem>();
    // The field being typed into shows a caret after its text.
    InputField* typing = ui.FocusedInputField();
    // Held as a pointer so the loop can recognise the text when it comes up; a disabled or
    // non-interactable field leaves it null and no caret is drawn.
    const Text* caretText =
        typing && typing->isActiveAndEnabled() && typing->interactable ? typing->textComponent.get() : nullptr;
    for (Canvas* canvas : ui.SortedCanvases()) {
        if (!canvas->isScreenSpace()) continue;
        // Order 0 counts as interface. Canvases::All passes both tests.
        if ((which == Canvases::UnderInterface && canvas->sortingOrder >= 0) ||
            (which == Canvases::Interface && canvas->sortingOrder < 0))
            continue;
        for (Graphic* g : UISystem::GraphicsOf(*canvas)) {
            if (auto* img = dynamic_cast<Image*>(g); img && sources.count(img)) continue;
            float alpha = GroupAlpha(g->gameObject());
            if (alpha <= 0.001f) continue;
            MaskState mask = MaskFor(*g, view, world);
            DrawGraphic(*g, alpha, mask, nullptr, pixelScale);
            // Recorded straight after its text and with the same mask and fade, so graphics later
            // in the order cover the caret as they cover the text.
            if (g == caretText) DrawCaret(*caretText, alpha, mask, pixelScale);
        }
    }
    // The draw calls happen in End, so depth testing has to be off by now; the recorded order
    // alone decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    End();
}

void UiRenderer::DrawTextMesh(const TextMesh& t, float alpha, const Mat4& toWorld) {
    if (!text_ || t.text.empty()) return;
    int px = t.fontSize > 0 ? t.fontSize : kTextMeshDefaultSize;
    float unit = t.characterSize * kTextMeshUnitsPerPixel;
    // The scale applies first, turning glyph pixels into world units before the object's own
    // transform. At character size 2 a glyph 10 pixels wide spans 10 * 0.2 = 2 units.
    Mat4 m = toWorld * TRS({}, Quaternion::Identity(), {unit, unit, unit});
    scratch_.clear();
    for (const PlacedGlyph& pg : text_->Layout(t.text, px, 0, 0, t.anchor, false))
        AddQuad(scratch_, pg.quad, pg.uv);
    Color c = t.color;
    c.a *= alpha;
    SetState(text_->atlas().id, MaskState{});
    Emit(scratch_, &m, c, 0, {});
}

// Records canvases first and text meshes after them, so the meshes are drawn later within the one
// pass.
void UiRenderer::DrawWorldSpace(Engine& engine, const Mat4& viewProjection, uint32_t cullingMask,
                                WorldMatrices& world) {
    Begin(viewProjection);
    LayerMask layers(cullingMask);
    for (Canvas* canvas : engine.Service<UISystem>().SortedCanvases()) {
        // The layer test looks at the canvas's own object; the graphics under it are not tested
        // one by one.
        if (canvas->isScreenSpace() || !layers.Contains(canvas->gameObject().layer())) continue;
        const Mat4& toWorld = world.Of(canvas->transform());
        for (Graphic* g : UISystem::GraphicsOf(*canvas)) {
            float alpha = GroupAlpha(g->gameObject());
            // Soft masks are not applied here, and a pixel scale of 1 lays text out at its plain
            // font size.
            if (alpha > 0.001f) DrawGraphic(*g, alpha, MaskState{}, &toWorld, 1);
        }
    }
    for (TextMesh* t : engine.FindObjectsOfType<TextMesh>()) {
        if (!t->isActiveAndEnabled() || !layers.Contains(t->gameObject().layer())) continue;
        float alpha = GroupAlpha(t->gameObject());
        if (alpha > 0.001f) DrawTextMesh(*t, alpha, world.Of(t->transform()));
    }
    glEnable(GL_DEPTH_TEST);
    // Blended quads that wrote depth would hide others drawn behind them later. Writing is turned
    // on again after End, since a depth clear also obeys this mask.
    glDepthMask(GL_FALSE);
    End();
    glDepthMask(GL_TRUE);
}

// Runs a whole pass of its own, so it must not be called between another pass's Begin and End.
void UiRenderer::DrawRect(const FrameView& view, Rect rect, Color color) {
    Begin(Ortho(0, view.layoutWidth, 0, view.layoutHeight, -1, 1));
    scratch_.clear();
    AddQuad(scratch_, rect);
    SetState(textures_.white().texture.id, MaskState{});
    Emit(scratch_, nullptr, color, 0, {});
    glDisable(GL_DEPTH_TEST);
    End();
}

void UiRenderer::DrawLabel(const FrameView& view, Vector2 origin, std::string_view text, int fontSize,
                           Color color) {
    if (!text_) return;
    Begin(Ortho(0, view.layoutWidth, 0, view.layoutHeight, -1, 1));
    float scale = view.PixelsPerUnitY();
    int px = static_cast<int>(std::lround(static_cast<float>(fontSize) * scale));
    scratch_.clear();
    // The box is far wider than any screen, so the line is not held to a rectangle. The quads come
    // back in pixels and are divided by the scale before `origin` is added.
    for (const PlacedGlyph& pg : text_->Layout(text, px, 1e6f, 0, TextAnchor::LowerLeft, false))
        AddQuad(scratch_,
                Rect{origin.x + pg.quad.x / scale, origin.y + pg.quad.y / scale, pg.quad.width / scale,
                     pg.quad.height / scale},
                pg.uv);
    SetState(text_->atlas().id, MaskState{});
    Emit(scratch_, nullptr, color, 0, {});
    glDisable(GL_DEPTH_TEST);
    End();
}

}  // namespace nb::fe
