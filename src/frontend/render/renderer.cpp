// The frame: render-texture cameras, screen cameras, canvases, debug overlay.
#include "frontend/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/render/debug_lines.h"
#include "frontend/render/gl.h"
#include "frontend/render/meshes.h"
#include "frontend/render/particles.h"
#include "frontend/render/scene_renderer.h"
#include "frontend/render/shaders.h"
#include "frontend/render/textures.h"
#include "frontend/ui/text.h"
#include "frontend/ui/ui_renderer.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace nb::fe {

namespace {

// A render texture is drawn at half the window's size: it shows as a preview inside a menu.
constexpr int kRenderTextureDivisor = 2;

}  // namespace

// Scales this close to 1 draw at the window's own size.
constexpr float kFullScale = 0.999f;

Renderer::~Renderer() {
    sceneTarget_.Release();
    if (upscaleVao_) glDeleteVertexArrays(1, &upscaleVao_);
}

void Renderer::SetRenderScale(float scale) {
    renderScale_ = std::clamp(scale, 0.25f, 1.0f);
    if (renderScale_ >= kFullScale) sceneTarget_.Release();
}

std::unique_ptr<Renderer> Renderer::Create(GlDialect dialect, const std::filesystem::path& assetsDir,
                                           Engine& engine, std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->textures_ = std::make_unique<TextureLibrary>(assetsDir / "sprites", engine.log());
    r->meshes_ = std::make_unique<MeshLibrary>(assetsDir / "models", engine.log());
    std::string fontError;
    r->text_ = TextRenderer::Open(TextRenderer::FindFont(assetsDir.string()), fontError);
    if (!r->text_) engine.log().Error("text: " + fontError + "; labels are not drawn");
    r->scene_ = std::make_unique<SceneRenderer>(dialect, *r->meshes_, error);
    if (!r->scene_->ok()) return nullptr;
    r->ui_ = std::make_unique<UiRenderer>(dialect, *r->textures_, r->text_.get(), error);
    if (!r->ui_->ok()) return nullptr;
    r->lines_ = std::make_unique<DebugLines>(dialect, error);
    if (!error.empty()) return nullptr;
    r->particles_ = std::make_unique<ParticleRenderer>(dialect, error);
    if (!error.empty()) return nullptr;
    r->dialect_ = dialect;
    return r;
}

// Gizmos and physics share one line collector. Turning the overlay off takes it away from both and
// drops what it holds, so old shapes do not reappear when it is turned on again.
void Renderer::SetDebugOverlay(Engine& engine, bool on) {
    debug_ = on;
    Gizmos& g = engine.Service<Gizmos>();
    g.SetDrawer(on ? lines_.get() : nullptr);
    g.SetEnabled(on);
    engine.Service<Physics>().SetDebugDraw(on ? lines_.get() : nullptr);
    if (!on) lines_->Clear();
}

void Renderer::BeginStep() {
    lines_->Clear();
}

