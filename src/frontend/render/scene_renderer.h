// Draws the models a camera sees, lit per pixel: instanced by mesh, opaque first, then see-through ones from
// back to front. Enemies and the player stand in the pose of their animator's state.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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

class SceneRenderer {
public:
    // Checks that the shaders compile on this context (each light set builds its own program later).
    SceneRenderer(GlDialect dialect, MeshLibrary& meshes, std::string& error);
    ~SceneRenderer();
    bool ok() const { return ok_; }

    // Gathers the frame's lights (once per frame, before the cameras). A point light whose reach lies wholly
    // outside `view` (the main camera's, when there is one) shades nothing there and is left out; of more
    // than a program takes, those whose reach comes nearest the focus (the main camera's spot) are kept.
    void CollectLights(Engine& engine, WorldMatrices& world, Vector3 focus, const Frustum* view = nullptr);
    // Draws the models on the camera's layers; the target is bound and cleared by the caller.
    void DrawModels(Engine& engine, const Camera& camera, const Mat4& viewProjection, Vector3 cameraPosition,
                    WorldMatrices& world);
    // Model instances drawn by the last DrawModels, and the draw calls it took.
    int instancesDrawn() const { return instances_; }
    int drawCalls() const { return drawCalls_; }
    // Clears per-frame caches (poses); call once a frame.
    void BeginFrame() {
        poses_.clear();
        ++frame_;
    }

private:
    struct Instance {
        float data[20];  // model matrix (16, column-major), tint (4)
    };
    struct Bucket {
        const Mesh* mesh;
        bool unlit;
        float nearest = 0;  // the nearest instance's depth along the camera's view
        std::vector<Instance> instances;
    };
    Mat4 ModelMatrix(const ModelRenderer& renderer, WorldMatrices& world);
    const Pose& PoseFor(const Animator& animator);
    // `counted`: the colour pass, which the figures count (the depth pass draws the same again).
    void DrawInstances(const Mesh& mesh, bool unlit, std::size_t first, int count, bool counted,
                       bool seeThrough = false);
    // The program for this frame's lights and the mesh's kind, built on first use; nullptr when it fails.
    ShaderProgram* ProgramFor(bool unlit);
    void SetFrameUniforms(ShaderProgram& p);

    GlDialect dialect_;
    bool ok_ = false;
    MeshLibrary& meshes_;
    // This frame's lights, by kind, four floats per vector.
    struct Ranked {
        const Light* light;
        float reach;  // how far from the focus its light ends (point lights; 0 for the rest)
    };
    std::vector<Ranked> lights_;
    // The broken ground under every body climbing out of it, into this camera's draws.
    void DrawGroundBreaks(Engine& engine, const Camera& camera, Vector3 cameraPosition, Vector3 forward,
                          WorldMatrices& world);
    std::vector<float> spotPosition_, spotDirection_, spotRight_, spotUp_, spotColor_;
    std::vector<float> pointPosition_, pointColor_;
    std::vector<float> dirDirection_, dirColor_;
    int spots_ = 0, points_ = 0, directionals_ = 0;
    float ambient_[3] = {0, 0, 0};
    float skyReach_ = 0;  // the ambient lights' range: where the sky has faded out (0: it never does)
    std::map<int, std::unique_ptr<ShaderProgram>> programs_;  // by variant key
    std::map<int, uint64_t> uniformsFrame_;                   // the frame each program last got the uniforms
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
    int instances_ = 0, drawCalls_ = 0;
};

}  // namespace nb::fe
