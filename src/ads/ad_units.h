#pragma once
// The advertisement slots' unit identifiers, settings of the build.
#include <string>

namespace ad_units {

std::string Banner();
std::string Interstitial();
std::string Rewarded();

}  // namespace ad_units
