// The level camera: following the player from above, the death view and the return from it, and the
// field of view that keeps the reference screen's width on any aspect.
#include "player/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace nb {

namespace {
constexpr float kHeight = 20;  // the camera hangs this far above the player
}

void CameraMovement::Fields(FieldTable<CameraMovement>& f) {
    f.Add("Player", &CameraMovement::Player)
        .Add("DeathPosition", &CameraMovement::DeathPosition)
        .Add("Follow", &CameraMovement::Follow)
        .Add("Dark", &CameraMovement::Dark)
        .Add("_normalPosition", &CameraMovement::_normalPosition)
        .Add("rotation", &CameraMovement::rotation);
}

void CameraMovement::Methods(MethodTable<CameraMovement>& m) {
    m.Add("CameraFollowPlayer", &CameraMovement::CameraFollowPlayer)
        .Add("FollowDeathPosition", &CameraMovement::FollowDeathPosition)
        .Add("FollowNormalPosition", &CameraMovement::FollowNormalPosition);
}

// Following has priority: while Follow is set, a running death or return flight is stopped in the
// same frame, so the two never pull the camera in different directions. The flights survive only
// because SetDeathPosition clears Follow, and SetNormalPosition sets it again as its last step.
void CameraMovement::Update() {
    if (!Follow) return;
    CameraFollowPlayer();
    if (_death) StopRoutine(_death);
    if (_normal) StopRoutine(_normal);
    _death = {};
    _normal = {};
}

void CameraMovement::CameraFollowPlayer() {
    const Transform* player = errors_.Need(*this, Player, "Player");
    if (!player) return;
    const Vector3 p = player->position();
    Transform& t = transform();
    // The camera covers a share of the remaining distance that depends on the frame time: 0.02 s
    // gives 20 * 0.02 = 0.4 of it, and at 0.05 s the factor is 1 and the camera is right above the
    // player.
    t.SetPosition(Vector3::Lerp(t.position(), {p.x, p.y + kHeight, p.z}, 20 * engine().time().deltaTime()));
    t.SetRotation(rotation);
}

// The offset to the player is not normalized, so a distant player turns the camera faster. From
// forward (0, 0, 1) with the player 20 below, a frame of 0.02 s gives a factor of 0.04 and the
// direction (0, -0.8, 0.96). A zero vector has no direction and is skipped.
void CameraMovement::LookTowardsPlayer(const Transform& player) {
    Transform& t = transform();
    const Vector3 forward =
        Vector3::Lerp(t.forward(), player.position() - t.position(), 2 * engine().time().deltaTime());
    if (forward.SqrMagnitude() > 0) t.SetForward(forward);
}

// The return point is fixed here, above where the player is now: a player at (3, 0, 5) gives (3,
// 20, 5). FollowNormalPosition does not work it out again, so this call has to come first.
void CameraMovement::FollowDeathPosition() {
    if (const Transform* player = errors_.Need(*this, Player, "Player"))
        _normalPosition = player->position() + Vector3{0, kHeight, 0};
    if (GameObject* dark = errors_.Need(*this, Dark, "Dark")) dark->SetActive(true);
    _death = StartRoutine(SetDeathPosition());
}

Routine CameraMovement::SetDeathPosition() {
    // A return flight still under way would compete for the position and switch Follow back on at
    // its end.
    if (_normal) StopRoutine(_normal);
    _normal = {};
    Follow = false;
    float speed = 0;
    const Transform* target = errors_.Need(*this, DeathPosition, "DeathPosition");
    // The factor grows every frame, so it reaches 1 and the camera lands on the viewpoint.
    while (target && transform().position() != target->position()) {
        if (const Transform* player = Player.get()) LookTowardsPlayer(*player);
        transform().SetPosition(
            Vector3::Lerp(transform().position(), target->position(), speed * engine().time().deltaTime()));
        // The step is added per frame and not per second. With frames of 0.02 s the factor is 0 at
        // first and 0.1 after 100 frames, a slow start that gathers speed.
        speed += 0.05f;
        co_await Wait::Frame();
        // The viewpoint is fetched again after each wait, because it may have been destroyed
        // meanwhile; the loop then ends.
        target = DeathPosition.get();
    }
    co_await Wait::Frame();
}

