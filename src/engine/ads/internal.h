#pragma once
// Inside the advertising service: the record of one advertisement and the on-screen overlay.
#include <cstdint>
#include <string>

#include "platform/ads.h"

namespace rt {

class GameObject;
class Text;
class Slider;

enum class AdKind : uint8_t { Banner, Interstitial, Rewarded };
enum class AdStatus : uint8_t { Idle, Loading, Loaded, Failed, Showing, Shown, Destroyed };

struct AdState {
    uint64_t id = 0;
    AdKind kind = AdKind::Banner;
    std::string unitId;
    AdStatus status = AdStatus::Idle;
    double loadEndsAt = 0.0;  // real clock
    bool willFill = false;
    int creative = 0;  // which house advertisement it carries
};

// What the overlay shows this frame.
struct AdView {
    bool banner = false;
    int bannerHeight = 0;  // pixels
    int bannerCreative = 0;
    AdKind fullScreen = AdKind::Banner;  // Banner: nothing covers the screen
    int creative = 0;
    double elapsed = 0.0;   // real seconds on screen
    double duration = 0.0;  // interstitial: its countdown; rewarded: its play time
    bool earned = false;
    bool closable = false;
};

// The house advertisements drawn over the running scene, on a canvas of their own.
class AdOverlay {
public:
    explicit AdOverlay(AdService& service) : service_(service) {}
    ~AdOverlay();
    // Builds the canvas in the running scene when needed and brings it up to date.
    void Sync(Runtime& runtime, const AdView& view);
    // The overlay's scene went away with its objects.
    void Forget();

private:
    void Build(Runtime& runtime);
    AdService& service_;
    GameObject* root_ = nullptr;
    GameObject* banner_ = nullptr;
    Text* bannerTitle_ = nullptr;
    Text* bannerLine_ = nullptr;
    GameObject* bannerOpen_ = nullptr;
    Text* bannerOpenText_ = nullptr;
    GameObject* interstitial_ = nullptr;
    Text* interstitialCountdown_ = nullptr;
    GameObject* interstitialClose_ = nullptr;
    GameObject* rewarded_ = nullptr;
    Text* rewardedCountdown_ = nullptr;
    Slider* rewardedProgress_ = nullptr;
    GameObject* rewardedSkip_ = nullptr;
    GameObject* rewardedClose_ = nullptr;
    GameObject* rewardedEarned_ = nullptr;
    int shownBannerCreative_ = -1;
    float bannerUnits_ = -1.0f;  // the strip's height in canvas units, as laid out
};

}  // namespace rt
