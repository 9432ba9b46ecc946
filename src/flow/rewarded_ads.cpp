// Rewarded ads and their manager.
#include "flow/rewarded_ads.h"

#include "platform/statics.h"

namespace nb {

namespace {
// Connects the ad service to the scene. RewardedAds registers as its listener, initializes it and
// waits for one placement, while its show routines all go through ShowPlacement. AdsManager keeps
// the first instance in a process-wide pointer and destroys the whole game object of a later one.
// Both components undo their registration in OnDestroy.
[[maybe_unused]] const bool kStatics = statics::OnReset(&AdsManager::ResetStatics);
}

void RewardedAds::Fields(FieldTable<RewardedAds>& f) {
    f.Add("gameId", &RewardedAds::gameId)
        .Add("PlacementMoneyX2", &RewardedAds::PlacementMoneyX2)
        .Add("PlacementSecondChance", &RewardedAds::PlacementSecondChance)
        .Add("PlacementUpgrade", &RewardedAds::PlacementUpgrade)
        .Add("PlacementPassive", &RewardedAds::PlacementPassive);
}

RewardedAds::~RewardedAds() = default;

void RewardedAds::Start() {
    StartRoutine(InitializeAdd(PlacementMoneyX2));
}

void RewardedAds::OnDestroy() {
    // The service outlives the scene: it must not call a listener that is gone.
    if (listening_) engine().Service<AdService>().RemoveListener(this);
    listening_ = false;
}

// The placement is taken by value because the coroutine still reads it after suspending, when a
// string passed by reference could be gone.
Routine RewardedAds::InitializeAdd(std::string placement) {
    AdService& ads = engine().Service<AdService>();
    ads.AddListener(this);
    listening_ = true;
    ads.Initialize(gameId, false);
    while (!ads.IsReady(placement)) co_await Wait::Frame();
    engine().log().Info("placement: " + placement + " - IsReady!");
}

Routine RewardedAds::ShowPlacement(std::string placement) {
    engine().Service<AdService>().Show(placement);
    co_await Wait::Frame();
}

Routine RewardedAds::StartAddMoneyX2() {
    return ShowPlacement(PlacementMoneyX2);
}
Routine RewardedAds::StartAddSecondChance() {
    return ShowPlacement(PlacementSecondChance);
}
Routine RewardedAds::StartAddUpgrade() {
    return ShowPlacement(PlacementUpgrade);
}
Routine RewardedAds::StartAddPassive() {
    return ShowPlacement(PlacementPassive);
}

void AdsManager::Fields(FieldTable<AdsManager>& f) {
    f.Add("Ads", &AdsManager::Ads);
}

void AdsManager::Awake() {
    if (Instance && Instance != this) {
        engine().Destroy(&gameObject());
        return;
    }
    Instance = this;
}

// The comparison matters for a duplicate turned away in Awake: its destruction must leave the
// pointer to the first instance in place.
void AdsManager::OnDestroy() {
    // The process-wide pointer must not outlive its component (the next engine of a test starts afresh).
    if (Instance == this) Instance = nullptr;
}

}  // namespace nb
