// The first run's control lesson: its hints blink on a fixed game-time schedule over the
// running game, a pause freezes it, and playing again leaves the first-run scene for good.
#include <cmath>
#include <vector>

#include "scene_fixture.h"

namespace {

// A first-run scene (the game scene and the lesson), stepped at 1/64 s so frame times are
// exact and each wait ends in a known frame.
class LessonTest : public GameSceneFixture {
protected:
    LessonTest() {
        runtime.scenes.Register(scenes::kFirstLaunchGame, [this](rt::Scene& s, const Progress&) {
            scenes::GameSceneOptions opt;
            opt.track = false;
            opt.visuals = false;
            opt.lesson = true;
            next = scenes::BuildGameScene(s, opt);
            testsupport::AddGround(s, 10000.0f, 20200.0f);
        });
        runtime.scenes.LoadNow(scenes::kFirstLaunchGame);
    }
    static constexpr double kStep = 1.0 / 64.0;

    rt::GameObject* Lesson() { return scene().Find("ControlLesson"); }
    rt::GameObject* Hint(const char* name) { return Find(Lesson(), name); }
    bool Shown(const char* name) {
        rt::GameObject* h = Hint(name);
        return h != nullptr && h->activeSelf();
    }
};

struct Mark {
    double wait;     // seconds of game time after the previous mark
    bool leftRight;  // the sideways hint shown from this mark on
    bool upDown;     // the up-and-down hint shown from this mark on
};
// The lesson's schedule: at 1.0, 1.4, 1.8, 2.2, 3.2, 3.6, 4.0 and 4.4 s.
constexpr Mark kSchedule[] = {{1.0, true, false},  {0.4, false, false}, {0.4, true, false},
                              {0.4, false, false}, {1.0, false, true},  {0.4, false, false},
                              {0.4, false, true},  {0.4, false, false}};

TEST_F(LessonTest, BlinksEachHintTwiceThenRemovesItself) {
    ASSERT_NE(Lesson(), nullptr);
    ASSERT_EQ(Lesson()->children().size(), 2u);
    EXPECT_EQ(Lesson()->child(0)->name(), "UpDown");
    EXPECT_EQ(Lesson()->child(1)->name(), "LeftRight");
    Step(kStep);  // the lesson starts in its first active frame
    const double start = clock();
    EXPECT_FALSE(Shown("LeftRight"));
    EXPECT_FALSE(Shown("UpDown"));

    // Each wait ends in the first frame at or past its deadline, counted from the frame the
    // previous one ended in.
    double resumed = start;
    bool left = false, up = false;
    for (const Mark& m : kSchedule) {
        const double due = std::ceil((resumed + m.wait) / kStep - 1e-9) * kStep;
        SCOPED_TRACE(testing::Message() << "mark at " << due - start << " s");
        while (clock() + kStep < due - 1e-9) {
            Step(kStep);
            ASSERT_NE(Lesson(), nullptr);
            ASSERT_EQ(Shown("LeftRight"), left);
            ASSERT_EQ(Shown("UpDown"), up);
            ASSERT_FALSE(left && up) << "both hints at once";
        }
        Step(kStep);
        ASSERT_NEAR(clock(), due, 1e-9);
        left = m.leftRight;
        up = m.upDown;
        resumed = due;
        if (&m == &std::end(kSchedule)[-1]) break;
        EXPECT_EQ(Shown("LeftRight"), left);
        EXPECT_EQ(Shown("UpDown"), up);
    }
    // Destroyed at the end of the last mark's frame, hints and all; the run goes on.
    EXPECT_EQ(Lesson(), nullptr);
    EXPECT_EQ(scene().Find("LeftRight"), nullptr);
    EXPECT_EQ(scene().Find("UpDown"), nullptr);
    EXPECT_NEAR(clock() - start, 4.4, 8 * kStep);
    EXPECT_EQ(scale(), 1.0f) << "the lesson leaves the time scale alone";
    EXPECT_TRUE(runner().enabled());
    EXPECT_GT(refs.player->position().z, 10.0f);
    Run(2.0, kStep);
    EXPECT_EQ(scene().Find("ControlLesson"), nullptr) << "the lesson does not come back";
}

TEST_F(LessonTest, PauseFreezesTheShownHint) {
    Step(kStep);
    const double start = clock();
    Run(1.2, kStep);
    ASSERT_TRUE(Shown("LeftRight"));
    ASSERT_TRUE(Tap(PauseButton(), kStep));
    Steps(600, kStep);  // ten seconds away from the game
    EXPECT_TRUE(Shown("LeftRight"));
    EXPECT_NEAR(clock() - start, 1.2, 2 * kStep);
    const double paused = clock();
    ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, "Resume"), kStep));
    // It hides once the remaining 0.2 s of game time have passed, at the resume ramp's pace.
    int frames = 0;
    while (Shown("LeftRight") && frames < 1000) {
        Step(kStep);
        ++frames;
    }
    EXPECT_NEAR(clock() - paused, 1.4 - 1.2, 2 * kStep);
    EXPECT_GT(frames, 12) << "the ramp starts at 30 %: 0.2 s of game time take longer";
}

TEST_F(LessonTest, PlayingAgainLeadsToTheGameScene) {
    Step(kStep);
    Run(0.5, kStep);
    ASSERT_TRUE(Tap(PauseButton(), kStep));
    Steps(2, kStep);
    ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, "Restart"), kStep));
    EXPECT_EQ(scene().name(), scenes::kGame);
    EXPECT_EQ(scene().Find("ControlLesson"), nullptr);
    Run(5.0, kStep);
    EXPECT_EQ(scene().Find("LeftRight"), nullptr);
}

}  // namespace