void Renderer::Render(Engine& engine, int pixelWidth, int pixelHeight) {
    stats_ = FrameStats{};
    world_.Clear();
    scene_->BeginFrame();
    Screen& screen = engine.Service<Screen>();
    FrameView view;
    view.pixelWidth = pixelWidth;
    view.pixelHeight = pixelHeight;
    view.layoutWidth = static_cast<float>(screen.width());
    view.layoutHeight = static_cast<float>(screen.height());

    std::vector<Camera*> cameras;
    for (Camera* c : engine.FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    float screenAspect = static_cast<float>(pixelWidth) / static_cast<float>(std::max(pixelHeight, 1));
    Vector3 focus;
    Frustum mainView;
    if (Camera* main = Camera::Main(engine)) {
        view.hasMainCamera = true;
        const Mat4& w = world_.Of(main->transform());
        view.mainViewProjection = ViewProjectionOf(*main, w, main->aspect());
        focus = {w.at(0, 3), w.at(1, 3), w.at(2, 3)};
        mainView = FrustumOf(view.mainViewProjection);
    }
    scene_->CollectLights(engine, world_, focus, view.hasMainCamera ? &mainView : nullptr);

    auto drawCamera = [&](Camera& cam, float aspect, int width, int height) {
        const Mat4& w = world_.Of(cam.transform());
        Mat4 vp = ViewProjectionOf(cam, w, aspect);
        Color cc = cam.clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene_->DrawModels(engine, cam, vp, {w.at(0, 3), w.at(1, 3), w.at(2, 3)}, world_, width, height);
        particles_->Draw(engine, cam, vp, w);
        stats_.particles += particles_->drawn();
        ui_->DrawWorldSpace(engine, vp, cam.cullingMask.value, world_);
        ++stats_.cameras;
        stats_.modelInstances += scene_->instancesDrawn();
        stats_.drawCalls += scene_->drawCalls();
        stats_.lightDraws += scene_->lightDraws();
        return vp;
    };

    // Cameras that draw into a texture go first, and only when something showed that texture last frame.
    for (Camera* cam : cameras) {
        if (cam->targetTexture.empty()) continue;
        // A picture grown over the whole screen is drawn as the screen's own view is, at the render scale.
        int w = std::max(1, pixelWidth / kRenderTextureDivisor),
            h = std::max(1, pixelHeight / kRenderTextureDivisor);
        if (textures_->CoveredScreen(cam->targetTexture)) {
            const float scale = renderScale_ < kFullScale ? renderScale_ : 1.0f;
            w = std::max(1, static_cast<int>(std::lround(static_cast<float>(pixelWidth) * scale)));
            h = std::max(1, static_cast<int>(std::lround(static_cast<float>(pixelHeight) * scale)));
        }
        Sprite& target = textures_->RenderTarget(cam->targetTexture, w, h);
        if (!target.usedThisFrame || !target.texture.framebuffer) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, target.texture.framebuffer);
        glViewport(0, 0, target.texture.width, target.texture.height);
        drawCamera(*cam, static_cast<float>(target.texture.width) / static_cast<float>(target.texture.height),
                   target.texture.width, target.texture.height);
    }
    textures_->ClearUse();

    // The screen cameras draw at the render scale: into the scene target, then stretched over the window.
    int sceneW = pixelWidth, sceneH = pixelHeight;
    bool scaled = false;
    if (renderScale_ < kFullScale) {
        sceneW = std::max(1, static_cast<int>(std::lround(static_cast<float>(pixelWidth) * renderScale_)));
        sceneH = std::max(1, static_cast<int>(std::lround(static_cast<float>(pixelHeight) * renderScale_)));
        // The stretch's program is made when a scaled frame first needs it: a window drawn at its own size
        // never holds it.
        std::string why;
        if (!upscaleVao_ && upscale_.Build(dialect_, shaders::kUpscaleVertex, shaders::kUpscaleFragment, why))
            glGenVertexArrays(1, &upscaleVao_);
        scaled = upscaleVao_ && sceneTarget_.MakeTarget(sceneW, sceneH);
        if (!scaled) {
            // No target of that size on this context: the window's own pixels still draw the picture.
            engine.log().Error("render scale: no " + std::to_string(sceneW) + "x" + std::to_string(sceneH) +
                               " target" + (why.empty() ? "" : " (" + why + ")") + "; drawing at the window's size");
            renderScale_ = 1;
            sceneW = pixelWidth, sceneH = pixelHeight;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? sceneTarget_.framebuffer : 0);
    glViewport(0, 0, sceneW, sceneH);
    bool drewScreen = false;
    Mat4 mainVp = view.mainViewProjection;
    for (Camera* cam : cameras) {
        if (!cam->targetTexture.empty()) continue;
        Mat4 vp = drawCamera(*cam, cam->aspect() > 0 ? cam->aspect() : screenAspect, sceneW, sceneH);
        if (cam == Camera::Main(engine)) mainVp = vp;
        drewScreen = true;
    }
    if (scaled) {
        // The night's darkness over the scene is part of its picture: drawn at its scale, it costs a quarter
        // at half the size like the rest of it.
        FrameView sceneView = view;
        sceneView.pixelWidth = sceneW;
        sceneView.pixelHeight = sceneH;
        if (drewScreen) ui_->DrawScreenCanvases(engine, sceneView, world_, UiRenderer::Canvases::UnderInterface);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, pixelWidth, pixelHeight);
        if (drewScreen) {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glDepthMask(GL_FALSE);
            upscale_.Use();
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, sceneTarget_.id);
            // The scene's pixels are repeated, not filtered: on a software rasteriser filtering the stretch costs
            // about as much again as drawing the scene at 3/4 saves (measured at 1080x1920 on llvmpipe).
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glUniform1i(upscale_.Uniform("uScene"), 0);
            glBindVertexArray(upscaleVao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
            glDepthMask(GL_TRUE);
        }
    }
    if (drewScreen) {
        stats_.sceneWidth = sceneW;
        stats_.sceneHeight = sceneH;
    }
    if (!drewScreen) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ui_->DrawScreenCanvases(engine, view, world_,
                            scaled && drewScreen ? UiRenderer::Canvases::Interface : UiRenderer::Canvases::All);
    stats_.graphics = ui_->graphicsDrawn();
    if (focus_) {
        // A bright frame just outside the control, thick enough to see on a phone.
        const float t = 6;
        Rect r = *focus_;
        const Color c(1, 0.85f, 0.3f, 0.95f);
        ui_->DrawRect(view, Rect{r.x - t, r.y - t, r.width + 2 * t, t}, c);
        ui_->DrawRect(view, Rect{r.x - t, r.yMax(), r.width + 2 * t, t}, c);
        ui_->DrawRect(view, Rect{r.x - t, r.y, t, r.height}, c);
        ui_->DrawRect(view, Rect{r.xMax(), r.y, t, r.height}, c);
    }

    if (debug_) {
        lines_->Draw(mainVp);
        if (!overlayText_.empty()) {
            ui_->DrawRect(view, Rect{0, 0, view.layoutWidth, 34}, Color(0, 0, 0, 0.6f));
            ui_->DrawLabel(view, {8, 6}, overlayText_, 20, Color(0.6f, 1, 0.6f, 1));
        }
    }
}

}  // namespace nb::fe
