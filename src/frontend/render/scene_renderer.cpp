// Model drawing: lights into uniforms, instances bucketed by mesh, poses applied at draw time.
#include "frontend/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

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

// Searching backwards from position 0 can match only at the very start, so the rest of the name is
// never scanned. It is a plain prefix test: "Head" and "Head_b" both match, "head" does not.
bool Starts(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

// The normals point inwards: a point is inside when all six plane equations give 0 or more. InView
// and CollectLights both rely on that sign.
Frustum FrustumOf(const Mat4& vp) {
    // Each plane is a sum or difference of the projection's last row with another (Gribb and Hartmann).
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        // Each pair of planes shares a row, the even one adding it and the odd one subtracting it.
        // For i = 3, row is 1 and sign is -1, which gives w - y >= 0, the top of the view.
        int row = i / 2;
        float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        for (int c = 0; c < 4; ++c) f.planes[i][c] = vp.at(3, c) + sign * vp.at(row, c);
        float len = std::sqrt(f.planes[i][0] * f.planes[i][0] + f.planes[i][1] * f.planes[i][1] +
                              f.planes[i][2] * f.planes[i][2]);
        // With a unit normal the plane equation gives a distance in world units, which callers
        // compare with a radius or a range. A degenerate plane stays undivided, so no NaN gets in.
        if (len > 0)
            for (float& v : f.planes[i]) v /= len;
    }
    return f;
}

