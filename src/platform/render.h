// What the front end draws: the screen's size, cameras, lights, models on their render layers, and an
// optional debug-drawing seam. Nothing here draws; it is data on scene objects that a renderer reads.
//
// An object's render layer is its GameObject layer; layer names ("Enemy", "Invis", …) come from the
// engine's layer table (Engine::LayerIndex / LayerName). A camera draws the objects whose layer is in its
// cullingMask.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace nb {

// The window or device screen, as engine.Service<Screen>(). The front end sets its real size; headless
// runs keep the default portrait phone resolution.
class Screen : public EngineService {
public:
    explicit Screen(Engine& engine) : engine_(engine) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Vector2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    // Width / height.
    float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }
    // Changes the size; a size below one pixel is refused with an error in the log.
    void SetResolution(int width, int height);

private:
    Engine& engine_;
    int width_ = 720, height_ = 1280;
};

// A view of the scene. Perspective unless orthographic; draws into the screen, or into the named render
// texture when targetTexture is set. Cameras draw in ascending depth.
class Camera : public Component {
public:
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height, world units (orthographic)
    float nearClipPlane = 0.3f, farClipPlane = 1000;
    Color clearColor = Color(0.19f, 0.30f, 0.47f, 0);
    LayerMask cullingMask = LayerMask::Everything();
    float depth = 0;
    std::string targetTexture;  // render-texture name; empty draws to the screen

    // Width / height of the view: the value set with SetAspect, else the screen's.
    float aspect() const;
    // Fixes the aspect; non-positive values are refused with an error in the log.
    void SetAspect(float aspect);
    // Follows the screen's aspect again.
    void ResetAspect() { aspect_ = 0; }
    // True when this camera draws objects on `layer`.
    bool Draws(int layer) const { return cullingMask.Contains(layer); }
    // Where a world point shows in this camera's view: x and y from 0 (left, bottom) to 1 (right, top), z its
    // distance ahead of the camera in world units (negative behind it).
    Vector3 WorldToViewportPoint(Vector3 world) const;

    // The first active, enabled camera tagged "MainCamera"; nullptr when there is none.
    static Camera* Main(Engine& engine);

    static void Fields(FieldTable<Camera>& f);

protected:
    void Awake() override;

private:
    float aspect_ = 0;  // 0 = the screen's
};

enum class LightType { Spot, Directional, Point, Ambient };
NB_ENUM_NAMES(LightType, "Spot", "Directional", "Point", "Ambient");

// A light at the object's transform, shining along its forward axis (spot and directional). An ambient light
// lights every surface evenly, wherever it stands; its range is the distance across the ground from the
// viewing camera at which the night's light (ambient and directional) has faded out, so what lies beyond the
// player's surroundings sinks into the dark (0: no fading).
class Light : public Component {
public:
    ~Light() override;

    LightType lightType = LightType::Point;  // ("type" names the component in files)
    float spotAngle = 30;                    // full cone angle, degrees (spot)
    float range = 10;                        // world units (spot, point and ambient)
    float intensity = 1;
    Color color = Color::White();
    // A failing tube or a guttering flame: the share of the intensity lost in each dip (0: steady).
    float flicker = 0;

    // The intensity at a moment of the scene's time: steady, or dipping now and then by the flicker's share.
    float IntensityAt(double time) const;

    static void Fields(FieldTable<Light>& f);
};

// A model drawn at the object's transform: a model name the front end knows, tinted.
class ModelRenderer : public Component {
public:
    ~ModelRenderer() override;

    std::string model;
    Color tint = Color::White();
    bool visible = true;
    // Drawn in its own colours whatever the lights: markers and effects that must read in the dark.
    bool unlit = false;

    // Drawn: visible, enabled and on an active object.
    bool isDrawn() const { return visible && isActiveAndEnabled(); }

    static void Fields(FieldTable<ModelRenderer>& f);
};

// ---------------------------------------------------------------------------------------------------------
// Debug drawing

// Line drawing that a front end implements to show level-design aids (spawn rings, volumes, rays).
class DebugDraw {
public:
    virtual ~DebugDraw() = default;
    virtual void Line(Vector3 from, Vector3 to, Color color) = 0;
    virtual void WireSphere(Vector3 center, float radius, Color color) = 0;
    // A closed outline through the points, in order.
    virtual void WirePolygon(const std::vector<Vector3>& points, Color color) = 0;
};

// Where game code sends debug drawing, as engine.Service<Gizmos>(). Off by default: calls are dropped
// until a drawer is set and drawing is enabled, so the game pays nothing for them in normal play.
class Gizmos : public EngineService {
public:
    explicit Gizmos(Engine&) {}

    // The drawer to forward to (not owned; it must outlive its use); nullptr detaches it.
    void SetDrawer(DebugDraw* drawer) { drawer_ = drawer; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // True when calls reach a drawer; game code may skip building shapes otherwise.
    bool active() const { return enabled_ && drawer_ != nullptr; }

    void Line(Vector3 from, Vector3 to, Color color) {
        if (active()) drawer_->Line(from, to, color);
    }
    void WireSphere(Vector3 center, float radius, Color color) {
        if (active()) drawer_->WireSphere(center, radius, color);
    }
    void WirePolygon(const std::vector<Vector3>& points, Color color) {
        if (active()) drawer_->WirePolygon(points, color);
    }

private:
    DebugDraw* drawer_ = nullptr;
    bool enabled_ = false;
};

// Registers the rendering components (Camera, Light, ModelRenderer, ParticleEmitter) so files can name
// them. Linking any of them registers them too; calling this again is harmless.
void RegisterRenderComponents();

}  // namespace nb
