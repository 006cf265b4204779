/*
 * Requests the game scene's two ads on activation and turns their events into calls on the menu
 * manager. A counter in the store, raised at each activation and zeroed by either show method,
 * decides whether an interstitial is requested. Closing the interstitial, or having none loaded,
 * completes the leave. For the rewarded ad, three flags and a close time tell whether a reward may
 * still arrive.
 */
#include "ads/AdMobScript_GameScene.h"

#include "common/event_log.h"
#include "game_scene/MenuManager.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "startup/settings.h"

AdMobScript_GameScene::AdMobScript_GameScene()
    : Interstitial_Ad_ID(startup::Settings{}.interstitialAdId),
      Rewarded_Ad_ID(startup::Settings{}.rewardedAdId) {}

void AdMobScript_GameScene::OnActivate() {
    // The build's settings file names the units.
    const startup::Settings& settings = startup::SettingsOf(runtime());
    Interstitial_Ad_ID = settings.interstitialAdId;
    Rewarded_Ad_ID = settings.rewardedAdId;
    // Both requests read the unit ids, so these must be set first.
    CheckNumberForADS();
    RequestRewarded();
}

void AdMobScript_GameScene::CheckNumberForADS() {
    // Once the threshold is reached, each later activation requests again until a show method
    // zeroes the counter.
    if (runtime().store().AddInt("NumberForADS", 1) >= whenShowInterstitialAD)
        RequestInterstitial();
    else if (interstitial)
        interstitial->Destroy();
}

void AdMobScript_GameScene::RequestInterstitial() {
    rt::AdService* ads = runtime().service<rt::AdService>();
    if (ads == nullptr) return;
    if (interstitial) interstitial->Destroy();
    interstitial = ads->CreateInterstitial(Interstitial_Ad_ID);
    interstitial->LoadAd(rt::AdRequest::Build());
    interstitial->OnAdClosed.Subscribe([this] { HandleOnAdClosed(); });
}

void AdMobScript_GameScene::RequestRewarded() {
    rt::AdService* ads = runtime().service<rt::AdService>();
    if (ads == nullptr) return;
    rewardedAd = ads->CreateRewarded(Rewarded_Ad_ID);
    rewardedAd->LoadAd(rt::AdRequest::Build());
    rewardedAd->OnUserEarnedReward.Subscribe(
        [this](const rt::Reward& reward) { HandleUserEarnedReward(reward); });
    rewardedAd->OnAdClosed.Subscribe([this] { HandleRewardedAdClosed(); });
}

void AdMobScript_GameScene::ShowInterstitialAd() {
    const bool loaded = interstitial && interstitial->IsLoaded();
    runtime().store().SetInt("NumberForADS", 0);
    if (loaded) {
        interstitial->Show();  // the leave completes when it closes
        return;
    }
    HandleOnAdClosed();
}

// A reload wins when both flags are set; with neither set, nothing happens.
void AdMobScript_GameScene::HandleOnAdClosed() {
    if (menuManager->canReload)
        menuManager->ReloadLevel();
    else if (menuManager->canGoToMM)
        menuManager->GoToMM();
}

void AdMobScript_GameScene::ShowRewardedAd() {
    // A leave waiting on the interstitial would cut the video short.
    if (!IsRewardedLoaded() || menuManager->LeavePending()) return;
    runtime().store().SetInt("NumberForADS", 0);
    rewardedAd->Show();
    // The show counts only if the ad stops reporting itself loaded; once true, the flag stays
    // true.
    rewardShown = rewardShown || !rewardedAd->IsLoaded();
}

bool AdMobScript_GameScene::RewardPending() const {
    if (!rewardShown || rewardEarned) return false;
    // Closed at 20.0, a reward is still pending at 20.5 but not at 21.0; the 1e-9 keeps rounding
    // from stretching the wait.
    return !rewardClosed || runtime().time.realtime() - rewardClosedAt + 1e-9 < kEarnedGrace;
}

void AdMobScript_GameScene::HandleUserEarnedReward(const rt::Reward& reward) {
    (void)reward;  // every reward doubles the run's coins
    if (events::Enabled()) events::Emit("ad reward earned");
    // Set before the call below, so RewardPending is already false while the coins are doubled.
    rewardEarned = true;
    menuManager->RewardedX2Coins();
}

void AdMobScript_GameScene::HandleRewardedAdClosed() {
    rewardClosed = true;
    rewardClosedAt = runtime().time.realtime();
    menuManager->RewardedButton->setInteractable(false);
}