// Tests the mesh's bounding sphere, not its triangles. It may keep a model that lies just outside
// a corner of the view, but does not drop one whose sphere touches the inside.
bool InView(const Frustum& f, const Mat4& model, const Mesh& mesh) {
    Vector3 c = model.TransformPoint({mesh.center[0], mesh.center[1], mesh.center[2]});
    float scale = 0;
    // The longest axis of the matrix sets the radius, so the sphere still covers an unevenly
    // scaled model: radius 2 under a scale of (1, 3, 1) becomes 6.
    for (int col = 0; col < 3; ++col)
        scale = std::max(scale, Vector3(model.at(0, col), model.at(1, col), model.at(2, col)).Magnitude());
    float r = mesh.radius * scale;
    for (const auto& p : f.planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    return true;
}

// `w` is the camera's world matrix and `aspect` is width over height. The same `w` must give the
// eye position passed to DrawModels, or depths and lighting would disagree with the view.
Mat4 ViewProjectionOf(const Camera& camera, const Mat4& w, float aspect) {
    Vector3 pos{w.at(0, 3), w.at(1, 3), w.at(2, 3)};
    // The camera's axes without its scale.
    Vector3 f = w.TransformDirection({0, 0, 1}).Normalized(),
            u = w.TransformDirection({0, 1, 0}).Normalized();
    Quaternion q = Quaternion::LookRotation(f, u);
    // orthographicSize is half the view's height: a size of 5 at an aspect of 2 spans -10 to 10
    // across and -5 to 5 up.
    Mat4 proj = camera.orthographic
                    ? Ortho(-camera.orthographicSize * aspect, camera.orthographicSize * aspect,
                            -camera.orthographicSize, camera.orthographicSize, camera.nearClipPlane,
                            camera.farClipPlane)
                    : Perspective(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);
    return proj * ViewMatrix(pos, q);
}

// Whether a light can touch a sphere of centre `c` and radius `r`. It errs towards yes, which
// costs some lighting work but leaves no model dark. The spot's wedge is bounded only sideways, so
// height counts through the range alone.
bool Reaches(const LocalLight& l, Vector3 c, float r) {
    Vector3 d = c - l.position;
    if (d.SqrMagnitude() > (l.range + r) * (l.range + r)) return false;
    if (!l.spot) return true;
    // The wedge: ahead of the light, and |across| <= tan(half) * ahead; a sphere is outside when it lies
    // wholly beyond one of the two side planes.
    float ahead = Vector3::Dot(d, l.forward), across = std::fabs(Vector3::Dot(d, l.right));
    // The sphere lies wholly behind the light.
    if (ahead < -r) return false;
    // The distance from the centre to the nearer side plane. With tanHalf 1, ahead 4 and across 6
    // it is 2 / 1.414 = 1.41, so a sphere of radius 1.5 is reached and one of radius 1 is not.
    return (across - l.tanHalf * ahead) / std::sqrt(1 + l.tanHalf * l.tanHalf) <= r;
}

// Fills `rect` with left, bottom, width and height in pixels, the form glScissor takes. On false
// the light misses the target and `rect` is left unwritten.
bool ScreenRectOf(const LocalLight& l, const Mat4& vp, int width, int height, int rect[4]) {
    // Corners of a box around what the light lights: for a narrow spot its wedge on the light's plane (the
    // arc's points pushed out to cover it) raised and lowered by the range, else its range's cube.
    std::vector<Vector3> corners;
    const float R = l.range;
    auto both = [&](Vector3 p) {
        corners.push_back(p + l.up * R);
        corners.push_back(p - l.up * R);
    };
    const float half = std::atan(l.tanHalf);
    // The wedge hugs a narrow beam more closely than the cube does; a spot with a half-angle of 60
    // degrees or more is boxed like a point light.
    if (l.spot && half < 60 * kDeg2Rad) {
        constexpr int kSteps = 8;
        // Straight chords between points on the arc would cut inside it, so the points move out
        // until each chord's middle touches the arc. A half-angle of 40 degrees gives steps of 10
        // and out = R / cos(5°), about 1.004 R.
        const float step = 2 * half / kSteps, out = R / std::cos(step / 2);
        both(l.position);
        for (int i = 0; i <= kSteps; ++i) {
            float a = -half + step * static_cast<float>(i);
            both(l.position + (l.forward * std::cos(a) + l.right * std::sin(a)) * out);
        }
    } else {
        for (int i = 0; i < 8; ++i)
            corners.push_back(l.position + Vector3{(i & 1) ? R : -R, (i & 2) ? R : -R, (i & 4) ? R : -R});
    }
    // The bounds start inside out so that the first projected corner sets all four.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vector3 p : corners) {
        auto c = vp.Project(p);
        // Dividing by a w near zero or below it would throw the corner far off or mirror it, so
        // the light takes the whole screen instead.
        if (c[3] <= 1e-3f) {
            // Reaching behind the camera: it may cover anything.
            x0 = y0 = -1, x1 = y1 = 1;
            break;
        }
        float x = c[0] / c[3], y = c[1] / c[3];
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    auto px = [](float ndc, int size) { return (ndc * 0.5f + 0.5f) * static_cast<float>(size); };
    // Rounded outwards with one more pixel to spare, then cut to the target. At width 800 an x0 of
    // -0.5 lands on 200 and gives left 199.
    int left = std::max(0, static_cast<int>(std::floor(px(x0, width))) - 1),
        bottom = std::max(0, static_cast<int>(std::floor(px(y0, height))) - 1),
        right = std::min(width, static_cast<int>(std::ceil(px(x1, width))) + 1),
        top = std::min(height, static_cast<int>(std::ceil(px(y1, height))) + 1);
    // Left is clamped only from below and right only from above, so a light off to one side comes
    // out inverted: x0 = 1.2 at width 800 gives left 879 against right 800.
    if (right <= left || top <= bottom) return false;
    rect[0] = left, rect[1] = bottom, rect[2] = right - left, rect[3] = top - bottom;
    return true;
}

// Builds one program only to learn whether the context can run the shaders, then drops it. The
// result is kept in ok_, which the creator checks; the programs used for drawing are built on
// demand in ProgramFor.
SceneRenderer::SceneRenderer(GlDialect dialect, MeshLibrary& meshes, std::string& error)
    : dialect_(dialect), meshes_(meshes) {
    // The richest variant: if it builds, every smaller one does.
    ShaderProgram test;
    std::string defines =
        "#define NUM_SPOT 4\n#define NUM_POINT 4\n#define NUM_DIRECTIONAL 2\n#define UNLIT 0\n";
    ok_ = test.Build(dialect, shaders::kMeshVertex, shaders::kMeshFragment, error, defines);
}

SceneRenderer::~SceneRenderer() = default;

// Must run before the frame's cameras draw. A light's index in locals_ is its bit in every light
// mask used later, so the list must keep its order until the next collection. `focus` ranks the
// point lights, and a null `view` skips the culling.
void SceneRenderer::CollectLights(Engine& engine, WorldMatrices& world, Vector3 focus, const Frustum* view) {
    locals_.clear();
    dirDirection_.clear();
    dirColor_.clear();
    directionals_ = 0;
    ambient_[0] = ambient_[1] = ambient_[2] = 0;
    skyReach_ = 0;
    const double now = engine.time().time();
    // A street of lamps has more point lights than a program takes: keep those reaching nearest the focus
    // (the player's own lights first), whatever order the scene lists them in.
    lights_.clear();
    for (Light* l : engine.FindObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled() || l->intensity <= 0) continue;
        // Lights other than points keep a reach of 0. They sort behind points whose range already
        // covers the focus and ahead of points that fall short of it.
        float reach = 0;
        if (l->lightType == LightType::Point) {
            const Mat4& w = world.Of(l->transform());
            const float range = std::max(l->range, 0.0f);
            // A point light is dropped when its sphere of range lies wholly outside one of the
            // planes, which frees its place for a light that can be seen.
            bool seen = true;
            if (view)
                for (const auto& p : view->planes)
                    if (p[0] * w.at(0, 3) + p[1] * w.at(1, 3) + p[2] * w.at(2, 3) + p[3] < -range) seen = false;
            if (!seen) continue;
            // Measured on the ground plane, so a lamp's height does not count against it. A lamp
            // 10 away with range 6 scores 4; with range 12 it scores -2 and goes first.
            reach = std::hypot(w.at(0, 3) - focus.x, w.at(2, 3) - focus.z) - range;
        }
        lights_.push_back({l, reach});
    }
    // The loop below stops taking local lights at kMaxLocalLights, so this order decides which are
    // lost. Equal reaches keep the scene's order.
    std::stable_sort(lights_.begin(), lights_.end(),
                     [](const Ranked& a, const Ranked& b) { return a.reach < b.reach; });
    for (const Ranked& ranked : lights_) {
        const Light* l = ranked.light;
        const float intensity = l->IntensityAt(now);
        const Mat4& w = world.Of(l->transform());
        Vector3 p{w.at(0, 3), w.at(1, 3), w.at(2, 3)};
        Vector3 f = w.TransformDirection({0, 0, 1}).Normalized(),
                r = w.TransformDirection({1, 0, 0}).Normalized();
        // Colour already multiplied by the intensity of this moment, with the range in the fourth
        // place. The floor of 0.01 keeps the range of a local light above zero.
        const float c[4] = {l->color.r * intensity, l->color.g * intensity, l->color.b * intensity,
                            std::max(l->range, 0.01f)};
        // Ambient lights add up into one colour, and the farthest range among them becomes the
        // sky's reach. If none has a range, skyReach_ stays 0 and SetFrameUniforms puts the fade
        // out of sight.
        if (l->lightType == LightType::Ambient) {
            for (int i = 0; i < 3; ++i) ambient_[i] += c[i];
            skyReach_ = std::max(skyReach_, std::max(l->range, 0.0f));
        } else if ((l->lightType == LightType::Spot || l->lightType == LightType::Point) &&
                   static_cast<int>(locals_.size()) < shaders::kMaxLocalLights) {
            LocalLight local;
            local.spot = l->lightType == LightType::Spot;
            local.position = p;
            local.forward = f;
            local.right = r;
            // Forward cross right gives up: (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
            local.up = Vector3::Cross(f, r);
            local.range = c[3];
            // The clamp keeps the half-angle below 90 degrees, where the tangent has no finite
            // value. A spotAngle of 90 gives tan(45°) = 1.
            if (local.spot) local.tanHalf = std::tan(mathf::Clamp(l->spotAngle, 1, 179) * 0.5f * kDeg2Rad);
            std::copy(c, c + 4, local.color);
            locals_.push_back(local);
        } else if (l->lightType == LightType::Directional && directionals_ < shaders::kMaxDirectionalLights) {
            // Four floats a light, because the arrays are uploaded as vec4; the last one is
            // padding.
            dirDirection_.insert(dirDirection_.end(), {f.x, f.y, f.z, 0});
            dirColor_.insert(dirColor_.end(), {c[0], c[1], c[2], 0});
            ++directionals_;
        }
    }
    // The shaders take spots before points.
    std::stable_partition(locals_.begin(), locals_.end(), [](const LocalLight& l) { return l.spot; });
}

