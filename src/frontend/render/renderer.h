// One frame's picture of the engine: every camera in ascending depth (render textures first), the world-space
// interface inside each view, the screen canvases over it, and the debug overlay when it is on.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frontend/render/frame_view.h"
#include "frontend/render/gpu.h"
#include "platform/ui.h"

namespace nb {
class Engine;
}

namespace nb::fe {

class TextureLibrary;
class MeshLibrary;
class TextRenderer;
class SceneRenderer;
class UiRenderer;
class DebugLines;
class ParticleRenderer;

// What the last frame drew (for tests and the overlay).
struct FrameStats {
    int cameras = 0;
    int modelInstances = 0;
    int drawCalls = 0;
    int lightDraws = 0;  // the local lights' own passes over what they reach
    int graphics = 0;
    int particles = 0;
    int sceneWidth = 0, sceneHeight = 0;  // the pixels the screen cameras drew the 3D picture in
};

class Renderer {
public:
    ~Renderer();
    // Builds the shaders and libraries for content under `assetsDir`; nullptr with `error` when the GL
    // context cannot run them. The text renderer is optional: without a font labels are not drawn (and
    // `error` says so in the log).
    static std::unique_ptr<Renderer> Create(GlDialect dialect, const std::filesystem::path& assetsDir,
                                            Engine& engine, std::string& error);

    // Draws the engine's scenes into the default framebuffer of `pixelWidth` × `pixelHeight`, whose interface
    // is laid out in the engine's Screen size.
    void Render(Engine& engine, int pixelWidth, int pixelHeight);
    // Wire shapes of the game's gizmos and of the colliders, drawn over the frame while on.
    void SetDebugOverlay(Engine& engine, bool on);
    bool debugOverlay() const { return debug_; }
    // Forgets the last step's debug shapes; call before each engine step.
    void BeginStep();
    // The keyboard and gamepad focus, outlined over everything (layout units); nullopt draws none.
    void SetFocus(std::optional<Rect> rect) { focus_ = rect; }
    // The 3D picture's size as a share of the window's along each side (1: the window's own pixels). Below 1
    // the screen cameras draw into a smaller target, stretched over the window under the full-size interface:
    // the cost of lighting goes with the pixels lit.
    void SetRenderScale(float scale);
    float renderScale() const { return renderScale_; }
    // A line of figures the debug overlay shows in its corner.
    void SetOverlayText(std::string text) { overlayText_ = std::move(text); }

    const FrameStats& stats() const { return stats_; }
    TextureLibrary& textures() { return *textures_; }
    MeshLibrary& meshes() { return *meshes_; }
    TextRenderer* text() { return text_.get(); }
    SceneRenderer& scene() { return *scene_; }

private:
    Renderer() = default;
    std::unique_ptr<TextureLibrary> textures_;
    std::unique_ptr<MeshLibrary> meshes_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<DebugLines> lines_;
    std::unique_ptr<ParticleRenderer> particles_;
    WorldMatrices world_;
    Texture sceneTarget_;  // the scaled 3D picture
    ShaderProgram upscale_;
    unsigned upscaleVao_ = 0;
    GlDialect dialect_ = GlDialect::Core33;
    float renderScale_ = 1;
    FrameStats stats_;
    bool debug_ = false;
    std::string overlayText_;
    std::optional<Rect> focus_;
};

}  // namespace nb::fe
