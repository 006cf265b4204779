// The results panel after a loss: it opens, counts up to the run's score and coins, and
// shows the new-record badge only for a beaten record; sound carries on from the crash to it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/format.h"
#include "game_scene/UI_Camera.h"
#include "game_scene/UI_ScoreScale.h"
#include "platform/render.h"
#include "scene_fixture.h"

namespace {

using M = MenuManagerProbe;

// One run to lose and the badge it should earn. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct ResultsRow {
    const char* name;
    int32_t storedBest;  // -1: no key
    int32_t score;       // the score when the run begins (ticks add to it); 0: none
    int32_t coins;
    bool record;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const ResultsRow& r, std::ostream* os) {
    *os << r.name;
}

class ResultsTest : public GameSceneFixture, public ::testing::WithParamInterface<ResultsRow> {};

TEST_P(ResultsTest, CountsUpToTheRunAndShowsTheRecordBadge) {
    const ResultsRow r = GetParam();
    // With -1 the key stays absent, which is a different case from a stored best of 0.
    if (r.storedBest >= 0) runtime.store().SetInt("HighScore", r.storedBest);
    AddBlock(40.0f);  // lost after about 2.5 s
    Step();
    // Set after the first frame, so start-up work done in that frame comes before these values and
    // cannot replace them.
    runner().numberOfCoins = r.coins;
    if (r.score > 0) runner().numberOfPlayScore = r.score;
    // Caps the wait at 1000 frames, so a run that is never lost fails the assertion below instead
    // of hanging.
    int guard = 0;
    while (!runner().isSmash && guard++ < 1000) Step();
    ASSERT_TRUE(runner().isSmash);
    // The ticker can still add to the score just after the loss; reading it earlier could leave
    // the later comparisons with a stale number.
    Run(0.2);  // the score ticker's last link
    const int32_t score = runner().numberOfPlayScore;
    ASSERT_GT(score, 0);
    EXPECT_EQ(runner().NewRecord, r.record);
    EXPECT_FALSE(manager().LosePanel->activeSelf());

    for (guard = 0; guard < 1000 && !manager().LosePanel->activeSelf(); ++guard) Step();
    ASSERT_TRUE(manager().LosePanel->activeSelf());
    auto* loop = manager().LosePanel->GetComponent<rt::AudioSource>();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->isPlaying()) << "the results screen has a loop of its own";
    EXPECT_TRUE(loop->loop());
    EXPECT_FALSE(runner().enabled());
    EXPECT_FALSE(manager().GameInform->activeSelf());
    EXPECT_FALSE(manager().pauseButton->activeSelf());
    EXPECT_FALSE(manager().RewardedButton->interactable());  // no rewarded ad is ever ready
    EXPECT_EQ(manager().newRecord->activeSelf(), r.record);
    if (r.record) {
        EXPECT_EQ(manager().UIcameraScript->UIcamera->cullingMask, layers::Bit(layers::kUI));
    }

    // The peaks catch a count that overshoots and comes back, and the final values catch one that
    // stops short or starts again. For 170 coins both must be exactly 170 after the 600 frames.
    int32_t maxScore = 0, maxCoins = 0;
    for (int i = 0; i < 600; ++i) {
        Step();
        maxScore = std::max(maxScore, M::countScore(manager()));
        maxCoins = std::max(maxCoins, M::countCoins(manager()));
    }
    EXPECT_EQ(maxScore, score);
    EXPECT_EQ(maxCoins, r.coins);
    EXPECT_EQ(M::countScore(manager()), score);
    EXPECT_EQ(M::countCoins(manager()), r.coins);
    EXPECT_EQ(manager().scoreGameResultText->text(), fmt_label::Plain(score));
    EXPECT_EQ(manager().coinGameResultText->text(), fmt_label::Plus(r.coins));
    // Still one after 600 more frames, so the panel is logged as opened once and not again on
    // later frames.
    EXPECT_EQ(Count("results panel"), 1);
}

// Scores are starting values, so the last row ends at 600 or more and beats 100, while 600 plus a
// few ticks stays below 5000.
INSTANTIATE_TEST_SUITE_P(Panel, ResultsTest,
                         ::testing::Values(ResultsRow{"FirstRunIsARecord", -1, 0, 12, true},
                                           ResultsRow{"BelowTheBestNoBadge", 1000, 0, 0, false},
                                           ResultsRow{"LongRunBelowTheBest", 5000, 600, 160, false},
                                           ResultsRow{"LongRunManyCoins", 100, 600, 170, true}),
                         [](const ::testing::TestParamInfo<ResultsRow>& info) {
                             return std::string(info.param.name);
                         });

// From the crash until the results loop has begun there is always something to hear: the
// game music sinks under the crash and the cry instead of stopping dead.
TEST_F(GameSceneFixture, TheCrashLeavesNoSilenceBeforeTheResultsLoop) {
    rt::AudioMixer* mixer = runtime.service<rt::AudioMixer>();
    ASSERT_NE(mixer, nullptr);
    constexpr int kPerFrame = rt::AudioMixer::kSampleRate / 60;  // kDt of output
    constexpr int kWindow = rt::AudioMixer::kSampleRate / 100;   // 10 ms
    constexpr float kNearSilence = 0.001f;                       // -60 dBFS
    std::vector<float> out;
    auto StepAndHear = [&] {
        Step();
        const size_t at = out.size();
        out.resize(at + 2 * kPerFrame);
        mixer->Render(out.data() + at, kPerFrame);
    };
    AddBlock(40.0f);
    for (int i = 0; i < 1000 && !runner().isSmash; ++i) StepAndHear();
    ASSERT_TRUE(runner().isSmash);
    const size_t crash = out.size() / 2;
    for (int i = 0; i < 1000 && !manager().LosePanel->activeSelf(); ++i) StepAndHear();
    ASSERT_TRUE(manager().LosePanel->activeSelf());
    EXPECT_NEAR(double(out.size() / 2 - crash) / rt::AudioMixer::kSampleRate, 3.0, 2 * kDt);
    for (int i = 0; i < 60; ++i) StepAndHear();  // a second of the results loop

    double longest = 0.0, quiet = 0.0;
    for (size_t w = crash; w + kWindow <= out.size() / 2; w += kWindow) {
        float peak = 0.0f;
        for (size_t i = 2 * w; i < 2 * (w + kWindow); ++i) peak = std::max(peak, std::fabs(out[i]));
        quiet = peak < kNearSilence ? quiet + 0.01 : 0.0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LT(longest, 0.1) << "seconds of near silence after the crash";
}

}  // namespace