// Cuts a mask down to the spots and points one program can take. Lower bits win, and within each
// kind these are the lights CollectLights ranked first. locals_ may hold more lights than that, so
// masks pass through here before they become a Shading.
uint32_t SceneRenderer::Capped(uint32_t lights) const {
    uint32_t kept = 0;
    int spots = 0, points = 0;
    for (std::size_t i = 0; i < locals_.size(); ++i) {
        if (!(lights & (1u << i))) continue;
        int& n = locals_[i].spot ? spots : points;
        if (n < (locals_[i].spot ? shaders::kMaxSpotLights : shaders::kMaxPointLights)) {
            ++n;
            kept |= 1u << i;
        }
    }
    return kept;
}

// Returns the program for this shading, bound and with its uniforms up to date, or nullptr when
// that variant did not build. Variants differ only in their light counts, so a new combination
// costs one build and later draws find it in the map.
ShaderProgram* SceneRenderer::ProgramFor(const Shading& s) {
    int spots = 0, points = 0;
    if (!s.unlit)
        for (std::size_t i = 0; i < locals_.size(); ++i)
            if (s.lights & (1u << i)) (locals_[i].spot ? spots : points) += 1;
    // The counts are packed in steps of 8, so the key is unique while spots and points stay below
    // 8: 2 spots, 3 points and 1 directional give 1 + 2 + 24 + 64 = 91. The leading 1 keeps 0 for
    // unlit.
    const int directionals = s.unlit ? 0 : directionals_;
    // An unlit program ignores the lights, so all unlit draws share one.
    int key = s.unlit ? 0 : 1 + spots + points * 8 + directionals * 64;
    auto it = programs_.find(key);
    if (it == programs_.end()) {
        auto p = std::make_unique<ShaderProgram>();
        std::string error;
        std::string defines = "#define NUM_SPOT " + std::to_string(spots) + "\n#define NUM_POINT " +
                              std::to_string(points) + "\n#define NUM_DIRECTIONAL " +
                              std::to_string(directionals) + "\n#define UNLIT " + (s.unlit ? "1" : "0") + "\n";
        // A failed build is stored as null, so it is not tried again on every draw.
        if (!p->Build(dialect_, shaders::kMeshVertex, shaders::kMeshFragment, error, defines)) p.reset();
        it = programs_.emplace(key, std::move(p)).first;
    }
    ShaderProgram* p = it->second.get();
    if (!p) return nullptr;
    // Draws that follow each other with the same program skip the bind.
    if (p != current_) {
        p->Use();
        current_ = p;
    }
    ProgramState& state = programState_[key];
    // frame_ goes up with every DrawModels call, so a program's first use for a camera uploads
    // that camera's view again and forgets its lights.
    if (state.frame != frame_) {
        state.frame = frame_;
        // The field is wider than the 32-bit mask, so -1 matches no mask, and a lit draw must
        // upload its lights.
        state.lights = -1;
        SetFrameUniforms(*p);
    }
    // A program of some light counts serves every set of lights of those counts in turn.
    if (!s.unlit && state.lights != static_cast<int64_t>(s.lights)) {
        state.lights = s.lights;
        SetLightUniforms(*p, s);
    }
    return p;
}

