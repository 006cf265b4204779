/*
 * Takes the banner's unit id from the settings at start, then creates and loads a smart banner. A
 * failed load leads back into the same request, which destroys the old banner before replacing it.
 */
#include "ads/AdMobScript.h"

#include "platform/runtime.h"
#include "startup/settings.h"

// Default id, so bannerUnitId has a value before Start.
AdMobScript::AdMobScript() : Banner_Ad_ID(startup::Settings{}.bannerAdId) {}

void AdMobScript::Start() {
    Banner_Ad_ID = startup::SettingsOf(runtime()).bannerAdId;  // the build's settings file
    RequestBanner();
}

void AdMobScript::RequestBanner() {
    rt::AdService* ads = runtime().service<rt::AdService>();
    if (ads == nullptr) return;
    if (bannerView) bannerView->Destroy();
    bannerView = ads->CreateBanner(Banner_Ad_ID, rt::AdSize::SmartBanner, rt::AdPosition::Top);
    bannerView->LoadAd(rt::AdRequest::Build());
    bannerView->OnAdFailedToLoad.Subscribe(
        [this](const rt::AdError& error) { HandleOnAdFailedToLoad(error); });
}

void AdMobScript::HandleOnAdFailedToLoad(const rt::AdError& error) {
    (void)error;
    RequestBanner();
}

void AdMobScript::DestroyOldBanner() {
    if (bannerView) bannerView->Destroy();
}
