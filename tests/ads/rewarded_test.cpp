// The rewarded advertisement on the results panel: whichever order its earned and closed
// events come in, the run's coins are doubled once at most and the button is not offered again;
// a player who leaves before the reward has come still gets it, once.
#include <algorithm>

#include "ads/RewardedHint.h"
#include "ads_fixture.h"
#include "platform/ui.h"

namespace {

using Fault = rt::AdSettings::Fault;

enum class Player { WaitsAndCloses, Skips, Nothing };

struct RewardRow {
    const char* name;
    Fault fault;
    double late;  // seconds every event comes late
    bool autoClose;
    Player player;
    bool doubled;
};

void PrintTo(const RewardRow& r, std::ostream* os) {
    *os << r.name;
}

class RewardedTest : public AdsFixture, public ::testing::WithParamInterface<RewardRow> {};

TEST_P(RewardedTest, DoublesAtMostOnceAndIsNotOfferedAgain) {
    const RewardRow r = GetParam();
    ads().settings().fault = r.fault;
    ads().settings().eventDelay = r.late;
    ads().settings().autoClose = r.autoClose;
    Launch(3, 0);
    store().SetInt("numberOfCoins", 7);
    PlayToResults(30);
    ASSERT_TRUE(manager().RewardedButton->interactable());
    EXPECT_NE(manager().RewardedText->text(), RewardedHint::kNoVideo);
    ASSERT_TRUE(TapResults("Rewarded"));
    EXPECT_EQ(counter(), 0);  // watching resets the interstitial counter
    ASSERT_NE(Shown("AdRewarded"), nullptr);
    EXPECT_EQ(Shown("AdClose"), nullptr);

    if (r.player == Player::Skips) {
        Run(2.0);
        ASSERT_TRUE(TapShown("AdSkip"));
    } else if (r.player == Player::WaitsAndCloses) {
        ASSERT_TRUE(StepUntil([this] { return Shown("AdClose") != nullptr; }));
        ASSERT_TRUE(TapShown("AdClose"));
    }
    ASSERT_TRUE(StepUntil([this] { return Shown("AdRewarded") == nullptr; }));
    Run(r.late + 3.0);  // late events, both reward stages and the recount

    EXPECT_FALSE(manager().RewardedButton->interactable());
    EXPECT_EQ(manager().x2Text->activeSelf(), r.doubled);
    const int32_t coins = r.doubled ? 60 : 30;
    EXPECT_EQ(runner().numberOfCoins, coins);
    EXPECT_EQ(manager().coinGameResultText->text(), "+" + std::to_string(coins));

    // The button no longer answers, and the leave shows no interstitial and adds the coins.
    const int shows = ads().counters().shows;
    EXPECT_TRUE(TapResults("Rewarded"));
    EXPECT_EQ(ads().counters().shows, shows);
    ASSERT_TRUE(TapResults("Restart"));
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].coins, 7 + coins);
    EXPECT_EQ(builds[0].adsCounter, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rewarded, RewardedTest,
    ::testing::Values(
        RewardRow{"EarnedThenClosed", Fault::None, 0.0, false, Player::WaitsAndCloses, true},
        RewardRow{"ClosedThenEarned", Fault::EarnedAfterClosed, 0.0, false, Player::Nothing, true},
        RewardRow{"EventsTwoSecondsLate", Fault::None, 2.0, false, Player::WaitsAndCloses, true},
        RewardRow{"EndsByItself", Fault::None, 0.0, true, Player::Nothing, true},
        RewardRow{"ClosedBeforeEarned", Fault::ClosedBeforeEarned, 0.0, false, Player::Nothing,
                  false},
        RewardRow{"SkippedByThePlayer", Fault::None, 0.0, false, Player::Skips, false}),
    [](const ::testing::TestParamInfo<RewardRow>& info) { return std::string(info.param.name); });

// The player leaves while the reward is still on its way: the run is saved at once, the scene
// waits for the reward, and the store ends up with the coins doubled exactly once.
struct EarlyLeaveRow {
    const char* name;
    Fault fault;
    double late;
    double closeAfter;  // seconds after the close control shows; < 0: the ad ends by itself
    const char* button;
    const char* target;
};

void PrintTo(const EarlyLeaveRow& r, std::ostream* os) {
    *os << r.name;
}

class EarlyLeaveTest : public AdsFixture, public ::testing::WithParamInterface<EarlyLeaveRow> {
protected:
    // Watches the video to its end and leaves in the first frame the panel shows again.
    void WatchAndLeave(const EarlyLeaveRow& r) {
        ASSERT_TRUE(TapResults("Rewarded"));
        if (r.closeAfter >= 0.0) {
            ASSERT_TRUE(StepUntil([this] { return Shown("AdClose") != nullptr; }));
            Run(r.closeAfter);
            ASSERT_TRUE(TapShown("AdClose"));
        }
        ASSERT_TRUE(StepUntil([this] { return Shown("AdRewarded") == nullptr; }));
        ASSERT_FALSE(adScript().IsRewardedLoaded());
        ASSERT_TRUE(TapResults(r.button));
    }
};

