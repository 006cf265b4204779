// The start of a run and the speed ramp: a step every 15 s of game time, none while paused,
// and none after a loss.
#include <cmath>

#include "scene_fixture.h"

namespace {

constexpr float kStep = 0.025f;

class RampTest : public GameSceneFixture {
protected:
    // The first frame starts the manager; the ramp's first wait begins in it.
    void StartRun(double dt = kDt) {
        Step(dt);
        lastStep = clock();
    }
    // One frame; checks that a step comes exactly when 15 s of game time have passed since
    // the last one (or the start) and adds the same 0.025 in float.
    void StepWatched(double dt = kDt) {
        const double before = clock();
        const float old = timeSpeed();
        Step(dt);
        const double due = lastStep + 15.0;
        if (timeSpeed() != old) {
            ++steps;
            expected = expected + kStep;
            EXPECT_EQ(timeSpeed(), expected) << "step " << steps;
            EXPECT_GE(clock() + 1e-9, due) << "early step " << steps;
            EXPECT_LT(before + 1e-9, due) << "late step " << steps;
            lastStep = clock();
        } else {
            EXPECT_LT(clock() + 1e-9, due) << "missed step " << steps + 1;
        }
    }
    void RunWatchedUntilSteps(int n, double dt = kDt) {
        for (int i = 0; i < 200000 && steps < n; ++i) StepWatched(dt);
        ASSERT_EQ(steps, n);
    }

    double lastStep = 0.0;
    float expected = 1.0f;
    int steps = 0;
};

TEST_F(RampTest, StartOfARunSetsTheClockAndStore) {
    runtime.time.setTimeScale(0.5f);
    runtime.store().SetInt("CheckRockets", 5);
    StartRun();
    EXPECT_EQ(runtime.time.targetFrameRate(), 300);
    EXPECT_EQ(scale(), 1.0f);
    EXPECT_EQ(timeSpeed(), 1.0f);
    EXPECT_TRUE(SequenceLive("TimeSpeed"));
    EXPECT_TRUE(runtime.store().HasKey("CheckRockets"));
    EXPECT_EQ(runtime.store().GetInt("CheckRockets", -1), 0);
    rt::AudioSource* music = MenuManagerProbe::music(manager());
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
}

struct DeadlineRow {
    double dt;
    int frames;  // frames after the first one until the step
};
class FirstStepTest : public RampTest, public ::testing::WithParamInterface<DeadlineRow> {};

TEST_P(FirstStepTest, ComesInTheFirstFrameAtOrPast15Seconds) {
    const DeadlineRow r = GetParam();
    StartRun(r.dt);
    Steps(r.frames - 1, r.dt);
    EXPECT_LT(clock() - lastStep, 15.0);
    EXPECT_EQ(timeSpeed(), 1.0f);
    EXPECT_EQ(scale(), 1.0f);
    Step(r.dt);
    EXPECT_NEAR(clock() - lastStep, 15.0, r.dt);
    EXPECT_EQ(timeSpeed(), 1.0f + kStep);
    EXPECT_EQ(scale(), 1.0f + kStep);
    EXPECT_EQ(Count("time scale 1.025"), 1);
}

INSTANTIATE_TEST_SUITE_P(FixedSteps, FirstStepTest,
                         ::testing::Values(DeadlineRow{1.0 / 60.0, 900},  // sums land on 15
                                           DeadlineRow{1.0 / 64.0, 960},  // exact in binary
                                           DeadlineRow{0.05, 300},
                                           DeadlineRow{0.045, 334}));  // 14.985 then 15.03

TEST_F(RampTest, FortyStepsMakeTwoAndTheRampGoesOn) {
    StartRun(0.05);
    RunWatchedUntilSteps(40, 0.05);
    float sum = 1.0f;
    for (int i = 0; i < 40; ++i) sum = sum + 0.025f;
    EXPECT_EQ(timeSpeed(), sum);
    EXPECT_NEAR(timeSpeed(), 2.0f, 1e-5f);
    EXPECT_EQ(scale(), timeSpeed());
    EXPECT_GE(lastStep + 1e-6, 600.0);
    RunWatchedUntilSteps(41, 0.05);
    EXPECT_EQ(timeSpeed(), sum + 0.025f);
    EXPECT_EQ(scale(), timeSpeed());
}

TEST_F(RampTest, PausedTimeDoesNotCount) {
    StartRun();
    for (int i = 0; i < 100000 && clock() < lastStep + 10.0; ++i) StepWatched();
    ASSERT_TRUE(Tap(PauseButton()));
    const double frozen = clock();
    const double realStart = runtime.time.realtime();
    for (int i = 0; i < 30 * 60; ++i) StepWatched();  // half a minute of real time
    EXPECT_EQ(clock(), frozen);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(scale(), 0.0f);
    ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, "Resume")));
    RunWatchedUntilSteps(1);
    EXPECT_GT(runtime.time.realtime() - realStart, 30.0);
    EXPECT_EQ(scale(), 1.0f + kStep);  // the resume ramp was over before the step
}

TEST_F(RampTest, ALossDuringAWaitStillGetsThatStepAndNoMore) {
    // The runner reaches the block at about 20 s of game time, between the first two steps,
    // and more than 3 s (its results delay) before the second.
    AddBlock(320.0f);
    StartRun();
    RunWatchedUntilSteps(1);
    int guard = 0;
    while (!runner().isSmash && guard++ < 100000) StepWatched();
    ASSERT_TRUE(runner().isSmash);
    EXPECT_NEAR(clock(), 20.0, 0.5);
    EXPECT_EQ(scale(), 1.0f);  // the runner's own reset
    EXPECT_EQ(timeSpeed(), 1.0f + kStep);
    RunWatchedUntilSteps(2);
    EXPECT_FALSE(runner().enabled());  // the results panel is up
    EXPECT_EQ(timeSpeed(), 1.0f + kStep + kStep);
    EXPECT_EQ(scale(), timeSpeed());
    Run(60.0);
    EXPECT_EQ(timeSpeed(), 1.0f + kStep + kStep);
    EXPECT_EQ(scale(), timeSpeed());
    EXPECT_EQ(Count("time scale"), 2);
    EXPECT_FALSE(SequenceLive("TimeSpeed"));
}

}  // namespace
