#pragma once
// The banner at the top of the screen, requested again at once whenever a load fails.
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/object.h"

class AdMobScript : public rt::Component {
public:
    AdMobScript();
    void Start() override;

    void RequestBanner();
    // Takes the banner off the screen; the handle stays, so a later request destroys it again.
    void DestroyOldBanner();

    const std::string& bannerUnitId() const { return Banner_Ad_ID; }

private:
    void HandleOnAdFailedToLoad(const rt::AdError& error);

    std::unique_ptr<rt::BannerView> bannerView;
    std::string Banner_Ad_ID;
};
