// Registers every component type content can name: the engine's services, then the game's subsystems.
#include "game/register.h"

#include "devtools/register.h"
#include "flow/register.h"
#include "hud/register.h"
#include "level/register.h"
#include "menus/register.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "player/register.h"
#include "text/text_components.h"
#include "tutorial/register.h"

namespace nb {

// Makes every component type known by calling one registration function per subsystem, the
// platform's first and the game's own after them. It keeps no state or guard of its own, so
// calling it twice is harmless only because each callee tolerates a second call.
void RegisterGameComponents() {
    RegisterPlatformComponents();
    RegisterPhysicsComponents();
    RegisterAnimationComponents();
    RegisterUIComponents();
    RegisterTextComponents();
    RegisterLevelComponents();
    RegisterPlayerComponents();
    RegisterHudComponents();
    RegisterFlowComponents();
    RegisterMenuComponents();
    RegisterDevtoolsComponents();
    RegisterTutorialComponents();
}

}  // namespace nb
