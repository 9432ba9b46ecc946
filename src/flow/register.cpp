// Registration of the game-flow component types.
#include "flow/register.h"

#include "flow/assets_manager.h"
#include "flow/game_manager.h"
#include "flow/rewarded_ads.h"
#include "flow/scene_loader.h"
#include "flow/store_notice.h"

namespace nb {

// Enters the game-flow component types into the global registry, each under a string equal to its
// class name; content refers to a type by that string, so changing one breaks such references.
void RegisterFlowComponents() {
    ComponentRegistry& r = ComponentRegistry::Global();
    r.Register<SceneLoader>("SceneLoader");
    r.Register<GameManager>("GameManager");
    r.Register<AssetsManager>("AssetsManager");
    r.Register<RewardedAds>("RewardedAds");
    r.Register<AdsManager>("AdsManager");
    r.Register<StoreNotice>("StoreNotice");
}

}  // namespace nb
