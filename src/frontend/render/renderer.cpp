// The frame: render-texture cameras, screen cameras, canvases, debug overlay.
#include "frontend/render/renderer.h"

#include <algorithm>

#include "frontend/render/debug_lines.h"
#include "frontend/render/gl.h"
#include "frontend/render/meshes.h"
#include "frontend/render/particles.h"
#include "frontend/render/scene_renderer.h"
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

Renderer::~Renderer() = default;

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
    return r;
}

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

    auto drawCamera = [&](Camera& cam, float aspect) {
        const Mat4& w = world_.Of(cam.transform());
        Mat4 vp = ViewProjectionOf(cam, w, aspect);
        Color cc = cam.clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene_->DrawModels(engine, cam, vp, {w.at(0, 3), w.at(1, 3), w.at(2, 3)}, world_);
        particles_->Draw(engine, cam, vp, w);
        stats_.particles += particles_->drawn();
        ui_->DrawWorldSpace(engine, vp, cam.cullingMask.value, world_);
        ++stats_.cameras;
        stats_.modelInstances += scene_->instancesDrawn();
        stats_.drawCalls += scene_->drawCalls();
        return vp;
    };

    // Cameras that draw into a texture go first, and only when something showed that texture last frame.
    for (Camera* cam : cameras) {
        if (cam->targetTexture.empty()) continue;
        Sprite& target =
            textures_->RenderTarget(cam->targetTexture, std::max(1, pixelWidth / kRenderTextureDivisor),
                                    std::max(1, pixelHeight / kRenderTextureDivisor));
        if (!target.usedThisFrame || !target.texture.framebuffer) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, target.texture.framebuffer);
        glViewport(0, 0, target.texture.width, target.texture.height);
        drawCamera(*cam,
                   static_cast<float>(target.texture.width) / static_cast<float>(target.texture.height));
    }
    textures_->ClearUse();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, pixelWidth, pixelHeight);
    bool drewScreen = false;
    Mat4 mainVp = view.mainViewProjection;
    for (Camera* cam : cameras) {
        if (!cam->targetTexture.empty()) continue;
        Mat4 vp = drawCamera(*cam, cam->aspect() > 0 ? cam->aspect() : screenAspect);
        if (cam == Camera::Main(engine)) mainVp = vp;
        drewScreen = true;
    }
    if (!drewScreen) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ui_->DrawScreenCanvases(engine, view, world_);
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
