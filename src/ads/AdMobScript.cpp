#include "ads/AdMobScript.h"

#include "ads/ad_units.h"
#include "platform/runtime.h"

AdMobScript::AdMobScript() : Banner_Ad_ID(ad_units::Banner()) {}

void AdMobScript::Start() {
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
