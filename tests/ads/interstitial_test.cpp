// The interstitial: requested at the start of the run at whose end it falls due, shown at
// that run's leave if it has loaded, and the leave completed only once it closes; the panel
// it was left from takes no input meanwhile.
#include "ads_fixture.h"

namespace {

struct CadenceRow {
    int run;
    int32_t afterStart;
    bool requested;
    int32_t atLeave;
    bool due;
    int32_t afterLeave;
    bool rewarded;  // a rewarded ad is watched on the results panel
};

class InterstitialTest : public AdsFixture {
protected:
    // Plays one run to its results panel, maybe watches the rewarded ad, then restarts;
    // returns after the next scene has been built.
    void PlayAndRestart(const CadenceRow& r) {
        SCOPED_TRACE("run " + std::to_string(r.run));
        EXPECT_EQ(counter(), r.afterStart);
        EXPECT_EQ(adScript().interstitial != nullptr, r.requested);
        PlayToResults(10);
        if (r.rewarded) {
            ASSERT_TRUE(manager().RewardedButton->interactable());
            ASSERT_TRUE(TapResults("Rewarded"));
            ASSERT_TRUE(StepUntil([this] { return Shown("AdClose") != nullptr; }));
            ASSERT_TRUE(TapShown("AdClose"));
            Steps(5);
        }
        EXPECT_EQ(counter(), r.atLeave);
        const size_t built = builds.size();
        const int shows = ads().counters().shows;
        ASSERT_TRUE(TapResults("Restart"));
        EXPECT_EQ(ads().counters().shows - shows, r.due ? 1 : 0);
        if (r.due) {
            EXPECT_EQ(builds.size(), built);
            CloseInterstitial();
        }
        ASSERT_EQ(builds.size(), built + 1);
        EXPECT_EQ(builds.back().adsCounter, r.afterLeave);
    }
};

TEST_F(InterstitialTest, EveryThirdRunWithARewardedAdInRunFive) {
    Launch(3);
    const CadenceRow rows[] = {
        {1, 1, false, 1, false, 1, false}, {2, 2, false, 2, false, 2, false},
        {3, 3, true, 3, true, 0, false},   {4, 1, false, 1, false, 1, false},
        {5, 2, false, 0, false, 0, true},  {6, 1, false, 1, false, 1, false},
        {7, 2, false, 2, false, 2, false}, {8, 3, true, 3, true, 0, false},
    };
    for (const CadenceRow& r : rows) {
        PlayAndRestart(r);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(ads().counters().shows, 3);  // two interstitials and the rewarded ad
}

TEST_F(InterstitialTest, ThresholdOneShowsOneAtEveryLeave) {
    Launch(1);
    for (int run = 1; run <= 3; ++run) {
        PlayAndRestart({run, 1, true, 1, true, 0, false});
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(ads().counters().shows, 3);
}

// A due interstitial that is not ready leaves at once and still resets the counter.
struct NotReadyRow {
    const char* name;
    double latency;
    rt::AdSettings::Fault fault;
    double fill;
};

void PrintTo(const NotReadyRow& r, std::ostream* os) {
    *os << r.name;
}

class NotReadyTest : public AdsFixture, public ::testing::WithParamInterface<NotReadyRow> {};

TEST_P(NotReadyTest, LeavesAtOnceWithTheCounterAtZero) {
    const NotReadyRow r = GetParam();
    ads().settings().loadLatency = r.latency;
    ads().settings().fault = r.fault;
    ads().settings().fillRate = r.fill;
    Launch(3, 2);
    ASSERT_EQ(counter(), 3);
    ASSERT_NE(adScript().interstitial, nullptr);
    EXPECT_EQ(adScript().interstitial->unitId(), "test-interstitial");  // from the settings
    EXPECT_EQ(adScript().rewardedAd->unitId(), "test-rewarded");
    PlayToResults(12);
    EXPECT_FALSE(adScript().interstitial->IsLoaded());
    ASSERT_TRUE(TapResults("Restart"));
    ASSERT_EQ(builds.size(), 1u);  // built inside the click
    EXPECT_EQ(builds[0].adsCounter, 0);
    EXPECT_EQ(builds[0].coins, 12);
    EXPECT_EQ(builds[0].timeScale, 1.0f);
    EXPECT_EQ(ads().counters().shows, 0);
    EXPECT_EQ(Shown("AdInterstitial"), nullptr);
    // The next one falls due three runs later: this run requests none.
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(adScript().interstitial, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Interstitial, NotReadyTest,
    ::testing::Values(NotReadyRow{"StillLoading", 100.0, rt::AdSettings::Fault::None, 1.0},
                      NotReadyRow{"NeverLoads", 0.5, rt::AdSettings::Fault::NeverLoads, 1.0},
                      NotReadyRow{"FailsEveryLoad", 0.5, rt::AdSettings::Fault::FailsEveryLoad,
                                  1.0},
                      NotReadyRow{"NoFill", 0.5, rt::AdSettings::Fault::None, 0.0}),
    [](const ::testing::TestParamInfo<NotReadyRow>& info) { return std::string(info.param.name); });

// A due leave waits at time scale 0 behind the interstitial; the close completes it.
struct DueLeaveRow {
    const char* name;
    const char* button;
    const char* target;
    bool restart;
};

void PrintTo(const DueLeaveRow& r, std::ostream* os) {
    *os << r.name;
}

class DueLeaveTest : public AdsFixture, public ::testing::WithParamInterface<DueLeaveRow> {};

TEST_P(DueLeaveTest, SavesAndLoadsOnlyAfterTheClose) {
    const DueLeaveRow r = GetParam();
    Launch(3, 2);
    store().SetInt("numberOfCoins", 40);
    PlayToResults(25);
    ASSERT_TRUE(adScript().interstitial->IsLoaded());
    ASSERT_TRUE(TapResults(r.button));

    // Waiting: nothing saved, nothing loading, the game stopped behind the ad.
    EXPECT_TRUE(builds.empty());
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_FALSE(runner().enabled());
    EXPECT_EQ(manager().canReload, r.restart);
    EXPECT_EQ(manager().canGoToMM, !r.restart);
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(store().GetInt("numberOfCoins"), 40);
    EXPECT_NE(Shown("AdInterstitial"), nullptr);
    EXPECT_EQ(Count("saved"), 0);

    // The close control comes after the three-second countdown (180 frames), not before.
    Steps(179);
    EXPECT_EQ(Shown("AdClose"), nullptr);
    Step();
    ASSERT_NE(Shown("AdClose"), nullptr);
    EXPECT_TRUE(builds.empty());
    EXPECT_EQ(scale(), 0.0f);

    ASSERT_TRUE(TapShown("AdClose"));
    EXPECT_TRUE(builds.empty());  // the closed event comes in the next frame
    Step();
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].scene, r.target);
    EXPECT_EQ(builds[0].coins, 65);
    EXPECT_EQ(builds[0].adsCounter, 0);
    EXPECT_EQ(builds[0].timeScale, 1.0f);
    EXPECT_FALSE(builds[0].runnerEnabled)
        << "the saved run stands still while the next scene loads";
    EXPECT_EQ(Count("saved"), 1);
    EXPECT_EQ(scene().name(), r.target);
    EXPECT_EQ(Shown("AdInterstitial"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Interstitial, DueLeaveTest,
                         ::testing::Values(DueLeaveRow{"Restart", "Restart", scenes::kGame, true},
                                           DueLeaveRow{"Menu", "Menu", scenes::kMainMenu, false}),
                         [](const ::testing::TestParamInfo<DueLeaveRow>& info) {
                             return std::string(info.param.name);
                         });

// The closed event is two seconds late: between the close and the leave the panel shows again
// but answers nothing, so no video starts and the run neither resumes nor leaves twice.
struct PendingLeaveRow {
    const char* name;
    bool paused;  // left from the pause panel, else from the results panel
    const char* tapped;
};

void PrintTo(const PendingLeaveRow& r, std::ostream* os) {
    *os << r.name;
}

class PendingLeaveTest : public AdsFixture,
                         public ::testing::WithParamInterface<PendingLeaveRow> {};

TEST_P(PendingLeaveTest, ThePanelIsLockedUntilTheCloseComes) {
    const PendingLeaveRow r = GetParam();
    ads().settings().eventDelay = 2.0;
    Launch(3, 2);
    store().SetInt("numberOfCoins", 40);
    rt::GameObject* panel = manager().LosePanel;
    if (r.paused) {
        Step();
        Run(2.0);
        runner().numberOfCoins = 25;
        ASSERT_TRUE(Tap(PauseButton()));
        Steps(5);
        panel = manager().PausePanel;
    } else {
        PlayToResults(25);
        ASSERT_TRUE(manager().RewardedButton->interactable());
        ASSERT_TRUE(adScript().IsRewardedLoaded());
    }
    ASSERT_TRUE(adScript().interstitial->IsLoaded());
    ASSERT_TRUE(Tap(PanelButton(panel, "Restart")));
    ASSERT_NE(Shown("AdInterstitial"), nullptr);
    ASSERT_TRUE(StepUntil([this] { return Shown("AdClose") != nullptr; }));
    ASSERT_TRUE(TapShown("AdClose"));
    ASSERT_TRUE(StepUntil([this] { return Shown("AdInterstitial") == nullptr; }));

    // The panel is on screen again while the close is on its way (the game clock stands still).
    Steps(30);
    ASSERT_TRUE(panel->activeInHierarchy());
    ASSERT_TRUE(Tap(PanelButton(panel, r.tapped)));
    Steps(30);
    ASSERT_TRUE(builds.empty()) << "left before the close came";
    EXPECT_EQ(Count("saved"), 0);
    EXPECT_EQ(ads().counters().shows, 1) << "a video started behind the pending leave";
    EXPECT_EQ(Shown("AdRewarded"), nullptr);
    EXPECT_FALSE(runner().enabled());
    EXPECT_EQ(scale(), 0.0f);

    ASSERT_TRUE(StepUntil([this] { return !builds.empty(); }, 180));
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].scene, scenes::kGame);
    EXPECT_EQ(builds[0].coins, 65);
    EXPECT_EQ(Count("saved"), 1);
    EXPECT_EQ(ads().counters().shows, 1);
    EXPECT_EQ(Shown("AdRewarded"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Interstitial, PendingLeaveTest,
                         ::testing::Values(PendingLeaveRow{"ResultsWatchVideo", false, "Rewarded"},
                                           PendingLeaveRow{"ResultsMenu", false, "Menu"},
                                           PendingLeaveRow{"PausedResume", true, "Resume"}),
                         [](const ::testing::TestParamInfo<PendingLeaveRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