void CameraMovement::FollowNormalPosition() {
    if (GameObject* dark = errors_.Need(*this, Dark, "Dark")) dark->SetActive(false);
    _normal = StartRoutine(SetNormalPosition());
}

bool CameraMovement::Returned() const {
    // Back above the follow height, or close enough to it: the interpolation comes up from below and
    // can come to rest exactly at _normalPosition, which a height test alone would never pass.
    const Vector3 p = transform().position();
    // Comparing squares saves a root: the camera counts as back within 0.01 units of the point.
    return p.y > _normalPosition.y || (p - _normalPosition).SqrMagnitude() <= 0.01f * 0.01f;
}

Routine CameraMovement::SetNormalPosition() {
    if (_death) StopRoutine(_death);
    _death = {};
    float speed = 0.5f;
    while (!Returned()) {
        if (const Transform* player = Player.get()) LookTowardsPlayer(*player);
        transform().SetPosition(
            Vector3::Lerp(transform().position(), _normalPosition, speed * engine().time().deltaTime()));
        speed += 0.1f;
        co_await Wait::Frame();
    }
    co_await Wait::Frame();
    // Follow comes back on only after arrival and one more frame; set earlier, it would make
    // Update stop this routine midway.
    Follow = true;
}

// --- constant width

void CameraConstantWidth::Fields(FieldTable<CameraConstantWidth>& f) {
    f.Add("DefaultResolution", &CameraConstantWidth::DefaultResolution)
        .Add("WidthOrHeight", &CameraConstantWidth::WidthOrHeight)
        .Add("Reach", &CameraConstantWidth::Reach)
        .Add("Distance", &CameraConstantWidth::Distance)
        .Add("KeepClear", &CameraConstantWidth::KeepClear);
}

float CameraConstantWidth::FitFov(float aspectRatio) const {
    if (Reach <= 0 || Distance <= 0 || aspectRatio <= 0) return 0;
    // The view is centred on the player, so the wider of the two rows bounds both halves of the height.
    const float clearHeight = 1 - 2 * std::max(KeepClear.x, KeepClear.y);
    const float shortSide = std::min(aspectRatio, clearHeight);
    if (shortSide <= 0) return 0;
    return 2 * std::atan(Reach / (Distance * shortSide)) * 57.29578f;
}

// Half the angle is converted through its tangent, since angles do not scale with the aspect but
// tangents do. 90 degrees at aspect 2 gives 2 * atan(1 / 2), about 53.13 degrees. The aspect must
// not be zero.
float CameraConstantWidth::CalcVerticalFov(float hFovInDeg, float aspectRatio) {
    const float hFovInRads = hFovInDeg * 0.017453292f;
    const float vFovInRads = 2 * std::atan(std::tan(hFovInRads / 2) / aspectRatio);
    return vFovInRads * 57.29578f;
}

// The camera's starting values are saved once, and Update always computes from them. Using the
// camera's current values there would add the correction again each frame.
void CameraConstantWidth::Start() {
    componentCamera = GetComponent<Camera>();
    const Camera* camera = errors_.Need(*this, componentCamera, "Camera on the same object");
    if (!camera) return;
    initialSize = camera->orthographicSize;
    targetAspect = DefaultResolution.x / DefaultResolution.y;
    initialFov = camera->fieldOfView;
    // Passing the inverse aspect runs the same formula the other way, from vertical to horizontal:
    // 90 degrees at a target aspect of 0.5 gives about 53.13.
    horizontalFov = CalcVerticalFov(initialFov, 1 / targetAspect);
}

void CameraConstantWidth::Update() {
    Camera* camera = errors_.Need(*this, componentCamera, "Camera on the same object");
    if (!camera) return;
    const float aspect = camera->aspect();
    if (camera->orthographic)
        camera->orthographicSize =
            mathf::Lerp(initialSize * (targetAspect / aspect), initialSize, WidthOrHeight);
    else
        camera->fieldOfView = std::max(
            mathf::Lerp(CalcVerticalFov(horizontalFov, aspect), initialFov, WidthOrHeight), FitFov(aspect));
}

}  // namespace nb
