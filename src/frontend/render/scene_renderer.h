// Draws the models a camera sees, lit per pixel: instanced by mesh, opaque first, then see-through ones from
// back to front. Enemies and the player stand in the pose of their animator's state. A local light (the beam,
// a lamp) shades only what it reaches: each opaque model is shaded by the lights whose reach it touches, and a
// model larger than those lights' rectangles on screen (the ground) is drawn in pieces, each piece of the
// screen with the lights that can cover it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/render/frame_view.h"
#include "frontend/render/gpu.h"
#include "frontend/render/pose.h"
#include "platform/render.h"

namespace nb {
class Engine;
class Animator;
}  // namespace nb

namespace nb::fe {

class MeshLibrary;
struct Mesh;

// How much brighter the lamp and other local lights draw than their intensity says: the content's colours are
// dark night colours, and the beam must be the one bright thing on screen.
inline constexpr float kLocalLightGain = 2.0f;

// The six planes of a view (normals pointing inwards, normalised): what lies behind any of them is out of
// view.
struct Frustum {
    float planes[6][4];
};
Frustum FrustumOf(const Mat4& viewProjection);
// False when the mesh, placed by `model`, lies wholly outside the view (its bounding sphere does).
bool InView(const Frustum& frustum, const Mat4& model, const Mesh& mesh);

// A camera's view and projection for a target of the given aspect.
Mat4 ViewProjectionOf(const Camera& camera, const Mat4& cameraWorld, float aspect);

// A spot or point light as the shaders take it, with what its reach is tested by.
struct LocalLight {
    bool spot = false;
    Vector3 position, forward, right, up;
    float range = 0;
    float tanHalf = 0;  // spots: the tangent of the half angle
    float color[4] = {0, 0, 0, 0};  // rgb times intensity, range
};
// False when a sphere (a model's bounds) lies wholly outside what the light lights: beyond its range, or for a
// spot behind it or outside its wedge.
bool Reaches(const LocalLight& light, Vector3 center, float radius);
// The pixels of a `width` × `height` target (x, y from the bottom left, as glScissor takes them) that the
// light's reach can cover, seen through `viewProjection`; false when it covers none.
bool ScreenRectOf(const LocalLight& light, const Mat4& viewProjection, int width, int height, int rect[4]);

class SceneRenderer {
public:
    // Checks that the shaders compile on this context (each light set builds its own program later).
    SceneRenderer(GlDialect dialect, MeshLibrary& meshes, std::string& error);
    ~SceneRenderer();
    bool ok() const { return ok_; }

    // Gathers the frame's lights (once per frame, before the cameras). A point light whose reach lies wholly
    // outside `view` (the main camera's, when there is one) shades nothing there and is left out; of more
    // than a frame keeps, those whose reach comes nearest the focus (the main camera's spot) are kept, and a
    // program shading every light takes the nearest it can.
    void CollectLights(Engine& engine, WorldMatrices& world, Vector3 focus, const Frustum* view = nullptr);
    // Draws the models on the camera's layers into the bound target of `width` × `height` pixels, which the
    // caller has cleared.
    void DrawModels(Engine& engine, const Camera& camera, const Mat4& viewProjection, Vector3 cameraPosition,
                    WorldMatrices& world, int width, int height);
    // Model instances drawn by the last DrawModels, and the draw calls it took; lightDraws: the colour pass's
    // draws of models some local light reaches (each piece of a model cut by lights' rectangles counts).
    int instancesDrawn() const { return instances_; }
    int drawCalls() const { return drawCalls_; }
    int lightDraws() const { return lightDraws_; }
    // Off: every opaque model is shaded by every light (the way to check culling against).
    void SetLightCulling(bool on) { cullLights_ = on; }
    bool lightCulling() const { return cullLights_; }
    const std::vector<LocalLight>& localLights() const { return locals_; }
    // Clears per-frame caches (poses); call once a frame.
    void BeginFrame() {
        poses_.clear();
        ++frame_;
    }

private:
    struct Instance {
        float data[20];  // model matrix (16, column-major), tint (4)
    };
    struct Bounds {
        Vector3 center;
        float radius;
    };
    struct Bucket {
        const Mesh* mesh;
        bool unlit;
        float nearest = 0;  // the nearest instance's depth along the camera's view
        std::vector<Instance> instances;
        std::vector<Bounds> bounds;  // each instance's
    };
    // What a draw is shaded with: the local lights of the set (bit i: locals_[i]) and the sky.
    struct Shading {
        bool unlit = false;
        uint32_t lights = 0;
    };
    // The lights of the mask one program can take: the first kMaxSpotLights spots and kMaxPointLights
    // points.
    uint32_t Capped(uint32_t lights) const;
    Mat4 ModelMatrix(const ModelRenderer& renderer, WorldMatrices& world);
    const Pose& PoseFor(const Animator& animator);
    // `counted`: the colour pass, which the figures count (the depth pass draws the same again).
    void DrawInstances(const Mesh& mesh, const Shading& shading, std::size_t first, int count, bool counted,
                       bool seeThrough = false);
    // The program for the shading and the mesh's kind, built on first use, with its uniforms set for this
    // camera and light set; nullptr when it fails.
    ShaderProgram* ProgramFor(const Shading& shading);
    void SetFrameUniforms(ShaderProgram& p);
    void SetLightUniforms(ShaderProgram& p, const Shading& shading);

    GlDialect dialect_;
    bool ok_ = false;
    bool cullLights_ = true;
    MeshLibrary& meshes_;
    // This frame's local lights, spots first (the shaders' order), nearest the focus first within each kind,
    // and its sky.
    std::vector<LocalLight> locals_;
    struct Ranked {
        const Light* light;
        float reach;  // how far from the focus its light ends (point lights; 0 for the rest)
    };
    std::vector<Ranked> lights_;
    // The broken ground under every body climbing out of it, into this camera's draws.
    void DrawGroundBreaks(Engine& engine, const Camera& camera, Vector3 cameraPosition, Vector3 forward,
                          WorldMatrices& world);
    std::vector<float> dirDirection_, dirColor_;
    int directionals_ = 0;
    float ambient_[3] = {0, 0, 0};
    float skyReach_ = 0;  // the ambient lights' range: where the sky has faded out (0: it never does)
    // Scratch for one light set's uniforms, four floats per vector.
    std::vector<float> spotPosition_, spotDirection_, spotRight_, spotUp_, spotColor_;
    std::vector<float> pointPosition_, pointColor_;
    std::map<int, std::unique_ptr<ShaderProgram>> programs_;  // by variant key
    struct ProgramState {
        uint64_t frame = 0;  // the camera pass each program last got the uniforms in
        int64_t lights = -1;  // and the light set they were for (-1: none yet)
    };
    std::map<int, ProgramState> programState_;
    uint64_t frame_ = 0;
    const Mat4* viewProjection_ = nullptr;
    Vector3 cameraPosition_;
    ShaderProgram* current_ = nullptr;
    std::unordered_map<const Animator*, Pose> poses_;
    std::map<std::pair<const Mesh*, bool>, Bucket> buckets_;
    struct SeeThrough {
        float depth;
        const Mesh* mesh;
        bool unlit;
        Instance instance;
    };
    std::vector<SeeThrough> transparent_;
    std::vector<Instance> upload_;
    int instances_ = 0, drawCalls_ = 0, lightDraws_ = 0;
};

}  // namespace nb::fe
