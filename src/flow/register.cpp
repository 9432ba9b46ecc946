// Registration of the game-flow component types.
#include "flow/register.h"

#include "flow/assets_manager.h"
#include "flow/game_manager.h"
#include "flow/rewarded_ads.h"
#include "menus/main_menu_window.h"

namespace nb {

void RegisterFlowComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<GameManager>("GameManager");
    r.Register<AssetsManager>("AssetsManager");
    r.Register<RewardedAds>("RewardedAds");
    r.Register<AdsManager>("AdsManager");
    // The menus' own registration comes with their windows; the root window is needed for the boot now.
    r.Register<MainMenuWindow>("MainMenuWindow");
}

}  // namespace nb
