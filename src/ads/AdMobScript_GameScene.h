#pragma once
// The game scene's interstitial, due every few runs at a leave, and its rewarded
// advertisement, which doubles the run's coins.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/object.h"

class MenuManager;

class AdMobScript_GameScene : public rt::Component {
public:
    AdMobScript_GameScene();
    void OnActivate() override;

    void ShowInterstitialAd();
    void ShowRewardedAd();
    // Whether this run's rewarded advertisement is ready to show.
    bool IsRewardedLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }
    // The rewarded ad was shown and its reward may still come: neither earned, nor closed
    // longer than kEarnedGrace ago.
    bool RewardPending() const;

    // Real seconds after the closed event that a reward may still follow it.
    static constexpr double kEarnedGrace = 1.0;

    std::unique_ptr<rt::InterstitialAd> interstitial;
    std::unique_ptr<rt::RewardedAd> rewardedAd;

private:
    std::string Interstitial_Ad_ID;
    std::string Rewarded_Ad_ID;

public:
    int32_t whenShowInterstitialAD = 3;
    MenuManager* menuManager = nullptr;

    const std::string& interstitialUnitId() const { return Interstitial_Ad_ID; }
    const std::string& rewardedUnitId() const { return Rewarded_Ad_ID; }

private:
    void CheckNumberForADS();
    void RequestInterstitial();
    void RequestRewarded();
    void HandleOnAdClosed();
    void HandleUserEarnedReward(const rt::Reward& reward);
    void HandleRewardedAdClosed();

    bool rewardShown = false;
    bool rewardEarned = false;
    bool rewardClosed = false;
    double rewardClosedAt = 0.0;  // real clock
};
