// The rewarded advertisement on the results panel: whichever order its earned and closed
// events come in, the run's coins are doubled once at most and the button is not offered again.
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