// viewProjection_ points at DrawModels' argument, so this may run only while that call is in
// progress.
void SceneRenderer::SetFrameUniforms(ShaderProgram& p) {
    glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection_->m.data());
    glUniform3f(p.Uniform("uCameraPosition"), cameraPosition_.x, cameraPosition_.y, cameraPosition_.z);
    glUniform3f(p.Uniform("uAmbient"), ambient_[0], ambient_[1], ambient_[2]);
    // No reach: a fade so far out that nothing is ever in it.
    float reach = skyReach_ > 0 ? skyReach_ : 1e9f;
    // A reach of 50 starts the fade at 30 and ends it at 50.
    glUniform2f(p.Uniform("uSkyFade"), reach * kSkyFadeStart, reach);
    glUniform1f(p.Uniform("uLocalGain"), kLocalLightGain);
    if (!dirDirection_.empty()) {
        glUniform4fv(p.Uniform("uDirectionalDirection"), directionals_, dirDirection_.data());
        glUniform4fv(p.Uniform("uDirectionalColor"), directionals_, dirColor_.data());
    }
}

// Uploads the lights named in the mask. ProgramFor counted the same bits to choose the program, so
// the array lengths match the sizes it was compiled with. The vectors are members so that their
// memory is reused from draw to draw.
void SceneRenderer::SetLightUniforms(ShaderProgram& p, const Shading& s) {
    for (auto* v : {&spotPosition_, &spotDirection_, &spotRight_, &spotUp_, &spotColor_, &pointPosition_,
                    &pointColor_})
        v->clear();
    int spots = 0, points = 0;
    auto add = [&](const LocalLight& l) {
        // The fourth component carries a scalar wherever the shader needs one: the wedge's tangent
        // beside the direction, the soft edge beside the right axis, and the range in the colour.
        auto put = [](std::vector<float>& v, Vector3 a, float w) { v.insert(v.end(), {a.x, a.y, a.z, w}); };
        if (l.spot) {
            if (spots++ >= shaders::kMaxSpotLights) return;
            put(spotPosition_, l.position, 0);
            put(spotDirection_, l.forward, l.tanHalf);
            put(spotRight_, l.right, kSpotSoftEdge);
            put(spotUp_, l.up, 0);
            spotColor_.insert(spotColor_.end(), l.color, l.color + 4);
        } else {
            if (points++ >= shaders::kMaxPointLights) return;
            put(pointPosition_, l.position, 0);
            pointColor_.insert(pointColor_.end(), l.color, l.color + 4);
        }
    };
    for (std::size_t i = 0; i < locals_.size(); ++i)
        if (s.lights & (1u << i)) add(locals_[i]);
    // A kind with no lights is skipped. The count is in vec4s, hence the division by 4.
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
}

