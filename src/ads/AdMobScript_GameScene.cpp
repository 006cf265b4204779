#include "ads/AdMobScript_GameScene.h"

#include "game_scene/MenuManager.h"
#include "platform/runtime.h"

void AdMobScript_GameScene::OnActivate() {
    CheckNumberForADS();
    RequestRewarded();
}

void AdMobScript_GameScene::CheckNumberForADS() {
    rt::Store& store = runtime().store();
    store.SetInt("NumberForADS", store.GetInt("NumberForADS") + 1);
    if (store.GetInt("NumberForADS") >= whenShowInterstitialAD)
        RequestInterstitial();
    else
        interstitialHeld = false;
}

void AdMobScript_GameScene::RequestInterstitial() {
    interstitialHeld = true;
    interstitialLoaded = false;
}

void AdMobScript_GameScene::RequestRewarded() { rewardedLoaded = false; }

void AdMobScript_GameScene::ShowInterstitialAd() {
    const bool loaded = interstitialHeld && interstitialLoaded;
    runtime().store().SetInt("NumberForADS", 0);
    if (loaded) return;  // the leave completes when the interstitial closes
    HandleOnAdClosed();
}

void AdMobScript_GameScene::HandleOnAdClosed() {
    if (menuManager->canReload)
        menuManager->ReloadLevel();
    else if (menuManager->canGoToMM)
        menuManager->GoToMM();
}

void AdMobScript_GameScene::ShowRewardedAd() {
    if (!rewardedLoaded) return;
    runtime().store().SetInt("NumberForADS", 0);
}

void AdMobScript_GameScene::HandleUserEarnedReward() { menuManager->RewardedX2Coins(); }
void AdMobScript_GameScene::HandleRewardedAdClosed() {}
