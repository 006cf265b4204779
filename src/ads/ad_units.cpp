#include "ads/ad_units.h"

namespace ad_units {

// Placeholders of our own until the publisher's units are set.
std::string Banner() {
    return "house-banner-sample";
}
std::string Interstitial() {
    return "house-interstitial-run-end";
}
std::string Rewarded() {
    return "house-rewarded-double-coins";
}

}  // namespace ad_units