// A body has many parts under one Animator. The first part to ask evaluates the pose and the
// others reuse it, so they all move by the same one.
const Pose& SceneRenderer::PoseFor(const Animator& animator) {
    auto it = poses_.find(&animator);
    if (it == poses_.end()) it = poses_.emplace(&animator, PoseOf(animator)).first;
    return it->second;
}

// Gives a part's world matrix with the pose worked in, leaving the transforms untouched. Without
// an active Animator at or above the part, or without a pose for its state, this is the plain
// world matrix.
Mat4 SceneRenderer::ModelMatrix(const ModelRenderer& r, WorldMatrices& world) {
    const Transform& t = r.transform();
    const Animator* animator = nullptr;
    // The search ends at the nearest Animator even if that one is disabled; a farther one does not
    // take over.
    for (const Transform* p = &t; p && !animator; p = p->parent())
        animator = p->gameObject().GetComponent<Animator>();
    if (!animator || !animator->isActiveAndEnabled()) return world.Of(t);
    const Pose& pose = PoseFor(*animator);
    if (!pose.posed) return world.Of(t);
    // Read from right to left: the part is placed relative to the animated object, the pose turns
    // and shifts it in that object's frame, and the result goes to the world. All parts therefore
    // swing about the body's origin, not about their own.
    Mat4 m = world.Of(animator->transform()) * TRS(pose.offset, pose.rotation, Vector3::One()) *
             world.Relative(t, animator->transform());
    const std::string& name = t.gameObject().name();
    // Multiplied on the right, this turn happens in the part's own frame, about its own origin,
    // before the body's pose applies.
    if (Starts(name, "Head")) m = m * TRS({}, pose.head, Vector3::One());
    if (Starts(name, "Arm")) m = m * TRS({}, pose.arm, Vector3::One());
    return m;
}

// Draws `count` instances starting at index `first` of the shared buffer, which must already hold
// this camera's upload. Callers that pass `counted` as false keep the statistics themselves.
void SceneRenderer::DrawInstances(const Mesh& mesh, const Shading& shading, std::size_t first, int count,
                                  bool counted, bool seeThrough) {
    glBindVertexArray(mesh.vao);
    // Every instance of the camera's view sits in one buffer, uploaded once; each draw starts at its own.
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    // Attributes 3 to 6 are the matrix's four columns and 7 is the tint. OpenGL 3.3 has no base
    // instance for a draw, so the offset goes into the pointers; the vertex array remembers them,
    // so they must be set again for each draw.
    for (int i = 0; i < 5; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(first * sizeof(Instance) +
                                                      static_cast<std::size_t>(i) * 4 * sizeof(float)));
    // No program for this shading: the draw is skipped and not counted.
    if (!ProgramFor(shading)) return;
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

// Only queues the soil and dust into the buckets and the see-through list. It must therefore run
// after DrawModels has emptied them and before it sorts and uploads them.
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
        // Placed by the animator's transform, not its pose, so the soil stays at ground level
        // while the pose holds the body below it.
        const Mat4& w = world.Of(a->transform());
        float scale = Vector3(w.at(0, 0), w.at(1, 0), w.at(2, 0)).Magnitude();
        Vector3 at{w.at(0, 3), w.at(1, 3), w.at(2, 3)};
        Quaternion turn = Quaternion::LookRotation(w.TransformDirection({0, 0, 1}), {0, 1, 0});
        auto add = [&](const Mesh& mesh, Vector3 offset, float size, Color tint, bool unlit) {
            Mat4 m = TRS(at + offset, turn, Vector3::One() * (size * scale));
            Instance inst;
            std::memcpy(inst.data, m.m.data(), 16 * sizeof(float));
            inst.data[16] = tint.r, inst.data[17] = tint.g, inst.data[18] = tint.b, inst.data[19] = tint.a;
            // The same split as for models: anything not fully opaque has to be sorted by depth
            // and blended, so it cannot join a bucket.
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
            b.bounds.push_back({m.TransformPoint({mesh.center[0], mesh.center[1], mesh.center[2]}),
                                mesh.radius * size * scale});
        };
        // Turned-up earth is paler than the trodden ground round it, and the dust paler still in the moonlight.
        const Color soil{0.46f, 0.4f, 0.32f, 1};
        add(mound, {}, look.mound, soil, false);
        // The clods are gone once they land, at t = 0.6. Halfway through the flight, at t = 0.31,
        // they are at their highest, 1.3, with a spread of 1.2.
        if (look.clodHeight > 0) add(clods, {0, look.clodHeight, 0}, look.clodSpread, soil, false);
        // The dust's alpha peaks at 0.6, so it takes the see-through path.
        if (look.dustAlpha > 0.01f) add(dust, {}, look.dust, {0.7f, 0.66f, 0.6f, look.dustAlpha}, false);
    }
}

