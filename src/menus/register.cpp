// Registration of the menu component types, so scene files can name them.
#include "menus/register.h"

#include "menus/controls_window.h"
#include "menus/main_menu_window.h"
#include "menus/popup.h"
#include "menus/privacy_policy.h"
#include "menus/rate_me.h"
#include "menus/select_world.h"
#include "menus/settings_window.h"
#include "menus/shop_window.h"
#include "menus/upgrades_window.h"

namespace nb {

// Ties each class to the string under which scene files name it, in the one global registry. The
// strings belong to the scene data: a class can be renamed while its string stays, but changing a
// string cuts off the scenes that still use the old one. A new menu component that scenes should
// name needs its own line here.
void RegisterMenuComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<MainMenuWindow>("MainMenuWindow");
    r.Register<SelectWorldWindow>("SelectWorldWindow");
    r.Register<WorldIcon>("WorldIcon");
    r.Register<SelectLevelWindow>("SelectLevelWindow");
    r.Register<LevelIcon>("LevelIcon");
    r.Register<WorldNameSet>("WorldNameSet");
    r.Register<SetLocationTitle>("SetLocationTitle");
    r.Register<LoadCameraPreview>("LoadCameraPreview");
    r.Register<UpgradesWindow>("UpgradesWindow");
    r.Register<ShopWindow>("ShopWindow");
    r.Register<SettingsWindow>("SettingsWindow");
    r.Register<VolumeUI>("VolumeUI");
    r.Register<ControlsWindow>("ControlsWindow");
    r.Register<RateMeWindow>("RateMeWindow");
    r.Register<PopApWindow>("PopApWindow");
    r.Register<PrivacyPolicy>("PrivacyPolicy");
}

}  // namespace nb
