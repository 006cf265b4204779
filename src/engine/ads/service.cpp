/*
 * Plays the part of an advertising network inside the game: loads take time and may fail, and
 * full-screen advertisements run on the real clock. The caller owns the Ad objects; each registers
 * itself with the service, which must outlive it. LoadAd settles the outcome in advance and
 * DispatchEvents reveals it when the time is up. Show takes the one full-screen slot, and
 * CloseShown or Destroy frees it. Handlers are not called from these methods: events are queued
 * and raised by DispatchEvents in a later frame. EndFrame closes the per-frame load count.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <unordered_map>

#include "common/event_log.h"
#include "engine/ads/internal.h"
#include "platform/ads.h"

namespace rt {

namespace {

enum class EventKind : uint8_t { FailedToLoad, Closed, Earned, Initialized };

// Holds the advertisement's id instead of a pointer, since the object may be gone before the event
// is due.
struct PendingEvent {
    uint64_t adId = 0;  // 0: the initialisation callback
    EventKind kind = EventKind::Closed;
    uint64_t queuedFrame = 0;
    double due = 0.0;  // real clock
    std::function<void()> callback;
};

// Seconds between the reward and the automatic close of a rewarded advertisement; used just when
// autoClose is set.
constexpr double kAutoCloseAfterReward = 0.5;
// The real clock is a sum of frame lengths: a deadline met exactly may come out a rounding
// error short of it, and still counts as met.
constexpr double kTimeSlack = 1e-9;
// Events waiting at once in a busy session: raising them grows nothing.
constexpr size_t kRoomForEvents = 32;

}  // namespace

struct AdService::Impl {
    explicit Impl(AdService& s, uint64_t seed) : overlay(s), random(seed), service(s) {
        events.reserve(kRoomForEvents);
        due.reserve(kRoomForEvents);
    }
    // Not owning. Ad's constructor adds the entry and its destructor removes it, so an
    // advertisement on which Destroy was called stays listed until the object dies.
    std::unordered_map<uint64_t, Ad*> live;
    std::vector<PendingEvent> events;
    std::vector<PendingEvent> due;  // RaiseDueEvents' list, kept for its capacity
    // Starts at 1 because 0 is taken: no advertisement on screen, or the initialisation event.
    uint64_t nextId = 1;
    uint64_t shownId = 0;  // the full-screen ad on screen, 0: none
    double shownAt = 0.0;
    bool earned = false;
    // Meaningful only while `earned` is set and the advertisement is still on screen.
    double earnedAt = 0.0;
    int loadsThisFrame = 0;
    // One sequence for all kinds, advanced by each accepted load, whether it fills or not.
    int nextCreative = 0;
    AdOverlay overlay;
    std::mt19937_64 random;

    Ad* Find(uint64_t id) const {
        auto it = live.find(id);
        return it == live.end() ? nullptr : it->second;
    }

private:
    friend class AdService;
    // Raises `kind` for the ad `id` (0: the initialisation) in a later frame, once the
    // settings' delay has passed.
    PendingEvent& Queue(uint64_t id, EventKind kind, uint64_t frame, double now);

    // The phases of the event phase, in the order the event log relies on.
    void RaiseDueEvents(double now, uint64_t frame);
    void EndLoads(double now, uint64_t frame);
    void AdvanceShown(double now, uint64_t frame);
    void ShowPicture(double now);

    void Raise(const PendingEvent& e);
    void EndRewardedPlay(const Ad& shown, double now, uint64_t frame);

    AdService& service;
};

// ---- the advertisements ----

Ad::Ad(AdService& service, std::unique_ptr<AdState> state)
    : service_(&service), state_(std::move(state)) {
    service_->impl_->live[state_->id] = this;
}

Ad::~Ad() {
    // Destroy comes first to free the full-screen slot; were `shownId` left on a dead
    // advertisement, showingFullScreen would block every later Show.
    Destroy();
    service_->impl_->live.erase(state_->id);
}

const std::string& Ad::unitId() const {
    return state_->unitId;
}

void Ad::LoadAd(const AdRequest& request) {
    (void)request;  // house advertisements need no targeting
    // Reloading one that is on screen would change its status while `shownId` still points at it.
    // In the other states a new load starts over, and an earlier fill is given up.
    if (state_->status == AdStatus::Destroyed || state_->status == AdStatus::Showing) return;
    AdService& s = *service_;
    const AdSettings& cfg = s.settings_;
    state_->status = AdStatus::Loading;
    // Infinity is a deadline EndLoads never reaches, so the status stays Loading.
    state_->loadEndsAt = cfg.fault == AdSettings::Fault::NeverLoads
                             ? INFINITY
                             : s.runtime_.time.realtime() + std::max(0.0, cfg.loadLatency);
    // Drawn for each accepted load, even when a fault decides the outcome, so a fault does not
    // shift the random sequence of a given seed. The draw lies in [0, 1): a fill rate of 1 fills
    // every load and 0 fills none.
    const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(s.impl_->random);
    state_->willFill = cfg.fault != AdSettings::Fault::FailsEveryLoad && draw < cfg.fillRate;
    state_->creative = s.impl_->nextCreative++;
    ++s.counters_.loads;
    if (state_->kind == AdKind::Banner) ++s.counters_.bannerLoads;
    ++s.impl_->loadsThisFrame;
    s.counters_.maxLoadsInOneFrame =
        std::max(s.counters_.maxLoadsInOneFrame, s.impl_->loadsThisFrame);
}

// Takes effect at once and may be called twice. No Closed event is queued, and events already
// waiting for this advertisement are dropped by Raise.
void Ad::Destroy() {
    if (state_->status == AdStatus::Destroyed) return;
    state_->status = AdStatus::Destroyed;
    if (service_->impl_->shownId == state_->id) service_->impl_->shownId = 0;
}

bool InterstitialAd::IsLoaded() const {
    return state_->status == AdStatus::Loaded;
}
bool RewardedAd::IsLoaded() const {
    return state_->status == AdStatus::Loaded;
}

void InterstitialAd::Show() {
    if (IsLoaded()) service_->BeginShow(*this, "ad interstitial shown");
}

void RewardedAd::Show() {
    if (IsLoaded()) service_->BeginShow(*this, "ad rewarded shown");
}

// ---- the service ----

AdService::AdService(Runtime& runtime, AdSettings settings)
    : runtime_(runtime), settings_(settings), impl_(std::make_unique<Impl>(*this, settings.seed)) {}

AdService::~AdService() = default;

void AdService::Initialize(std::function<void()> onComplete) {
    // Set at once, while the callback waits for a later frame. The reference from Queue is used
    // before another event can be added, which could move the list.
    initialized_ = true;
    impl_->Queue(0, EventKind::Initialized, runtime_.time.frameCount(), runtime_.time.realtime())
        .callback = std::move(onComplete);
}

namespace {
std::unique_ptr<AdState> NewState(uint64_t id, AdKind kind, const std::string& unitId) {
    auto s = std::make_unique<AdState>();
    s->id = id;
    s->kind = kind;
    s->unitId = unitId;
    return s;
}
}  // namespace

std::unique_ptr<BannerView> AdService::CreateBanner(const std::string& unitId, AdSize size,
                                                    AdPosition position) {
    (void)size;      // the smart banner is the only size
    (void)position;  // drawn at the top: the game asks for nothing else
    return std::unique_ptr<BannerView>(
        new BannerView(*this, NewState(impl_->nextId++, AdKind::Banner, unitId)));
}

std::unique_ptr<InterstitialAd> AdService::CreateInterstitial(const std::string& unitId) {
    return std::unique_ptr<InterstitialAd>(
        new InterstitialAd(*this, NewState(impl_->nextId++, AdKind::Interstitial, unitId)));
}

std::unique_ptr<RewardedAd> AdService::CreateRewarded(const std::string& unitId) {
    return std::unique_ptr<RewardedAd>(
        new RewardedAd(*this, NewState(impl_->nextId++, AdKind::Rewarded, unitId)));
}

int AdService::SmartBannerHeight(const ScreenInfo& screen) {
    // A scale of zero or less counts as 1, which avoids dividing by zero. At 1080 x 1920 and scale
    // 3 the screen is 640 tall and 360 narrow, so the banner is 50 units or 150 pixels. Turned on
    // its side it is 360 tall: 32 units, 96 pixels.
    const float dpi = screen.dpiScale > 0.0f ? screen.dpiScale : 1.0f;
    const float tall = static_cast<float>(screen.height) / dpi;
    const float narrow = static_cast<float>(std::min(screen.width, screen.height)) / dpi;
    // A phone on its side keeps most of its short height; a tablet's wider side takes more.
    const float bannerDp = tall <= 400.0f ? 32.0f : narrow <= 720.0f ? 50.0f : 90.0f;
    return static_cast<int>(std::lround(bannerDp * dpi));
}

void AdService::BeginShow(Ad& ad, const char* event) {
    // The refused advertisement stays Loaded and can be shown later without a new load.
    if (showingFullScreen()) return;  // one at a time
    ad.state_->status = AdStatus::Showing;
    impl_->shownId = ad.state_->id;
    impl_->shownAt = runtime_.time.realtime();
    // Cleared for each show, or the reward of the previous advertisement would let this one close
    // at once.
    impl_->earned = false;
    ++counters_.shows;
    if (events::Enabled()) events::Emit(event);
}

bool AdService::showingFullScreen() const {
    return impl_->shownId != 0;
}

const BannerView* AdService::visibleBanner() const {
    const BannerView* best = nullptr;
    uint64_t bestId = 0;
    for (auto& [id, ad] : impl_->live) {
        // A banner that is loading again leaves the strip until it fills; an older loaded one
        // takes its place meanwhile. Ids grow with creation, so comparing them makes the choice
        // independent of the map's order.
        if (ad->state_->kind != AdKind::Banner || ad->state_->status != AdStatus::Loaded) continue;
        if (id > bestId) {  // the newest loaded banner takes the strip
            bestId = id;
            best = static_cast<const BannerView*>(ad);
        }
    }
    return best;
}

void AdService::CloseShown(bool early) {
    // With nothing on screen the id is 0, which no advertisement has, so a second close does
    // nothing.
    Ad* ad = impl_->Find(impl_->shownId);
    if (ad == nullptr) return;
    // A rewarded advertisement closes before its reward only when the caller says so, as the skip
    // button does.
    if (ad->state_->kind == AdKind::Rewarded && !impl_->earned && !early) return;
    impl_->Queue(ad->state_->id, EventKind::Closed, runtime_.time.frameCount(),
                 runtime_.time.realtime());
    // Shown is not Loaded, so it needs another LoadAd before it can be shown again. The slot is
    // free from here on, although the Closed event is raised later.
    ad->state_->status = AdStatus::Shown;
    impl_->shownId = 0;
}

void AdService::DispatchEvents() {
    // Read once, so all phases judge their deadlines by the same moment.
    const double now = runtime_.time.realtime();
    const uint64_t frame = runtime_.time.frameCount();
    // Events come first, so what a handler starts or destroys is seen by the phases after it; a
    // load begun with no latency can end in this same call. The picture comes last and shows the
    // result. Events queued by the later phases carry this frame's number and wait for the next.
    impl_->RaiseDueEvents(now, frame);
    impl_->EndLoads(now, frame);
    impl_->AdvanceShown(now, frame);
    impl_->ShowPicture(now);
}

PendingEvent& AdService::Impl::Queue(uint64_t id, EventKind kind, uint64_t frame, double now) {
    // The returned reference holds until the next Queue call, as the vector may then move its
    // elements.
    PendingEvent& e = events.emplace_back();
    e.adId = id;
    e.kind = kind;
    e.queuedFrame = frame;
    e.due = now + service.settings_.eventDelay;
    return e;
}

// Events queued in earlier frames whose time has come, in the order they were raised.
void AdService::Impl::RaiseDueEvents(double now, uint64_t frame) {
    // Taken out while the handlers run: one that comes back here gets a list of its own.
    std::vector<PendingEvent> raising = std::move(due);
    raising.clear();
    // Collects everything due before any handler runs, because handlers may queue events and so
    // move the list being walked.
    for (size_t i = 0; i < events.size();) {
        // Both conditions count. With a delay of 0 the event still waits for the next frame;
        // queued at 10.0 with a delay of 0.5, it is raised in the first later frame at 10.5 or
        // after.
        if (events[i].queuedFrame < frame && events[i].due <= now + kTimeSlack) {
            raising.push_back(std::move(events[i]));
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const PendingEvent& e : raising) Raise(e);
    // Lets go of the callbacks and whatever they captured, but keeps the capacity for the next
    // frame.
    raising.clear();
    due = std::move(raising);
}

void AdService::Impl::Raise(const PendingEvent& e) {
    Counters& counters = service.counters_;
    if (e.kind == EventKind::Initialized) {
        ++counters.eventsRaised;
        if (e.callback) e.callback();
        return;
    }
    Ad* ad = Find(e.adId);  // a handler may have destroyed it meanwhile
    if (ad == nullptr || ad->state_->status == AdStatus::Destroyed) return;
    ++counters.eventsRaised;
    // The casts rest on who queues what: FailedToLoad is queued for banners alone, Earned for
    // rewarded advertisements, and Closed for whichever of the two full-screen kinds was on
    // screen. A new use of an event kind must keep to this.
    switch (e.kind) {
        case EventKind::FailedToLoad:
            static_cast<BannerView*>(ad)->OnAdFailedToLoad.Raise(AdError{"no fill"});
            break;
        case EventKind::Closed:
            if (ad->state_->kind == AdKind::Interstitial)
                static_cast<InterstitialAd*>(ad)->OnAdClosed.Raise();
            else
                static_cast<RewardedAd*>(ad)->OnAdClosed.Raise();
            break;
        case EventKind::Earned:
            static_cast<RewardedAd*>(ad)->OnUserEarnedReward.Raise(Reward{"coins", 2.0});
            break;
        case EventKind::Initialized:
            break;
    }
}

// Loads that have ended fill or fail; a banner's failure is raised in a later frame.
void AdService::Impl::EndLoads(double now, uint64_t frame) {
    Counters& counters = service.counters_;
    // No handler runs inside this loop. Queue only appends an event, so `live` cannot change while
    // it is walked.
    for (auto& [id, ad] : live) {
        AdState& st = *ad->state_;
        if (st.status != AdStatus::Loading || now + kTimeSlack < st.loadEndsAt) continue;
        if (st.willFill) {
            st.status = AdStatus::Loaded;
            ++counters.fills;
        } else {
            st.status = AdStatus::Failed;
            ++counters.failures;
            // A failed interstitial or rewarded load raises nothing; the game sees only that
            // IsLoaded stays false.
            if (st.kind == AdKind::Banner) Queue(id, EventKind::FailedToLoad, frame, now);
        }
    }
}

// The full-screen advertisement on screen closes, or earns its reward, when its time is up.
void AdService::Impl::AdvanceShown(double now, uint64_t frame) {
    Ad* shown = Find(shownId);
    if (shown == nullptr) return;
    const AdSettings& settings = service.settings_;
    const double elapsed = now - shownAt;
    if (shown->state_->kind == AdKind::Interstitial) {
        // Without autoClose the page waits for its close button. That button appears after
        // interstitialCountdown, a separate setting from the duration tested here.
        if (settings.autoClose && elapsed + kTimeSlack >= settings.interstitialDuration)
            service.CloseShown(false);
    } else if (!earned && elapsed + kTimeSlack >= settings.rewardedDuration) {
        EndRewardedPlay(*shown, now, frame);
    } else if (earned && settings.autoClose &&
               now - earnedAt + kTimeSlack >= kAutoCloseAfterReward) {
        // A reward earned at 30.0 closes the page at 30.5. The plain close is accepted because
        // `earned` is set.
        service.CloseShown(false);
    }
}

// The rewarded advertisement has played through: the reward, unless a fault says otherwise.
void AdService::Impl::EndRewardedPlay(const Ad& shown, double now, uint64_t frame) {
    const uint64_t id = shown.state_->id;
    switch (service.settings_.fault) {
        case AdSettings::Fault::ClosedBeforeEarned:
            // Must be an early close, as `earned` is still false and a plain one would be refused.
            // No Earned event follows.
            service.CloseShown(true);
            break;
        case AdSettings::Fault::EarnedAfterClosed:
            // Set before the close, which would otherwise be refused. Closed is queued ahead of
            // Earned with the same delay, so the handlers hear them in that order.
            earned = true;
            service.CloseShown(false);
            Queue(id, EventKind::Earned, frame, now);
            if (events::Enabled()) events::Emit("ad reward granted");
            break;
        default:
            // The page stays up after the reward until a button or AdvanceShown closes it, so
            // Earned is queued, and raised, before Closed.
            earned = true;
            earnedAt = now;
            Queue(id, EventKind::Earned, frame, now);
            if (events::Enabled()) events::Emit("ad reward granted");
            break;
    }
}

// The banner and the full-screen advertisement as the overlay draws them.
void AdService::Impl::ShowPicture(double now) {
    const AdSettings& settings = service.settings_;
    // Returns before Sync, so with `visible` off no canvas is built while loads, shows and events
    // go on as usual.
    if (!settings.visible) return;
    AdView v;
    if (const BannerView* b = service.visibleBanner()) {
        v.banner = true;
        v.bannerHeight = SmartBannerHeight(service.runtime_.screen);
        v.bannerCreative = b->state_->creative;
    }
    if (Ad* shown = Find(shownId)) {
        v.fullScreen = shown->state_->kind;
        v.creative = shown->state_->creative;
        v.elapsed = now - shownAt;
        v.earned = earned;
        if (v.fullScreen == AdKind::Interstitial) {
            // The countdown to the close button, not the time of the automatic close. With 5
            // seconds set and 4.2 gone, the label reads "Close in 1".
            v.duration = settings.interstitialCountdown;
            v.closable = v.elapsed + kTimeSlack >= v.duration;
        } else {
            v.duration = settings.rewardedDuration;
            v.closable = earned;
        }
    }
    overlay.Sync(service.runtime_, v);
}

void AdService::EndFrame() {
    // Needed once per frame, after its loads; without it maxLoadsInOneFrame would add up the loads
    // of several frames.
    impl_->loadsThisFrame = 0;
}

// ---- settings ----

bool AdSettings::Parse(const std::string& text, AdSettings& out, std::string* error) {
    // Works on a copy, so a mistake anywhere in the text leaves `out` as it was. Settings the text
    // does not name keep their values from `out`, and of a repeated key the last one counts.
    AdSettings s = out;
    std::stringstream in(text);
    std::string item;
    auto fail = [&](const std::string& why) {
        if (error) *error = "ads: " + why;
        return false;
    };
    // Times are bounded to an hour so every later sum and cast stays in range.
    constexpr double kMaxSeconds = 3600.0;
    auto decimal = [](const std::string& v, double& d) {
        // The character filter refuses forms that strtod would accept, such as "inf", "nan",
        // "0x10" or a leading space. The checks after the call refuse leftovers as in "1-2" and
        // overflow as in "1e999".
        if (v.empty() || v.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
        char* end = nullptr;
        d = std::strtod(v.c_str(), &end);
        return end && *end == '\0' && std::isfinite(d);
    };
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos) return fail("\"" + item + "\" is not key=value");
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key.empty()) return fail("\"" + item + "\" names no setting");
        if (key == "fault") {
            if (value == "none")
                s.fault = Fault::None;
            else if (value == "never-loads")
                s.fault = Fault::NeverLoads;
            else if (value == "fails-every-load")
                s.fault = Fault::FailsEveryLoad;
            else if (value == "closed-before-earned")
                s.fault = Fault::ClosedBeforeEarned;
            else if (value == "earned-after-closed")
                s.fault = Fault::EarnedAfterClosed;
            else
                return fail("unknown fault \"" + value + "\"");
            continue;
        }
        if (key == "auto-close") {
            if (value != "0" && value != "1")
                return fail("auto-close wants 0 or 1, not \"" + value + "\"");
            s.autoClose = value == "1";
            continue;
        }
        double d = 0.0;
        if (key == "fill") {
            if (!decimal(value, d) || d < 0.0 || d > 1.0)
                return fail("fill wants a number from 0 to 1, not \"" + value + "\"");
            s.fillRate = d;
            continue;
        }
        // The key is checked before its value, so a misspelt name is reported as unknown and not
        // as a bad number.
        if (key != "latency" && key != "late" && key != "countdown" && key != "duration")
            return fail("unknown setting \"" + key + "\"");
        if (!decimal(value, d) || d < 0.0 || d > kMaxSeconds)
            return fail(key + " wants seconds from 0 to 3600, not \"" + value + "\"");
        // "duration" is one key for two settings: it sets the interstitial's and the rewarded
        // advertisement's time together.
        if (key == "latency")
            s.loadLatency = d;
        else if (key == "late")
            s.eventDelay = d;
        else if (key == "countdown")
            s.interstitialCountdown = d;
        else
            s.interstitialDuration = s.rewardedDuration = d;
    }
    out = s;
    return true;
}

}  // namespace rt