// One camera's models: gather the visible ones into buckets and a see-through list, split the
// solid ones by the lights that reach them, upload every instance at once, then draw depth, colour
// and see-through in that order. The caller has bound and cleared the target, whose size is
// `width` by `height`.
void SceneRenderer::DrawModels(Engine& engine, const Camera& camera, const Mat4& viewProjection,
                               Vector3 cameraPosition, WorldMatrices& world, int width, int height) {
    // The counters cover one camera; the renderer adds them up after each call.
    instances_ = drawCalls_ = lightDraws_ = 0;
    // Emptied but not erased, so the memory serves the next camera. Later loops must therefore
    // skip buckets without instances.
    for (auto& [k, b] : buckets_) {
        b.instances.clear();
        b.bounds.clear();
    }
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
        // One bucket for each mesh and unlit flag, so that its contents can go out in a single
        // instanced draw.
        auto& b = buckets_[{&mesh, unlit}];
        b.mesh = &mesh;
        b.unlit = unlit;
        Vector3 p{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
        float depth = Vector3::Dot(p - cameraPosition, forward);
        if (b.instances.empty() || depth < b.nearest) b.nearest = depth;
        b.instances.push_back(inst);
        float scale = 0;
        for (int col = 0; col < 3; ++col)
            scale = std::max(scale, Vector3(m.at(0, col), m.at(1, col), m.at(2, col)).Magnitude());
        // bounds[k] belongs to instances[k]. The light grouping below indexes both with the same
        // k, so they must be pushed together.
        b.bounds.push_back({m.TransformPoint({mesh.center[0], mesh.center[1], mesh.center[2]}), mesh.radius * scale});
    }

    DrawGroundBreaks(engine, camera, cameraPosition, forward, world);

    // Each camera sets its view again in every program it uses.
    ++frame_;
    // The uniforms are set lazily by ProgramFor, so the view is kept here for the length of this
    // call. current_ is cleared because other drawing between cameras may have bound another
    // program.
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
        const Bucket* bucket;
    };
    std::vector<Draw> solid, seeThrough;
    // Each bucket becomes one contiguous run, whose start is noted before its instances are
    // appended. The depth pass draws these runs whole, whatever lights reach them.
    for (auto& [k, b] : buckets_) {
        if (b.instances.empty()) continue;
        solid.push_back({b.mesh, b.unlit, upload_.size(), static_cast<int>(b.instances.size()), b.nearest, &b});
        upload_.insert(upload_.end(), b.instances.begin(), b.instances.end());
    }
    // Nearest first, so the depth test turns away the ground's pixels under zombies and houses before they
    // are lit.
    std::stable_sort(solid.begin(), solid.end(),
                     [](const Draw& a, const Draw& b) { return a.nearest < b.nearest; });
    // The colour pass: each lit model with the lights that reach it; a model reaching past those lights'
    // rectangles goes in pieces of the screen, each with the lights whose rectangles cover it.
    struct ColourDraw {
        const Mesh* mesh;
        Shading shading;
        std::size_t first;
        int count;
        bool scissor;
        int rect[4];
        bool firstPiece = true;  // the instances are counted once, however many pieces they are drawn in
    };
    std::vector<ColourDraw> colour;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Three lights give (1 <<
    // 3) - 1 = 7. See-through draws use this mask too, since they are not split by light.
    const uint32_t everyLight = Capped(locals_.size() >= 32 ? ~0u : (1u << locals_.size()) - 1);
    if (!cullLights_) {
        for (const Draw& d : solid)
            colour.push_back({d.mesh, Shading{d.unlit, d.unlit ? 0u : everyLight}, d.first, d.count, false, {}});
    } else {
        struct Rect4 {
            int x0, y0, x1, y1;
        };
        // Stored as edges, not sizes. Entries of lights off the screen stay zero and are not read,
        // because their bits never enter a mask.
        std::vector<Rect4> lightRect(locals_.size());
        uint32_t onScreen = 0;
        for (std::size_t i = 0; i < locals_.size(); ++i) {
            int r[4];
            if (!ScreenRectOf(locals_[i], viewProjection, width, height, r)) continue;
            lightRect[i] = {r[0], r[1], r[0] + r[2], r[1] + r[3]};
            onScreen |= 1u << i;
        }
        // A sphere's rectangle on screen; the whole target when it reaches behind the camera.
        auto sphereRect = [&](const Bounds& b) {
            Rect4 out{width, height, 0, 0};
            for (int k = 0; k < 8; ++k) {
                Vector3 p = b.center + Vector3{(k & 1) ? b.radius : -b.radius, (k & 2) ? b.radius : -b.radius,
                                               (k & 4) ? b.radius : -b.radius};
                auto c = viewProjection.Project(p);
                if (c[3] <= 1e-3f) return Rect4{0, 0, width, height};
                float x = (c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(width),
                      y = (c[1] / c[3] * 0.5f + 0.5f) * static_cast<float>(height);
                out.x0 = std::min(out.x0, static_cast<int>(std::floor(x)));
                out.y0 = std::min(out.y0, static_cast<int>(std::floor(y)));
                out.x1 = std::max(out.x1, static_cast<int>(std::ceil(x)));
                out.y1 = std::max(out.y1, static_cast<int>(std::ceil(y)));
            }
            return Rect4{std::max(out.x0, 0), std::max(out.y0, 0), std::min(out.x1, width), std::min(out.y1, height)};
        };
        std::vector<std::pair<uint32_t, std::vector<std::size_t>>> groups;
        for (const Draw& d : solid) {
            const Bucket& b = *d.bucket;
            if (d.unlit) {
                colour.push_back({d.mesh, Shading{true, 0}, d.first, d.count, false, {}});
                continue;
            }
            // The bucket's instances by the lights reaching them, in their order.
            groups.clear();
            for (std::size_t k = 0; k < b.instances.size(); ++k) {
                uint32_t mask = 0;
                for (std::size_t i = 0; i < locals_.size(); ++i)
                    if ((onScreen & (1u << i)) && Reaches(locals_[i], b.bounds[k].center, b.bounds[k].radius))
                        mask |= 1u << i;
                // Capped for each instance, so the limit applies to the lights reaching that model
                // and not to the whole scene's list.
                mask = Capped(mask);
                auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == mask; });
                if (g == groups.end()) {
                    groups.push_back({mask, {}});
                    g = groups.end() - 1;
                }
                g->second.push_back(k);
            }
            for (const auto& [mask, members] : groups) {
                // The instances are appended a second time, regrouped so that each set of lights
                // has its own run. The bucket's first run stays as it is for the depth pass.
                std::size_t first = upload_.size();
                Rect4 extent{width, height, 0, 0};
                for (std::size_t k : members) {
                    upload_.push_back(b.instances[k]);
                    if (mask) {
                        Rect4 r = sphereRect(b.bounds[k]);
                        extent = {std::min(extent.x0, r.x0), std::min(extent.y0, r.y0), std::max(extent.x1, r.x1),
                                  std::max(extent.y1, r.y1)};
                    }
                }
                const int count = static_cast<int>(members.size());
                // Wholly inside every one of its lights' rectangles: one draw with them all.
                bool inside = true;
                // The group is drawn as one, so its joint extent must fit every light's rectangle.
                // Then cutting would gain nothing, as every light covers the whole extent.
                for (std::size_t i = 0; i < locals_.size() && inside; ++i)
                    if (mask & (1u << i)) {
                        const Rect4& l = lightRect[i];
                        inside = extent.x0 >= l.x0 && extent.y0 >= l.y0 && extent.x1 <= l.x1 && extent.y1 <= l.y1;
                    }
                if (!mask || inside) {
                    colour.push_back({d.mesh, Shading{false, mask}, first, count, false, {}});
                    continue;
                }
                // The pieces: the grid the lights' rectangle edges cut the extent into, runs of cells along a
                // row that the same lights cover drawn as one.
                std::vector<int> xs{extent.x0, extent.x1}, ys{extent.y0, extent.y1};
                for (std::size_t i = 0; i < locals_.size(); ++i)
                    if (mask & (1u << i)) {
                        // Only edges strictly inside the extent cut it. An extent from 100 to 500
                        // with lights over 50 to 300 and 200 to 700 gives 100, 200, 300, 500: the
                        // first light alone, both, then the second alone.
                        for (int x : {lightRect[i].x0, lightRect[i].x1})
                            if (x > extent.x0 && x < extent.x1) xs.push_back(x);
                        for (int y : {lightRect[i].y0, lightRect[i].y1})
                            if (y > extent.y0 && y < extent.y1) ys.push_back(y);
                    }
                std::sort(xs.begin(), xs.end());
                // Shared edges would otherwise make cells of no width.
                xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
                std::sort(ys.begin(), ys.end());
                ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
                // The browser's compiler (clang 14) does not let a lambda capture a structured binding.
                const uint32_t groupMask = mask;
                // Testing a cell's lower left corner is enough, since no light's edge runs through
                // the inside of a cell. The half-open ranges give a shared edge to one side only.
                auto covering = [&](int x, int y) {
                    uint32_t m = 0;
                    for (std::size_t i = 0; i < locals_.size(); ++i)
                        if ((groupMask & (1u << i)) && x >= lightRect[i].x0 && x < lightRect[i].x1 &&
                            y >= lightRect[i].y0 && y < lightRect[i].y1)
                            m |= 1u << i;
                    return m;
                };
                bool firstPiece = true;
                for (std::size_t row = 0; row + 1 < ys.size(); ++row) {
                    std::size_t col = 0;
                    while (col + 1 < xs.size()) {
                        uint32_t m = covering(xs[col], ys[row]);
                        std::size_t end = col + 1;
                        while (end + 1 < xs.size() && covering(xs[end], ys[row]) == m) ++end;
                        // Pieces meet without overlapping, so no pixel is lit twice. A piece with
                        // no lights is still drawn: the depth pass left no colour there, and it
                        // needs its ambient light.
                        colour.push_back({d.mesh, Shading{false, m}, first, count, true,
                                          {xs[col], ys[row], xs[end] - xs[col], ys[row + 1] - ys[row]}, firstPiece});
                        firstPiece = false;
                        col = end;
                    }
                }
            }
        }
    }
    for (const SeeThrough& t : transparent_) {
        // One draw each, in the sorted order; grouping them by mesh would break the order from far
        // to near.
        seeThrough.push_back({t.mesh, t.unlit, upload_.size(), 1, t.depth, nullptr});
        upload_.push_back(t.instance);
    }
    if (upload_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, meshes_.instanceBuffer());
    // All runs are in place by now. The offsets noted above count from the start of this one
    // upload, so nothing may be appended after it.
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
    // The unlit variant, used only to fill in depth, with colour writes off.
    const Shading depthOnly{true, 0};
    for (const Draw& d : solid) DrawInstances(*d.mesh, depthOnly, d.first, d.count, false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The second pass meets its own depth again, so equal depths must pass. Depth is complete
    // already and need not be written.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    for (const ColourDraw& c : colour) {
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        }
        DrawInstances(*c.mesh, c.shading, c.first, c.count, false);
        if (c.scissor) glDisable(GL_SCISSOR_TEST);
        // Every piece is a draw call of its own, but only a run's first piece adds its instances,
        // so a model cut into six still counts once.
        ++drawCalls_;
        if (c.firstPiece) instances_ += c.count;
        if (c.shading.lights) ++lightDraws_;
    }
    // Back to the state the next drawing expects. The depth mask matters most: with it off,
    // glClear would leave the old depth in place.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    if (!seeThrough.empty()) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: a source alpha of 0.5
        // over 1 gives 0.5 + 0.5 * 1 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through models are tested against the solid ones but write no depth, so they do not
        // hide one another.
        glDepthMask(GL_FALSE);
        for (const Draw& d : seeThrough)
            DrawInstances(*d.mesh, Shading{d.unlit, d.unlit ? 0u : everyLight}, d.first, d.count, true, true);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
}

}  // namespace nb::fe
