// Pause and resume through the on-screen buttons, and the ramp back to speed.
#include <algorithm>
#include <cmath>

#include "scene_fixture.h"

namespace {

using M = MenuManagerProbe;

class PauseTest : public GameSceneFixture {
protected:
    void Pause() { ASSERT_TRUE(Tap(PauseButton())); }
    void Resume() { ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, "Resume"))); }

    // Call after the resume click's frame. Follows the ramp frame by frame against its
    // rule (a counter from 1.5 to 5 that grows by each frame's game-time step; the click's
    // own frame adds nothing) and returns the real seconds from the click to full speed.
    double FollowRamp(float target) {
        float elapsed = 1.5f;
        EXPECT_FLOAT_EQ(scale(), 0.3f * target);
        EXPECT_EQ(runtime.time.deltaTime(), 0.0f);  // the click came in a paused frame
        elapsed = elapsed + runtime.time.deltaTime();
        double real = 0.0;
        for (int i = 0; i < 10000; ++i) {
            Step();
            real += runtime.time.unscaledDeltaTime();
            if (elapsed >= 5.0f) {
                EXPECT_EQ(scale(), target) << "frame " << i;
                return real;
            }
            const float want = target * std::clamp(elapsed / 5.0f, 0.0f, 1.0f);
            EXPECT_FLOAT_EQ(scale(), want) << "frame " << i;
            if (std::fabs(scale() - want) > 1e-4f) return -1.0;
            elapsed = elapsed + runtime.time.deltaTime();
        }
        ADD_FAILURE() << "the ramp did not end";
        return -1.0;
    }
};

TEST_F(PauseTest, PauseStopsTheRunAndShowsThePanel) {
    Steps(60);
    const float zBefore = refs.player->position().z;
    const int scoreBefore = runner().numberOfPlayScore;
    Pause();
    EXPECT_TRUE(M::pauseOn(manager()));
    rt::AudioSource* music = M::music(manager());
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPaused());
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_FALSE(runner().enabled());
    EXPECT_FALSE(manager().GameInform->activeSelf());
    EXPECT_FALSE(manager().pauseButton->activeSelf());
    EXPECT_TRUE(manager().PausePanel->activeSelf());
    EXPECT_EQ(Count("pause"), 1);
    Steps(120);
    // The tap's own frame still ran at full speed; nothing moves after it.
    const float zPaused = refs.player->position().z;
    EXPECT_LT(zPaused - zBefore, 0.5f);
    Steps(120);
    EXPECT_EQ(refs.player->position().z, zPaused);
    EXPECT_LE(runner().numberOfPlayScore, scoreBefore + 1);
    EXPECT_FALSE(SequenceLive("PauseOff"));
}

TEST_F(PauseTest, ResumeRestoresTheRunAndRampsUpInAboutSixSeconds) {
    Steps(60);
    Pause();
    Steps(90);
    Resume();
    EXPECT_FALSE(M::pauseOn(manager()));
    rt::AudioSource* music = M::music(manager());
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->isPaused());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(runner().enabled());
    EXPECT_FALSE(manager().PausePanel->activeSelf());
    EXPECT_TRUE(manager().GameInform->activeSelf());
    EXPECT_TRUE(manager().pauseButton->activeSelf());
    EXPECT_TRUE(SequenceLive("PauseOff"));
    const double real = FollowRamp(1.0f);
    // Continuous form: 5 ln(5 / 1.5) = 6.02 s; 60 Hz steps end it a few frames later.
    EXPECT_NEAR(real, 6.05, 0.1);
    EXPECT_FALSE(SequenceLive("PauseOff"));
    Steps(30);
    EXPECT_EQ(scale(), 1.0f);
}

TEST_F(PauseTest, ResumeAfterAStepRampsToTheRaisedSpeed) {
    Run(15.5);
    ASSERT_EQ(timeSpeed(), 1.025f);
    Pause();
    Steps(30);
    Resume();
    EXPECT_GT(FollowRamp(1.025f), 0.0);
    EXPECT_EQ(scale(), timeSpeed());
}

TEST_F(PauseTest, PausingDuringTheRampFreezesAndTheNextResumeStartsAfresh) {
    Steps(60);
    Pause();
    Steps(10);
    Resume();
    Steps(120);
    ASSERT_GT(scale(), 0.35f);
    ASSERT_LT(scale(), 1.0f);
    Pause();
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_FALSE(SequenceLive("PauseOff"));  // ended at its next step, in the tap's frame
    Steps(60);
    EXPECT_EQ(scale(), 0.0f);
    Resume();
    const double real = FollowRamp(1.0f);
    EXPECT_NEAR(real, 6.05, 0.1);
}

}  // namespace
