// The banner strip and the service's own rules: its size on several screens, a load that
// keeps failing, and the settings text.
#include "../support/runtime_support.h"
#include "ads/AdMobScript.h"
#include "ads_fixture.h"

namespace {

struct HeightRow {
    int width, height;
    float dpi;
    int expected;
};

TEST(SmartBanner, HeightFollowsTheScreenInDensityPixels) {
    const HeightRow rows[] = {
        {800, 360, 1.0f, 32},       // at most 400 dp high
        {2532, 1170, 3.0f, 96},     // a phone on its side, 390 dp high
        {320, 480, 1.0f, 50},       // a small phone
        {540, 960, 1.0f, 50},       // a phone-shaped window
        {1080, 1920, 2.625f, 131},  // a dense phone, 411 dp wide
        {720, 1280, 2.0f, 100},     // 360 dp wide
        {1080, 2340, 1.0f, 90},     // 1080 dp wide: a tablet's size
        {1536, 2048, 2.0f, 180},    // a tablet, 768 dp wide
    };
    for (const HeightRow& r : rows) {
        rt::ScreenInfo s;
        s.width = r.width;
        s.height = r.height;
        s.dpiScale = r.dpi;
        EXPECT_EQ(rt::AdService::SmartBannerHeight(s), r.expected) << r.width << "x" << r.height;
    }
}

class BannerTest : public AdsFixture {};

TEST_F(BannerTest, ShowsAcrossTheTopOnceLoaded) {
    Launch(3);
    Step();
    EXPECT_EQ(Shown("AdBanner"), nullptr);
    Run(0.6);
    rt::GameObject* strip = Shown("AdBanner");
    ASSERT_NE(strip, nullptr);
    rt::Rect rect;
    ASSERT_TRUE(scene().system<rt::UiSystem>().ScreenRect(*strip, rect));
    const rt::ScreenInfo& screen = runtime.screen;
    EXPECT_NEAR(rect.x, 0.0f, 0.5f);
    EXPECT_NEAR(rect.width, static_cast<float>(screen.width), 0.5f);
    EXPECT_NEAR(rect.height, static_cast<float>(rt::AdService::SmartBannerHeight(screen)), 0.5f);
    // At the top edge, whichever way up the pixel rows count.
    const bool atTop = std::abs(rect.y) < 0.5f || std::abs(rect.yMax() - screen.height) < 0.5f;
    EXPECT_TRUE(atTop) << rect.y;
    EXPECT_EQ(scene().system<rt::UiSystem>().HitTest(rect.center()), strip->child(0));

    // Taken down: the handle stays, and a new request replaces it.
    AdMobScript& banner = *scene().Find("AdMob_Banner")->GetComponent<AdMobScript>();
    EXPECT_EQ(banner.bannerUnitId(), "test-banner");  // from the settings
    banner.DestroyOldBanner();
    Step();
    EXPECT_EQ(Shown("AdBanner"), nullptr);
    banner.DestroyOldBanner();
    banner.RequestBanner();
    Run(0.6);
    EXPECT_NE(Shown("AdBanner"), nullptr);
}

TEST_F(BannerTest, AThousandFailuresCostOneRequestEachAndNoStorm) {
    ads().settings().fault = rt::AdSettings::Fault::FailsEveryLoad;
    ads().settings().loadLatency = 0.0;
    Launch(3);
    const int before = ads().counters().bannerLoads;
    int worstFrame = 0;
    for (int frame = 0; frame < 1010; ++frame) {
        const int loads = ads().counters().bannerLoads;
        Step();
        worstFrame = std::max(worstFrame, ads().counters().bannerLoads - loads);
    }
    const rt::AdService::Counters& c = ads().counters();
    EXPECT_GE(c.bannerLoads - before, 1000);
    EXPECT_EQ(worstFrame, 1);
    // Every request but the last answered one failure event (only the banner raises any).
    EXPECT_EQ(c.bannerLoads - before, c.eventsRaised + 1);
    EXPECT_EQ(Shown("AdBanner"), nullptr);

    // The network comes back: the next request fills and the requests stop.
    ads().settings().fault = rt::AdSettings::Fault::None;
    Steps(3);
    EXPECT_NE(Shown("AdBanner"), nullptr);
    const int settled = ads().counters().bannerLoads;
    Steps(60);
    EXPECT_EQ(ads().counters().bannerLoads, settled);
}

struct ParseRow {
    const char* text;
    bool ok;
    double fill;
    double latency;
    rt::AdSettings::Fault fault;
};

TEST(AdSettingsText, ParsesGoodEntriesAndRefusesBadOnesWhole) {
    using F = rt::AdSettings::Fault;
    const ParseRow rows[] = {
        {"", true, 1.0, 1.0, F::None},
        {"fill=0.25,latency=2", true, 0.25, 2.0, F::None},
        {"fault=fails-every-load", true, 1.0, 1.0, F::FailsEveryLoad},
        {"fault=earned-after-closed,late=3", true, 1.0, 1.0, F::EarnedAfterClosed},
        {"fill=1.5", false, 1.0, 1.0, F::None},
        {"latency=-1", false, 1.0, 1.0, F::None},
        {"latency=2,fault=sometimes", false, 1.0, 1.0, F::None},
        {"colour=red", false, 1.0, 1.0, F::None},
        {"latency", false, 1.0, 1.0, F::None},
        // Times past an hour would overflow the countdown's cast; switches are 0 or 1; fill
        // is a plain decimal.
        {"countdown=3e9", false, 1.0, 1.0, F::None},
        {"duration=1e308", false, 1.0, 1.0, F::None},
        {"latency=3600,countdown=0", true, 1.0, 3600.0, F::None},
        {"auto-close=2", false, 1.0, 1.0, F::None},
        {"auto-close=1", true, 1.0, 1.0, F::None},
        {"fill=0x1", false, 1.0, 1.0, F::None},
        {"fill=1e0", true, 1.0, 1.0, F::None},
        {"=", false, 1.0, 1.0, F::None},
        {"=3", false, 1.0, 1.0, F::None},
    };
    for (const ParseRow& r : rows) {
        rt::AdSettings s;
        std::string err;
        EXPECT_EQ(rt::AdSettings::Parse(r.text, s, &err), r.ok) << r.text;
        EXPECT_EQ(err.empty(), r.ok) << r.text;
        EXPECT_EQ(err.find('\n'), std::string::npos);
        EXPECT_EQ(s.fillRate, r.fill) << r.text;
        EXPECT_EQ(s.loadLatency, r.latency) << r.text;
        EXPECT_EQ(s.fault, r.fault) << r.text;
    }
}

// A deadline met exactly counts as met, though the real clock, a sum of frame lengths, may
// come out a rounding error short of it: thirty frames of 1/60 s add up to just under 0.5 s.
TEST(AdClock, ALoadEndsInTheFrameItsLatencyIsMet) {
    rt::Runtime runtime(testsupport::RunOptions());
    runtime.SetService(std::make_unique<rt::AdService>(runtime, TestAdSettings()));
    std::unique_ptr<rt::InterstitialAd> ad =
        runtime.service<rt::AdService>()->CreateInterstitial("test-interstitial");
    ASSERT_EQ(runtime.time.realtime(), 0.0);
    ad->LoadAd(rt::AdRequest{});
    const int framesToLoad = 30;  // TestAdSettings' half a second
    for (int frame = 1; frame <= framesToLoad; ++frame) {
        runtime.Frame(1.0 / 60, rt::InputFrame{});
        EXPECT_EQ(ad->IsLoaded(), frame == framesToLoad) << "after frame " << frame;
    }
    EXPECT_LT(runtime.time.realtime(), TestAdSettings().loadLatency) << "the clock is short";
}

TEST_F(BannerTest, InitialisationCompletesInALaterFrame) {
    int completed = 0;
    ads().Initialize([&completed] { ++completed; });
    EXPECT_TRUE(ads().initialized());
    EXPECT_EQ(completed, 0);
    Step();
    EXPECT_EQ(completed, 1);
    Steps(3);
    EXPECT_EQ(completed, 1);
}

// The app's own scenes: the loading scene starts the service, the menu shows the banner and
// keeps its top row below it.
TEST(AdScenes, LoadingStartsTheServiceAndTheMenuShowsTheBanner) {
    rt::Runtime runtime(testsupport::RunOptions());
    rt::AdService& ads =
        runtime.SetService(std::make_unique<rt::AdService>(runtime, TestAdSettings()));
    scenes::RegisterAll(runtime.scenes);
    runtime.store().SetInt("FirstLaunch", 1);  // consent given on an earlier launch
    testsupport::FrameDriver driver{runtime, {}};
    runtime.scenes.LoadNow(scenes::kLoading);
    driver.Step(1.0 / 60);
    EXPECT_TRUE(ads.initialized());
    for (int i = 0; i < 600 && runtime.scene().name() != scenes::kMainMenu; ++i)
        driver.Step(1.0 / 60);
    ASSERT_EQ(runtime.scene().name(), scenes::kMainMenu);
    driver.Run(0.6, 1.0 / 60);
    rt::GameObject* strip = runtime.scene().Find("AdBanner");
    ASSERT_NE(strip, nullptr);
    auto& ui = runtime.scene().system<rt::UiSystem>();
    rt::Rect banner, best;
    ASSERT_TRUE(ui.ScreenRect(*strip, banner));
    ASSERT_TRUE(ui.ScreenRect(*runtime.scene().Find("BestPanel"), best));
    EXPECT_LE(best.yMax(), banner.y + 0.5f);  // pixel rows count upwards
}

}  // namespace
