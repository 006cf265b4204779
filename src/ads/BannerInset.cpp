/*
 * Reads the advertising service every frame and turns the height of a visible banner from pixels
 * into canvas units, which become the top inset of the rect.
 */
#include "ads/BannerInset.h"

#include "platform/ads.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void BannerInset::Start() {
    rect = GetComponent<rt::UiRect>();
    canvas = GetComponentInParent<rt::Canvas>();
}

void BannerInset::Update() {
    if (rect == nullptr || canvas == nullptr) return;
    const rt::AdService* ads = runtime().service<rt::AdService>();
    const rt::ScreenInfo& screen = runtime().screen;
    const float pixels = ads && ads->visibleBanner()
                             ? static_cast<float>(rt::AdService::SmartBannerHeight(screen))
                             : 0.0f;
    const float units = pixels / canvas->ScaleFactor(static_cast<float>(screen.width),
                                                     static_cast<float>(screen.height));
    // The starting -1 differs from the 0 of a hidden banner, so the first pass lays the group out
    // either way.
    if (units == applied) return;  // layout only changes with the banner
    applied = units;
    rect->Stretch(0.0f, 0.0f, 0.0f, units);
}
