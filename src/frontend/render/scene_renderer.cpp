// Model drawing: lights into uniforms, instances bucketed by mesh, poses applied at draw time.
#include "frontend/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "frontend/render/gl.h"
#include "frontend/render/meshes.h"
#include "frontend/render/pose.h"
#include "frontend/render/shaders.h"
#include "frontend/ui/ui_renderer.h"
#include "platform/animation.h"
#include "platform/engine.h"

namespace nb::fe {

namespace {

// The soft edge of a spot's wedge, as a share of its half-angle's tangent.
constexpr float kSpotSoftEdge = 0.22f;
// Where the sky starts to fade, as a share of the distance where it has faded out.
constexpr float kSkyFadeStart = 0.6f;

bool Starts(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

Frustum FrustumOf(const Mat4& vp) {
    // Each plane is a sum or difference of the projection's last row with another (Gribb and Hartmann).
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        int row = i / 2;
        float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        for (int c = 0; c < 4; ++c) f.planes[i][c] = vp.at(3, c) + sign * vp.at(row, c);
        float len = std::sqrt(f.planes[i][0] * f.planes[i][0] + f.planes[i][1] * f.planes[i][1] +
                              f.planes[i][2] * f.planes[i][2]);
        if (len > 0)
            for (float& v : f.planes[i]) v /= len;
    }
    return f;
}

bool InView(const Frustum& f, const Mat4& model, const Mesh& mesh) {
    Vector3 c = model.TransformPoint({mesh.center[0], mesh.center[1], mesh.center[2]});
    float scale = 0;
    for (int col = 0; col < 3; ++col)
        scale = std::max(scale, Vector3(model.at(0, col), model.at(1, col), model.at(2, col)).Magnitude());
    float r = mesh.radius * scale;
    for (const auto& p : f.planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    return true;
}

Mat4 ViewProjectionOf(const Camera& camera, const Mat4& w, float aspect) {
    Vector3 pos{w.at(0, 3), w.at(1, 3), w.at(2, 3)};
    // The camera's axes without its scale.
    Vector3 f = w.TransformDirection({0, 0, 1}).Normalized(),
            u = w.TransformDirection({0, 1, 0}).Normalized();
    Quaternion q = Quaternion::LookRotation(f, u);
    Mat4 proj = camera.orthographic
                    ? Ortho(-camera.orthographicSize * aspect, camera.orthographicSize * aspect,
                            -camera.orthographicSize, camera.orthographicSize, camera.nearClipPlane,
                            camera.farClipPlane)
                    : Perspective(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);
    return proj * ViewMatrix(pos, q);
}

SceneRenderer::SceneRenderer(GlDialect dialect, MeshLibrary& meshes, std::string& error)
    : dialect_(dialect), meshes_(meshes) {
    // The richest variant: if it builds, every smaller one does.
    spots_ = shaders::kMaxSpotLights, points_ = shaders::kMaxPointLights,
    directionals_ = shaders::kMaxDirectionalLights;
    ShaderProgram test;
    std::string defines =
        "#define NUM_SPOT 4\n#define NUM_POINT 4\n#define NUM_DIRECTIONAL 2\n#define UNLIT 0\n";
    ok_ = test.Build(dialect, shaders::kMeshVertex, shaders::kMeshFragment, error, defines);
    spots_ = points_ = directionals_ = 0;
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::CollectLights(Engine& engine, WorldMatrices& world, Vector3 focus, const Frustum* view) {
    for (auto* v : {&spotPosition_, &spotDirection_, &spotRight_, &spotUp_, &spotColor_, &pointPosition_,
                    &pointColor_, &dirDirection_, &dirColor_})
        v->clear();
    spots_ = points_ = directionals_ = 0;
    ambient_[0] = ambient_[1] = ambient_[2] = 0;
    skyReach_ = 0;
    const double now = engine.time().time();
    // A street of lamps has more point lights than a program takes: keep those reaching nearest the focus
    // (the player's own lights first), whatever order the scene lists them in.
    lights_.clear();
    for (Light* l : engine.FindObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled() || l->intensity <= 0) continue;
        float reach = 0;
        if (l->lightType == LightType::Point) {
            const Mat4& w = world.Of(l->transform());
            const float range = std::max(l->range, 0.0f);
            bool seen = true;
            if (view)
                for (const auto& p : view->planes)
                    if (p[0] * w.at(0, 3) + p[1] * w.at(1, 3) + p[2] * w.at(2, 3) + p[3] < -range) seen = false;
            if (!seen) continue;
            reach = std::hypot(w.at(0, 3) - focus.x, w.at(2, 3) - focus.z) - range;
        }
        lights_.push_back({l, reach});
    }
    std::stable_sort(lights_.begin(), lights_.end(),
                     [](const Ranked& a, const Ranked& b) { return a.reach < b.reach; });
    for (const Ranked& ranked : lights_) {
        const Light* l = ranked.light;
        const float intensity = l->IntensityAt(now);
        const Mat4& w = world.Of(l->transform());
        Vector3 p{w.at(0, 3), w.at(1, 3), w.at(2, 3)};
        Vector3 f = w.TransformDirection({0, 0, 1}).Normalized(),
                r = w.TransformDirection({1, 0, 0}).Normalized();
        const float c[4] = {l->color.r * intensity, l->color.g * intensity, l->color.b * intensity,
                            std::max(l->range, 0.01f)};
        auto put = [](std::vector<float>& v, float a, float b, float cc, float d) {
            v.insert(v.end(), {a, b, cc, d});
        };
        if (l->lightType == LightType::Ambient) {
            for (int i = 0; i < 3; ++i) ambient_[i] += c[i];
            skyReach_ = std::max(skyReach_, std::max(l->range, 0.0f));
        } else if (l->lightType == LightType::Spot && spots_ < shaders::kMaxSpotLights) {
            float half = mathf::Clamp(l->spotAngle, 1, 179) * 0.5f * kDeg2Rad;
            put(spotPosition_, p.x, p.y, p.z, 0);
            put(spotDirection_, f.x, f.y, f.z, std::tan(half));
            put(spotRight_, r.x, r.y, r.z, kSpotSoftEdge);
            Vector3 u = Vector3::Cross(f, r);
            put(spotUp_, u.x, u.y, u.z, 0);
            spotColor_.insert(spotColor_.end(), c, c + 4);
            ++spots_;
        } else if (l->lightType == LightType::Point && points_ < shaders::kMaxPointLights) {
            put(pointPosition_, p.x, p.y, p.z, 0);
            pointColor_.insert(pointColor_.end(), c, c + 4);
            ++points_;
        } else if (l->lightType == LightType::Directional && directionals_ < shaders::kMaxDirectionalLights) {
            put(dirDirection_, f.x, f.y, f.z, 0);
            dirColor_.insert(dirColor_.end(), c, c + 3);
            dirColor_.push_back(0);
            ++directionals_;
        }
    }
}

ShaderProgram* SceneRenderer::ProgramFor(bool unlit) {
    // An unlit program ignores the lights, so all unlit draws share one.
    int key = unlit ? 0 : 1 + spots_ + points_ * 8 + directionals_ * 64;
    auto it = programs_.find(key);
    if (it == programs_.end()) {
        auto p = std::make_unique<ShaderProgram>();
        std::string error;
        std::string defines = "#define NUM_SPOT " + std::to_string(unlit ? 0 : spots_) +
                              "\n#define NUM_POINT " + std::to_string(unlit ? 0 : points_) +
                              "\n#define NUM_DIRECTIONAL " + std::to_string(unlit ? 0 : directionals_) +
                              "\n#define UNLIT " + (unlit ? "1" : "0") + "\n";
        if (!p->Build(dialect_, shaders::kMeshVertex, shaders::kMeshFragment, error, defines)) p.reset();
        it = programs_.emplace(key, std::move(p)).first;
    }
    ShaderProgram* p = it->second.get();
    if (!p) return nullptr;
    if (p != current_) {
        p->Use();
        current_ = p;
    }
    if (uniformsFrame_[key] != frame_) {
        uniformsFrame_[key] = frame_;
        SetFrameUniforms(*p);
    }
    return p;
}

void SceneRenderer::SetFrameUniforms(ShaderProgram& p) {
    glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection_->m.data());
    glUniform3f(p.Uniform("uCameraPosition"), cameraPosition_.x, cameraPosition_.y, cameraPosition_.z);
    glUniform3f(p.Uniform("uAmbient"), ambient_[0], ambient_[1], ambient_[2]);
    // No reach: a fade so far out that nothing is ever in it.
    float reach = skyReach_ > 0 ? skyReach_ : 1e9f;
    glUniform2f(p.Uniform("uSkyFade"), reach * kSkyFadeStart, reach);
    glUniform1f(p.Uniform("uLocalGain"), kLocalLightGain);
    auto set = [&](const char* name, const std::vector<float>& v) {
        if (!v.empty()) glUniform4fv(p.Uniform(name), static_cast<GLsizei>(v.size() / 4), v.data());
    };
    set("uSpotPosition", spotPosition_);
    set("uSpotDirection", spotDirection_);
    set("uSpotRight", spotRight_);
    set("uSpotUp", spotUp_);
    set("uSpotColor", spotColor_);
    set("uPointPosition", pointPosition_);
    set("uPointColor", pointColor_);
    set("uDirectionalDirection", dirDirection_);
    set("uDirectionalColor", dirColor_);
}

const Pose& SceneRenderer::PoseFor(const Animator& animator) {
    auto it = poses_.find(&animator);
    if (it == poses_.end()) it = poses_.emplace(&animator, PoseOf(animator)).first;
    return it->second;
}

Mat4 SceneRenderer::ModelMatrix(const ModelRenderer& r, WorldMatrices& world) {
    const Transform& t = r.transform();
    const Animator* animator = nullptr;
    for (const Transform* p = &t; p && !animator; p = p->parent())
        animator = p->gameObject().GetComponent<Animator>();
    if (!animator || !animator->isActiveAndEnabled()) return world.Of(t);
    const Pose& pose = PoseFor(*animator);
    if (!pose.posed) return world.Of(t);
    Mat4 m = world.Of(animator->transform()) * TRS(pose.offset, pose.rotation, Vector3::One()) *
             world.Relative(t, animator->transform());
    const std::string& name = t.gameObject().name();
    if (Starts(name, "Head")) m = m * TRS({}, pose.head, Vector3::One());
    if (Starts(name, "Arm")) m = m * TRS({}, pose.arm, Vector3::One());
    return m;
}

void SceneRenderer::DrawInstances(const Mesh& mesh, bool unlit, std::size_t first, int count, bool counted,
                                  bool seeThrough) {
    glBindVertexArray(mesh.vao);
    // Every instance of the camera's view sits in one buffer, uploaded once; each draw starts at its own.
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    for (int i = 0; i < 5; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(first * sizeof(Instance) +
                                                      static_cast<std::size_t>(i) * 4 * sizeof(float)));
    if (!ProgramFor(unlit)) return;
    // Open pieces (grounds, decals, flat effects) show both sides.
    if (mesh.closed && !seeThrough)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.vertexCount, count);
    if (!counted) return;
    ++drawCalls_;
    instances_ += count;
}

void SceneRenderer::DrawGroundBreaks(Engine& engine, const Camera& camera, Vector3 cameraPosition,
                                     Vector3 forward, WorldMatrices& world) {
    if (!camera.Draws(0)) return;  // the soil is part of the ground, on its layer
    const Mesh &mound = meshes_.Get("fx_soil_mound"), &clods = meshes_.Get("fx_soil_clods"),
               &dust = meshes_.Get("fx_dust");
    for (Animator* a : engine.FindObjectsOfType<Animator>()) {
        if (!a->isActiveAndEnabled()) continue;
        const float t = GroundBreak(*a);
        if (t < 0) continue;
        const GroundBreakLook look = GroundBreakAt(t);
        const Mat4& w = world.Of(a->transform());
        float scale = Vector3(w.at(0, 0), w.at(1, 0), w.at(2, 0)).Magnitude();
        Vector3 at{w.at(0, 3), w.at(1, 3), w.at(2, 3)};
        Quaternion turn = Quaternion::LookRotation(w.TransformDirection({0, 0, 1}), {0, 1, 0});
        auto add = [&](const Mesh& mesh, Vector3 offset, float size, Color tint, bool unlit) {
            Mat4 m = TRS(at + offset, turn, Vector3::One() * (size * scale));
            Instance inst;
            std::memcpy(inst.data, m.m.data(), 16 * sizeof(float));
            inst.data[16] = tint.r, inst.data[17] = tint.g, inst.data[18] = tint.b, inst.data[19] = tint.a;
            if (tint.a < 0.999f) {
                transparent_.push_back({Vector3::Dot(at - cameraPosition, forward), &mesh, unlit, inst});
                return;
            }
            auto& b = buckets_[{&mesh, unlit}];
            b.mesh = &mesh;
            b.unlit = unlit;
            float depth = Vector3::Dot(at - cameraPosition, forward);
            if (b.instances.empty() || depth < b.nearest) b.nearest = depth;
            b.instances.push_back(inst);
        };
        // Turned-up earth is paler than the trodden ground round it, and the dust paler still in the moonlight.
        const Color soil{0.46f, 0.4f, 0.32f, 1};
        add(mound, {}, look.mound, soil, false);
        if (look.clodHeight > 0) add(clods, {0, look.clodHeight, 0}, look.clodSpread, soil, false);
        if (look.dustAlpha > 0.01f) add(dust, {}, look.dust, {0.7f, 0.66f, 0.6f, look.dustAlpha}, false);
    }
}

void SceneRenderer::DrawModels(Engine& engine, const Camera& camera, const Mat4& viewProjection,
                               Vector3 cameraPosition, WorldMatrices& world) {
    instances_ = drawCalls_ = 0;
    for (auto& [k, b] : buckets_) b.instances.clear();
    transparent_.clear();
    Vector3 forward = camera.transform().forward();
    const Frustum frustum = FrustumOf(viewProjection);
    for (ModelRenderer* r : engine.FindObjectsOfType<ModelRenderer>()) {
        if (!r->isDrawn() || r->model.empty() || !camera.Draws(r->gameObject().layer())) continue;
        Color tint = r->tint;
        tint.a *= GroupAlpha(r->gameObject());
        if (tint.a <= 0.002f) continue;
        Mat4 m = ModelMatrix(*r, world);
        const Mesh& mesh = meshes_.Get(r->model);
        if (!InView(frustum, m, mesh)) continue;
        bool unlit = r->unlit || mesh.placeholder;
        Instance inst;
        std::memcpy(inst.data, m.m.data(), 16 * sizeof(float));
        inst.data[16] = tint.r, inst.data[17] = tint.g, inst.data[18] = tint.b, inst.data[19] = tint.a;
        if (tint.a < 0.999f) {
            Vector3 p{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
            transparent_.push_back({Vector3::Dot(p - cameraPosition, forward), &mesh, unlit, inst});
            continue;
        }
        auto& b = buckets_[{&mesh, unlit}];
        b.mesh = &mesh;
        b.unlit = unlit;
        Vector3 p{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
        float depth = Vector3::Dot(p - cameraPosition, forward);
        if (b.instances.empty() || depth < b.nearest) b.nearest = depth;
        b.instances.push_back(inst);
    }

    DrawGroundBreaks(engine, camera, cameraPosition, forward, world);

    // Each camera sets its view again in every program it uses.
    ++frame_;
    viewProjection_ = &viewProjection;
    cameraPosition_ = cameraPosition;
    current_ = nullptr;

    // See-through models (beam edges, flashes) go over the solid ones, farthest first.
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const SeeThrough& a, const SeeThrough& b) { return a.depth > b.depth; });
    upload_.clear();
    struct Draw {
        const Mesh* mesh;
        bool unlit;
        std::size_t first;
        int count;
        float nearest;
    };
    std::vector<Draw> solid, seeThrough;
    for (auto& [k, b] : buckets_) {
        if (b.instances.empty()) continue;
        solid.push_back({b.mesh, b.unlit, upload_.size(), static_cast<int>(b.instances.size()), b.nearest});
        upload_.insert(upload_.end(), b.instances.begin(), b.instances.end());
    }
    // Nearest first, so the depth test turns away the ground's pixels under zombies and houses before they
    // are lit.
    std::stable_sort(solid.begin(), solid.end(),
                     [](const Draw& a, const Draw& b) { return a.nearest < b.nearest; });
    for (const SeeThrough& t : transparent_) {
        seeThrough.push_back({t.mesh, t.unlit, upload_.size(), 1, t.depth});
        upload_.push_back(t.instance);
    }
    if (upload_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(Instance)), upload_.data(),
                 GL_STREAM_DRAW);

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The far sides of closed models need no drawing. The view mirrors the engine's frame (its forward is
    // into the screen), which turns outward faces clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Depth first, then colour where the depth matches: a software rasteriser lights every pixel a triangle
    // covers, so a ground of layered decals and what stands on it would be lit several times over.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (const Draw& d : solid) DrawInstances(*d.mesh, true, d.first, d.count, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    for (const Draw& d : solid) DrawInstances(*d.mesh, d.unlit, d.first, d.count, true);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    if (!seeThrough.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Draw& d : seeThrough) DrawInstances(*d.mesh, d.unlit, d.first, d.count, true, true);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
}

}  // namespace nb::fe
