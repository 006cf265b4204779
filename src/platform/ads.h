#pragma once
// Advertising: a banner at the top of the screen, interstitials and rewarded advertisements.
//
//   ad = runtime().service<rt::AdService>()->CreateInterstitial(unitId);
//   ad->LoadAd(rt::AdRequest::Build()); ad->OnAdClosed.Subscribe([this] { Closed(); });
//   if (ad->IsLoaded()) ad->Show();  // later, once it has loaded
//
// Events are raised on the frame thread, in the event phase of a later frame, never inside
// the call that caused them. An advertisement that is destroyed or whose handle is dropped
// raises nothing more and leaves the screen.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace rt {

// What a load asks for. The game sends the default: no keywords, no targeting, no extras.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
    static AdRequest Build() { return {}; }
};

struct AdError {
    std::string message;
};

// What a rewarded advertisement grants; the game does not look at it.
struct Reward {
    std::string type;
    double amount = 0.0;
};

// Handlers called in order of subscription each time the event is raised.
template <class... Args>
class AdEvent {
public:
    void Subscribe(std::function<void(Args...)> handler) {
        // A raise under way holds the list: it goes on with the handlers it began with.
        if (!handlers_ || handlers_.use_count() > 1)
            handlers_ = handlers_ ? std::make_shared<List>(*handlers_) : std::make_shared<List>();
        handlers_->push_back(std::move(handler));
    }
    // The list is held, not copied: a handler may subscribe more or drop the advertisement.
    void Raise(Args... args) const {
        const std::shared_ptr<const List> handlers = handlers_;
        if (handlers)
            for (const auto& h : *handlers) h(args...);
    }

private:
    using List = std::vector<std::function<void(Args...)>>;
    std::shared_ptr<List> handlers_;
};

// The smart banner: the full width of the screen, a height chosen for the screen's size.
enum class AdSize : uint8_t { SmartBanner };
enum class AdPosition : uint8_t { Top, Bottom };

class AdService;
struct AdState;

// Common part of the three kinds: the service's record of one advertisement.
class Ad {
public:
    ~Ad();
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;
    // Starts loading in the background; a load under way or a loaded ad is replaced.
    void LoadAd(const AdRequest& request);
    // Removes it from the screen and frees it; later calls on it do nothing.
    void Destroy();
    const std::string& unitId() const;

protected:
    Ad(AdService& service, std::unique_ptr<AdState> state);
    friend class AdService;
    AdService* service_;
    std::unique_ptr<AdState> state_;
};

class BannerView : public Ad {
public:
    // Raised once per failed load.
    AdEvent<const AdError&> OnAdFailedToLoad;

private:
    friend class AdService;
    using Ad::Ad;
};

class InterstitialAd : public Ad {
public:
    // Ready to show.
    bool IsLoaded() const;
    // Full screen over the game; does nothing unless loaded.
    void Show();
    // Raised once when the shown interstitial is dismissed.
    AdEvent<> OnAdClosed;

private:
    friend class AdService;
    using Ad::Ad;
};

class RewardedAd : public Ad {
public:
    bool IsLoaded() const;
    void Show();
    // Raised when the player has watched it through.
    AdEvent<const Reward&> OnUserEarnedReward;
    // Raised when it is dismissed, whether or not the reward was earned.
    AdEvent<> OnAdClosed;

private:
    friend class AdService;
    using Ad::Ad;
};

// How the service behaves: for tests, and for play through the --ads option.
struct AdSettings {
    enum class Fault : uint8_t {
        None,
        NeverLoads,          // a load never ends
        FailsEveryLoad,      // every load fails
        ClosedBeforeEarned,  // a rewarded ad is dismissed before its reward
        EarnedAfterClosed,   // a rewarded ad's closed event comes before its reward
    };
    double fillRate = 1.0;     // share of loads that fill, 0..1
    double loadLatency = 1.0;  // real seconds from a load to its result
    Fault fault = Fault::None;
    double eventDelay = 0.0;             // every event comes this many real seconds late
    bool autoClose = false;              // a shown ad ends by itself after its duration
    double interstitialCountdown = 3.0;  // real seconds before its close control shows
    double interstitialDuration = 5.0;   // auto-close: real seconds on screen
    double rewardedDuration = 5.0;       // real seconds of play before the reward
    uint64_t seed = 0xad5;               // the fill draws
    bool visible = true;                 // build the on-screen overlay

    // "fill=0.5,latency=2,fault=never-loads,late=3,auto-close=1"; false with a one-line
    // reason on a bad entry (the settings are left as they were).
    static bool Parse(const std::string& text, AdSettings& out, std::string* error);
};

// The advertising service: house advertisements for the game's own shop and chest, drawn
// over every scene canvas. Events are handed out in the frame's event phase.
class AdService : public Service {
public:
    AdService(Runtime& runtime, AdSettings settings = {});
    ~AdService() override;

    // Starts the service; `onComplete` runs in a later frame.
    void Initialize(std::function<void()> onComplete);
    std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                             AdPosition position);
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId);
    std::unique_ptr<RewardedAd> CreateRewarded(const std::string& unitId);

    AdSettings& settings() { return settings_; }
    bool initialized() const { return initialized_; }

    // The smart banner's height in pixels for a screen, in density-independent units: 32 dp
    // on a screen at most 400 dp high, 50 dp on a phone or a small window (shorter side up to
    // 720 dp), 90 dp on a tablet.
    static int SmartBannerHeight(const ScreenInfo& screen);

    // What the service did, for tests and the event log.
    struct Counters {
        int loads = 0;
        int bannerLoads = 0;
        int fills = 0;
        int failures = 0;
        int shows = 0;
        int eventsRaised = 0;
        int maxLoadsInOneFrame = 0;
    };
    const Counters& counters() const { return counters_; }
    // An interstitial or rewarded advertisement covers the screen now.
    bool showingFullScreen() const;
    // The banner on screen now, if any.
    const BannerView* visibleBanner() const;

    void DispatchEvents() override;
    void EndFrame() override;

    // Overlay side (the close and skip controls).
    void CloseShown(bool early);

    struct Impl;

private:
    friend class Ad;
    friend class InterstitialAd;
    friend class RewardedAd;
    void BeginShow(Ad& ad, const char* event);
    Runtime& runtime_;
    AdSettings settings_;
    bool initialized_ = false;
    Counters counters_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
