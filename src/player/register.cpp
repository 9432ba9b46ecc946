// Registration of the player and lamp component types.
#include "player/register.h"

#include "player/abilities.h"
#include "player/battery_bar.h"
#include "player/camera_rig.h"
#include "player/controls.h"
#include "player/lamp.h"
#include "player/player.h"
#include "player/powerups.h"

namespace nb {

// Binds each component class to the string that scenes and templates use for it, in the one global
// registry. Changing a string breaks the data that still uses the old name, and a new component
// type of this module needs its own line here. PlayerHud, PlayerLevel, PlayerSpawner and
// PlayerTarget are absent because they are abstract and cannot be created themselves.
void RegisterPlayerComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<Lamp>("Lamp");
    r.Register<Player>("Player");
    r.Register<PlayerAnimatorEvents>("PlayerAnimatorEvents");
    r.Register<SelectAbilityWindow>("SelectAbilityWindow");
    r.Register<AbilityIcon>("AbilityIcon");
    r.Register<PowerUpButton>("PowerUpButton");
    r.Register<PowerRewardWindow>("PowerRewardWindow");
    r.Register<CameraMovement>("CameraMovement");
    r.Register<CameraConstantWidth>("CameraConstantWidth");
    r.Register<LampButton>("LampButton");
    r.Register<LampBroken>("LampBroken");
    r.Register<BatteryBar>("BatteryBar");
    r.Register<RotationButton>("RotationButton");
    r.Register<ArrowsPoint>("ArrowsPoint");
    r.Register<ArrowAnim>("ArrowAnim");
    r.Register<RadarRotate>("RadarRotate");
    r.Register<HealthRotation>("HealthRotation");
    r.Register<FloatPoints>("FloatPoints");
}

}  // namespace nb