TEST_P(EarlyLeaveTest, TheRunIsSavedAndItsRewardPaidOnce) {
    const EarlyLeaveRow r = GetParam();
    ads().settings().fault = r.fault;
    ads().settings().eventDelay = r.late;
    Launch(3, 0);
    store().SetInt("numberOfCoins", 7);
    PlayToResults(30);
    ASSERT_TRUE(manager().RewardedButton->interactable());
    WatchAndLeave(r);
    if (HasFatalFailure()) return;

    // Saved in the click, so that quitting now keeps the run; the scene waits for the reward.
    EXPECT_EQ(Count("saved"), 1);
    EXPECT_EQ(store().GetInt("numberOfCoins"), Count("reward paid") == 1 ? 67 : 37);
    EXPECT_TRUE(builds.empty()) << "the scene that waits for the reward went away";
    // The other button is no second leave.
    if (builds.empty()) {
        EXPECT_TRUE(TapResults(std::string(r.button) == "Menu" ? "Restart" : "Menu"));
    }

    ASSERT_TRUE(StepUntil([this] { return !builds.empty(); }, 60 * static_cast<int>(r.late + 3)));
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].scene, r.target);
    EXPECT_EQ(builds[0].coins, 67);
    EXPECT_EQ(builds[0].timeScale, 1.0f);
    EXPECT_FALSE(builds[0].runnerEnabled);
    EXPECT_EQ(scene().name(), r.target);
    const auto at = [this](const std::string& e) {
        return std::find(log.begin(), log.end(), e) - log.begin();
    };
    EXPECT_LT(at("saved"), at("ad reward earned"));
    EXPECT_LT(at("ad reward earned"), at("reward paid 30"));
    EXPECT_LT(at("reward paid 30"), at(std::string("load ") + r.target));
    EXPECT_LT(at(std::string("load ") + r.target), static_cast<std::ptrdiff_t>(log.size()));

    Run(r.late + 3.0);
    EXPECT_EQ(store().GetInt("numberOfCoins"), 67);
    EXPECT_EQ(Count("saved"), 1);
    EXPECT_EQ(Count("reward paid"), 1);
    EXPECT_EQ(builds.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rewarded, EarlyLeaveTest,
    ::testing::Values(
        EarlyLeaveRow{"LateRewardThenMenu", Fault::None, 2.0, 0.0, "Menu", scenes::kMainMenu},
        EarlyLeaveRow{"LateRewardThenPlayAgain", Fault::None, 2.0, 0.0, "Restart", scenes::kGame},
        EarlyLeaveRow{"CloseAMomentLaterThenPlayAgain", Fault::None, 0.5, 0.3, "Restart",
                      scenes::kGame},
        EarlyLeaveRow{"EarnedAfterClosedThenPlayAgain", Fault::EarnedAfterClosed, 0.0, -1.0,
                      "Restart", scenes::kGame},
        EarlyLeaveRow{"EarnedAfterClosedLateThenMenu", Fault::EarnedAfterClosed, 2.0, -1.0, "Menu",
                      scenes::kMainMenu}),
    [](const ::testing::TestParamInfo<EarlyLeaveRow>& info) {
        return std::string(info.param.name);
    });

// A video closed with no reward: the leave waits for the closed event and a second more for a
// reward that may follow it, then goes with the run's coins as they were.
TEST_F(RewardedTest, ALeaveWaitsAtMostASecondPastTheCloseForTheReward) {
    struct Row {
        const char* name;
        Fault fault;
        bool skip;
    };
    for (const Row& row : {Row{"ClosedBeforeEarned", Fault::ClosedBeforeEarned, false},
                           Row{"Skipped", Fault::None, true}}) {
        SCOPED_TRACE(row.name);
        ads().settings().fault = row.fault;
        ads().settings().eventDelay = 2.0;
        Launch(3, 0);
        store().SetInt("numberOfCoins", 7);
        PlayToResults(30);
        ASSERT_TRUE(TapResults("Rewarded"));
        if (row.skip) {
            Run(2.0);
            ASSERT_TRUE(TapShown("AdSkip"));
        }
        ASSERT_TRUE(StepUntil([this] { return Shown("AdRewarded") == nullptr; }));
        ASSERT_TRUE(TapResults("Menu"));
        EXPECT_EQ(store().GetInt("numberOfCoins"), 37);
        ASSERT_TRUE(builds.empty()) << "left before the closed event";

        // The closed event greys the button; the leave goes one second of frames later.
        ASSERT_TRUE(StepUntil([this] { return !manager().RewardedButton->interactable(); }));
        ASSERT_TRUE(builds.empty());
        Steps(59);
        EXPECT_TRUE(builds.empty()) << "left before the reward could have followed the close";
        Step();
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(builds[0].scene, scenes::kMainMenu);
        EXPECT_EQ(builds[0].coins, 37);
        EXPECT_EQ(Count("saved"), 1);
        EXPECT_EQ(Count("reward paid"), 0);
        log.clear();
    }
}

// With no video ready when the panel opens the button stays greyed for the run, says why,
// and pressing it does nothing even once a video has loaded.
TEST_F(RewardedTest, NotReadyWhenThePanelOpensStaysOff) {
    ads().settings().loadLatency = 10.0;
    Launch(3, 0);
    PlayToResults(30);
    EXPECT_FALSE(manager().RewardedButton->interactable());
    EXPECT_EQ(manager().RewardedText->text(), RewardedHint::kNoVideo);
    Run(10.0);
    ASSERT_TRUE(adScript().IsRewardedLoaded());
    EXPECT_FALSE(manager().RewardedButton->interactable());
    TapResults("Rewarded");
    EXPECT_EQ(ads().counters().shows, 0);
    EXPECT_EQ(counter(), 1);
}

}  // namespace
