// Rewarded ads: the ad service initialised with the game's account id, a show routine per rewarded
// placement, and the manager that keeps one instance. No screen starts a show yet and no reward is
// granted: the listener's callbacks do nothing.
#pragma once

#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace nb {

class RewardedAds : public Component, public AdListener {
public:
    ~RewardedAds() override;

    std::string gameId;  // a setting of the boot scene: the ad service account's game id
    std::string PlacementMoneyX2 = "rewardedMoneyX2 ";  // with its trailing space, as registered
    std::string PlacementSecondChance = "rewardedSecondChance";
    std::string PlacementUpgrade = "rewardedUpgrade";
    std::string PlacementPassive = "rewardedPassive";

    // Registers as listener, initialises the service, then checks once a frame until `placement` is
    // ready and logs it.
    Routine InitializeAdd(std::string placement);
    // Ask the service to show the placement's ad (no readiness test) and end a frame later.
    Routine StartAddMoneyX2();
    Routine StartAddSecondChance();
    Routine StartAddUpgrade();
    Routine StartAddPassive();

    // AdListener: registered, and nothing to do.
    void OnAdReady(const std::string&) override {}
    void OnAdError(const std::string&) override {}
    void OnAdStart(const std::string&) override {}
    void OnAdFinish(const std::string&, ShowResult) override {}

    static void Fields(FieldTable<RewardedAds>& f);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Routine ShowPlacement(std::string placement);
    bool listening_ = false;
};

class AdsManager : public Component {
public:
    static inline AdsManager* Instance = nullptr;  // the first one created
    Ref<RewardedAds> Ads;                           // editor-set

    static void ResetStatics() { Instance = nullptr; }
    static void Fields(FieldTable<AdsManager>& f);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace nb
