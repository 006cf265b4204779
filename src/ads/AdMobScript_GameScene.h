#pragma once
// The game scene's interstitial and rewarded advertisements.
#include <cstdint>

#include "platform/object.h"

class MenuManager;

class AdMobScript_GameScene : public rt::Component {
public:
    void OnActivate() override;

    void ShowInterstitialAd();
    void ShowRewardedAd();
    // Whether this run's rewarded advertisement is ready to show.
    bool IsRewardedLoaded() const { return rewardedLoaded; }

    int32_t whenShowInterstitialAD = 3;
    MenuManager* menuManager = nullptr;

private:
    void CheckNumberForADS();
    void RequestInterstitial();
    void RequestRewarded();
    void HandleOnAdClosed();
    void HandleUserEarnedReward();
    void HandleRewardedAdClosed();

    // No advertising service is wired in yet: nothing ever finishes loading.
    bool interstitialHeld = false;
    bool interstitialLoaded = false;
    bool rewardedLoaded = false;
};
