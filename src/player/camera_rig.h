// The level camera: follows the player from above, flies to the death view and back; constant width.
#pragma once

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/setup_errors.h"

namespace nb {

class Camera;

class CameraMovement : public Component {
public:
    Ref<Transform> Player;         // editor-set
    Ref<Transform> DeathPosition;  // editor-set
    bool Follow = true;
    Ref<GameObject> Dark;  // editor-set
    Vector3 _normalPosition;
    Quaternion rotation{0.7f, 0, 0, 0.7f};  // looking straight down

    // One follow step: closes 20 × frame time of the distance to 20 units above the player.
    void CameraFollowPlayer();
    // Stops following, shows Dark and flies to DeathPosition, turning to watch the player.
    void FollowDeathPosition();
    // Hides Dark and flies back above the player, following again once there.
    void FollowNormalPosition();

    static void Fields(FieldTable<CameraMovement>& f);
    static void Methods(MethodTable<CameraMovement>& m);

protected:
    void Update() override;

private:
    Routine SetDeathPosition();
    Routine SetNormalPosition();
    // True once the return may hand back to following (see SetNormalPosition).
    bool Returned() const;
    // Turns the camera a step towards looking at the player.
    void LookTowardsPlayer(const Transform& player);
    RoutineHandle _death, _normal;
    SetupErrors errors_;
};

class CameraConstantWidth : public Component {
public:
    Vector2 DefaultResolution{720, 1280};
    float WidthOrHeight = 0;
    Ref<Camera> componentCamera;
    float initialSize = 0;
    float targetAspect = 0;
    float initialFov = 0;
    float horizontalFov = 120;
    // The framing's floor: the ground within Reach of the point under the camera, Distance below it, stays
    // on screen clear of the interface's top and bottom rows (KeepClear: their shares of the screen's
    // height), on any aspect. Reach 0 leaves the width rule alone.
    float Reach = 0;
    float Distance = 20;
    Vector2 KeepClear{0, 0};

    // The vertical field of view (degrees) that shows `hFovInDeg` across a screen of `aspectRatio`.
    static float CalcVerticalFov(float hFovInDeg, float aspectRatio);
    // The least vertical field of view (degrees) that keeps the Reach in view on a screen of `aspectRatio`.
    float FitFov(float aspectRatio) const;

    static void Fields(FieldTable<CameraConstantWidth>& f);

protected:
    void Start() override;
    void Update() override;

private:
    SetupErrors errors_;
};

}  // namespace nb
