// The swipe detector, the runner's movement, obstacles, knock-backs, losing and the score.
#include <cmath>

#include "platform/store.h"
#include "platform/ui.h"
#include "run_fixture.h"

namespace {

using P = PlayerMovementProbe;

// ---- swipe detector ----

class SwipeTest : public RunFixture {
protected:
    // Presses, then moves by delta in the next frame; returns the flags of that frame.
    std::string DragFlags(Vector2 delta, bool releaseSameFrame = false) {
        rt::InputFrame down;
        down.mouseDown = down.mouseHeld = true;
        down.mousePosition = {100, 100};
        runtime.Frame(kDt, down);
        rt::InputFrame move;
        // With releaseSameFrame the pointer jumps by delta and is let go at once, so no frame
        // shows it both moved and held.
        move.mouseHeld = !releaseSameFrame;
        move.mouseUp = releaseSameFrame;
        move.mousePosition = down.mousePosition + delta;
        runtime.Frame(kDt, move);
        // The flags are read before the release frame runs, because they describe only the latest
        // frame.
        std::string s;
        if (SwipeManager::swipeLeft) s += "L";
        if (SwipeManager::swipeRight) s += "R";
        if (SwipeManager::swipeUp) s += "U";
        if (SwipeManager::swipeDown) s += "D";
        // Ends the drag, so the next call in a table of rows starts with a new press.
        rt::InputFrame up;
        up.mouseUp = true;
        runtime.Frame(kDt, up);
        return s;
    }
};

// A swipe needs a drag strictly longer than 28 px: 28 gives nothing, 28.01 does. The length is
// measured along the diagonal, so 19.79 on both axes is about 27.99 and stays short. The larger
// axis picks the direction and a tie goes to the vertical one: (-30, 30) is up, (-30, 29) is left.
TEST_F(SwipeTest, ThresholdAndDiagonalRule) {
    struct Row {
        Vector2 delta;
        const char* flags;
    } rows[] = {
        {{28.0f, 0.0f}, ""},    {{28.01f, 0.0f}, "R"},  {{-28.01f, 0.0f}, "L"},
        {{0.0f, 28.01f}, "U"},  {{0.0f, -40.0f}, "D"},  {{30.0f, -30.0f}, "D"},
        {{-30.0f, 30.0f}, "U"}, {{-30.0f, 29.0f}, "L"}, {{19.79f, 19.79f}, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DragFlags(r.delta), r.flags) << r.delta.x << "," << r.delta.y;
}

TEST_F(SwipeTest, ReleaseInTheSameFrameAsTheMoveGivesNoSwipe) {
    EXPECT_EQ(DragFlags({100, 0}, true), "");
}

TEST_F(SwipeTest, OnePressGivesOneSwipeAndTapOnPress) {
    rt::InputFrame down;
    down.mouseDown = down.mouseHeld = true;
    down.mousePosition = {100, 100};
    runtime.Frame(kDt, down);
    EXPECT_TRUE(SwipeManager::tap);
    int rights = 0;
    for (int i = 1; i <= 10; ++i) {
        rt::InputFrame hold;
        hold.mouseHeld = true;
        // At i = 1 the pointer is 100 px right of the press, which is the one swipe. At i = 3 it
        // is 300 px straight right of it, so a press that could fire again would raise the count
        // to 2.
        hold.mousePosition = {100.0f + 100.0f * i, 100.0f + (i % 2 == 0) * 200.0f};  // zig-zag on
        runtime.Frame(kDt, hold);
        rights += SwipeManager::swipeRight;
        EXPECT_FALSE(SwipeManager::tap);
    }
    EXPECT_EQ(rights, 1);
}

TEST_F(SwipeTest, TouchReportedAlsoAsMouseGivesOneSwipe) {
    rt::InputFrame f;
    f.mouseDown = f.mouseHeld = true;
    f.mousePosition = {50, 50};
    f.touches.push_back({0, {50, 50}, rt::TouchPhase::Began});
    runtime.Frame(kDt, f);
    rt::InputFrame g;
    g.mouseHeld = true;
    g.mousePosition = {50, 150};
    g.touches.push_back({0, {50, 150}, rt::TouchPhase::Moved});
    runtime.Frame(kDt, g);
    EXPECT_TRUE(SwipeManager::swipeUp);
    // Repeats the same held position: the flag must last one frame, and the second input source
    // must not report the drag again.
    runtime.Frame(kDt, g);
    EXPECT_FALSE(SwipeManager::swipeUp);
}

// A time scale of 0 stops game time but not the detector, so swipes are still seen during a pause.
TEST_F(SwipeTest, WorksWhilePaused) {
    runtime.time.setTimeScale(0.0f);
    EXPECT_EQ(DragFlags({-60, 0}), "L");
}

// ---- lanes ----

class RunnerTest : public RunFixture {};

// The first frame leaves the runner in place; from the second on it covers 16 units per second,
// about 0.133 per step.
TEST_F(RunnerTest, StartsInTheMiddleLaneAndDoesNotMoveInTheFirstFrame) {
    Step();
    EXPECT_EQ(P::line(runner()), 1);
    EXPECT_EQ(P::targetLine(runner()), 1);
    EXPECT_FLOAT_EQ(player().position().x, 0.0f);
    EXPECT_NEAR(player().position().z, 0.0f, 1e-6f);
    Step();
    EXPECT_NEAR(player().position().z, 16.0f * kDt, 1e-4f);
}

TEST_F(RunnerTest, SnapsOntoTheLaneInTheFirstFramePastItsLine) {
    Steps(5);
    Swipe({-80, 0});
    Run(0.3);
    EXPECT_EQ(P::line(runner()), 0);
    EXPECT_NEAR(player().position().x, -2.0f, 1e-4f);
    EXPECT_TRUE(P::canMove(runner()));
    // Back to the middle from lane 0: arrival when x > 0, in that very frame.
    QueueDrag({80, 0});
    // Two steps play the press and the move, so the lane change has just begun; the release is
    // still queued and goes in with the next step.
    Steps(2);
    EXPECT_EQ(P::targetLine(runner()), 1);
    float prevX = player().position().x;
    while (P::line(runner()) != 1) {
        prevX = player().position().x;
        Step();
    }
    // The frame before arrival had not passed the line yet, so the snap is neither early nor a
    // frame late.
    EXPECT_LE(prevX, 0.0f);
    EXPECT_EQ(player().position().x, 0.0f);  // the snap, in the frame it crossed
}

TEST_F(RunnerTest, EdgeSwipesAndSecondChangesAreIgnored) {
    Steps(5);
    Swipe({-80, 0});
    Run(0.3);
    // Taken after the first change, so the later comparison shows only what the edge swipe adds.
    const int cues = Count("cue RightLeft");
    Swipe({-80, 0});  // from lane 0 towards the edge: nothing, not even a cue
    Run(0.2);
    EXPECT_EQ(P::line(runner()), 0);
    EXPECT_EQ(Count("cue RightLeft"), cues);
    // A right swipe while the first right change is under way is ignored.
    QueueDrag({80, 0});
    Steps(2);
    QueueDrag({80, 0});
    // These steps play the first drag's leftover release, then the second press and move. Had that
    // second swipe been accepted or saved for later, the runner would end in lane 2 instead of 1.
    Steps(3);
    Run(0.4);
    EXPECT_EQ(P::line(runner()), 1);
}

// The boxes keep a gap of 3.36 and shift together by 2, the distance between lanes 0 and 1.
// Entering lane 2 puts them at -0.68 and 2.68, entering lane 0 at -2.68 and 0.68. They are checked
// right after the swipe because they move when the change starts, not on arrival.
TEST_F(RunnerTest, SideBoxesMoveOnlyForChangesIntoAnOuterLane) {
    Steps(5);
    EXPECT_FLOAT_EQ(refs.leftBox->position().x, -2.68f);  // where the scene puts them
    Swipe({80, 0});                                       // into lane 2
    EXPECT_FLOAT_EQ(refs.leftBox->position().x, -0.68f);
    EXPECT_FLOAT_EQ(refs.rightBox->position().x, 2.68f);
    Run(0.3);
    Swipe({-80, 0});  // into lane 1: unchanged
    Run(0.3);
    EXPECT_FLOAT_EQ(refs.leftBox->position().x, -0.68f);
    Swipe({-80, 0});  // into lane 0
    EXPECT_FLOAT_EQ(refs.leftBox->position().x, -2.68f);
    EXPECT_FLOAT_EQ(refs.rightBox->position().x, 0.68f);
    // The carrier follows the runner along z.
    EXPECT_NEAR(refs.leftBox->parent()->position().z, player().position().z, 1e-4f);
}

// ---- vertical motion ----

TEST_F(RunnerTest, JumpLandsAndThereIsNoDoubleJump) {
    Steps(10);
    ASSERT_TRUE(P::body(runner())->isGrounded());
    Swipe({0, 80});
    EXPECT_FALSE(P::body(runner())->isGrounded());
    float peak = 0;
    int frames = 0;
    Swipe({0, 80});  // in the air: nothing
    // The peak comes about 0.3 s into the jump, well after the frames spent on the second swipe,
    // so the sampling does not miss it. The frame limit ends the loop if the runner never lands.
    while (!P::body(runner())->isGrounded() && frames < 1000) {
        peak = std::fmax(peak, player().position().y);
        Step();
        ++frames;
    }
    // Height and air time belong together: under gravity of -30 a peak of 1.5 needs a launch speed
    // of about 9.49, which gives 2 * 9.49 / 30 = 0.63 s in the air.
    EXPECT_NEAR(peak, 1.5f, 0.1f);
    EXPECT_NEAR((frames + 2) * kDt, 0.63, 0.05);
    EXPECT_EQ(Count("jump"), 1);
}

// canMove is false during a lane change and holds back the jump, but the slide does not depend on
// it.
TEST_F(RunnerTest, UpDuringALaneChangeDoesNotJumpButDownStillSlides) {
    Steps(5);
    Swipe({80, 0});
    ASSERT_FALSE(P::canMove(runner()));
    Swipe({0, 80});  // still changing lanes: no jump
    EXPECT_EQ(Count("jump"), 0);
    Run(0.3);
    Swipe({-80, 0});
    ASSERT_FALSE(P::canMove(runner()));
    Swipe({0, -80});
    EXPECT_TRUE(P::isSliding(runner()));
}

TEST_F(RunnerTest, SlideLastsOneSecondAndIgnoresASecondDown) {
    Steps(5);
    Swipe({0, -80});
    ASSERT_TRUE(P::isSliding(runner()));
    EXPECT_FLOAT_EQ(P::body(runner())->height, 0.75f);
    Run(0.5);
    Swipe({0, -80});
    EXPECT_EQ(Count("slide"), 1);
    // Now about 1.1 s after the first down. A slide restarted by the second down at 0.5 s would
    // still be going on here.
    Run(0.6);
    EXPECT_FALSE(P::isSliding(runner()));
    EXPECT_FLOAT_EQ(P::body(runner())->height, 1.5f);
    // Height and centre have to be restored together: a centre at 0.75 with height 1.5 puts the
    // bottom of the body back at 0.
    EXPECT_FLOAT_EQ(P::body(runner())->center.y, 0.75f);
    Swipe({0, -80});
    EXPECT_EQ(Count("slide"), 2);
}

TEST_F(RunnerTest, DownInTheAirFallsFastOnceUntilGrounded) {
    Steps(5);
    Swipe({0, 80});
    Steps(3);
    Swipe({0, -80});
    EXPECT_FLOAT_EQ(P::gravity(runner()), -250.0f);
    Swipe({0, -80});
    EXPECT_EQ(Count("fast fall"), 1);
    for (int i = 0; i < 200 && !P::body(runner())->isGrounded(); ++i) Step();
    // One more frame after touchdown lets the runner update while grounded, which is when normal
    // gravity returns.
    Step();
    EXPECT_FLOAT_EQ(P::gravity(runner()), -30.0f);
}

// ---- obstacles and losing ----

TEST_F(RunnerTest, SlidingPassesUnderAHighObstacleButNotALowOne) {
    // The crouched body is 0.75 high and clears the bottom at 0.85; the standing one, at 1.5, does
    // not. The low box starts at the ground, so sliding does not help there.
    AddBox("High", 0, 14, 0.85f, 1.6f);
    AddBox("Low", 0, 40, 0.0f, 0.6f);
    Steps(5);
    Run(0.5);
    Swipe({0, -80});
    Run(1.0);
    EXPECT_FALSE(runner().isSmash);
    EXPECT_GT(player().position().z, 15.0f);
    // Lets the first slide run out, so the next down starts a new one that is still active when
    // the runner reaches z 40.
    Run(0.3);
    Swipe({0, -80});
    Run(1.0);
    EXPECT_TRUE(runner().isSmash);
    EXPECT_NEAR(player().position().z, 40.0f - 0.277f, 0.011f);
}

TEST_F(RunnerTest, StandingIntoAHighObstacleEndsTheRun) {
    AddBox("High", 0, 10, 0.85f, 1.6f);
    Run(1.0);
    EXPECT_TRUE(runner().isSmash);
    EXPECT_FALSE(runner().globalCanMove);
    EXPECT_EQ(runner().forwardSpeed, 0.0f);
}

TEST_F(RunnerTest, CrashCuePlaysOnceAndTheLoseScheduleRuns) {
    AddBox("Full", 0, 5, 0.0f, 2.5f);
    while (!runner().isSmash) Step();
    // The schedule is measured from the frame of the crash: the second cue after 1 s, the panel 2
    // s after that cue. Each comes in the first frame at or past its due time, hence less than one
    // step late; the 1e-9 allows for rounding.
    const double t0 = runtime.time.time();
    EXPECT_EQ(Count("cue HitObs"), 1);
    EXPECT_EQ(runtime.time.timeScale(), 1.0f);
    EXPECT_FALSE(refs.manager->GameInform->activeSelf());
    double tAuch = -1, tPanel = -1;
    for (int i = 0; i < 1000; ++i) {
        Step();
        if (tAuch < 0 && Count("cue Auch") == 1) tAuch = runtime.time.time();
        if (tPanel < 0 && Count("results panel") == 1) tPanel = runtime.time.time();
    }
    EXPECT_EQ(Count("crash"), 1);
    EXPECT_EQ(Count("cue HitObs"), 1);  // Lose ran in many frames; the cue once
    EXPECT_EQ(Count("cue Auch"), 1);
    EXPECT_EQ(Count("results panel"), 1);
    EXPECT_GE(tAuch, t0 + 1.0 - 1e-9);
    EXPECT_LT(tAuch, t0 + 1.0 + kDt);
    EXPECT_GE(tPanel, tAuch + 2.0 - 1e-9);
    EXPECT_LT(tPanel, tAuch + 2.0 + kDt);
    EXPECT_FALSE(runner().enabled());
}

TEST_F(RunnerTest, AWallBesideTheRunnerBumpsWithoutKnockBack) {
    AddBox("Wall", 0.55f, 2, 0.0f, 2.0f, 30.0f, 0.3f, tags::kWall);  // face 0.4 from centre
    // The first frame does not move, so 19 steps of about 0.133 bring the runner to z 2.5, just
    // beside the wall that starts at 2.
    Steps(20);
    EXPECT_TRUE(P::isHit(runner()));
    EXPECT_TRUE(P::stars(runner())->activeSelf());
    EXPECT_EQ(Count("knocked"), 0);
    EXPECT_NEAR(player().position().x, 0.0f, 0.05f);  // nothing pushed it aside
    EXPECT_GE(Count("cue HitObs"), 1);
}

TEST_F(RunnerTest, HeadOnWallThatNoSideRaySeesDoesNotKnockBack) {
    AddBox("Wall", 0, 6, 0.0f, 2.0f, 0.5f, 1.6f, tags::kWall);
    Run(1.0);
    EXPECT_EQ(Count("knocked"), 0);
    EXPECT_TRUE(runner().isSmash);
}

TEST_F(RunnerTest, KnockBackCancelsALaneChangeWithoutASnap) {
    // A wall between lanes 1 and 0 along the road.
    AddBox("Wall", -1.0f, 0, 0.0f, 2.0f, 60.0f, 0.3f, tags::kWall);
    Steps(10);
    QueueDrag({-80, 0});
    Steps(2);
    ASSERT_EQ(P::targetLine(runner()), 0);
    int frames = 0;
    while (Count("knocked right") == 0 && frames++ < 200) Step();
    ASSERT_EQ(Count("knocked right"), 1);
    // Gives the knock-back time to end before the lane state is checked.
    Run(0.16);
    EXPECT_EQ(P::line(runner()), 1);
    EXPECT_EQ(P::targetLine(runner()), 1);
    EXPECT_EQ(P::direction(runner()).x, 0.0f);
    EXPECT_TRUE(P::canMove(runner()));
    // An ordinary arrival would set x to exactly 0; a cancelled change returns to lane 1 without
    // doing so.
    EXPECT_GT(std::fabs(player().position().x), 0.05f);  // off the lane centre, no snap
    EXPECT_FALSE(runner().isSmash);
}

// ---- score and coins ----

TEST_F(RunnerTest, TenTicksGiveTenPoints) {
    Step();
    const double t0 = runtime.time.time();
    while (runner().numberOfPlayScore < 10) Step(0.01);
    // Ten ticks of 0.1 s each; the margin is one step of 0.01 plus rounding.
    EXPECT_NEAR(runtime.time.time() - t0, 1.0, 0.011);
    // A frame of zero length lets the text catch up with the score without bringing the next tick
    // closer.
    Step(0.0);
    EXPECT_EQ(runner().playScoreText->text(), "000010");
    EXPECT_EQ(runner().coinText->text(), "0");
}

// best matters only when stored is true, and after only when the key exists at the end.
struct RecordRow {
    bool stored;
    int best;
    int score;
    bool record;
    int after;
};
class RecordTest : public RunFixture, public ::testing::WithParamInterface<RecordRow> {};

TEST_P(RecordTest, TheTickerStoresABeatenRecordWhenTheRunIsLost) {
    const RecordRow r = GetParam();
    if (r.stored) runtime.store().SetInt("HighScore", r.best);
    if (r.score == 0) {
        runner().isSmash = true;  // lost before the first tick
        Step();
    } else {
        Step();
        while (runner().numberOfPlayScore < r.score - 1) Step(0.01);
        runner().isSmash = true;  // the waiting link still adds its point
    }
    // Longer than one 0.1 s tick, so the waiting point comes in; a ticker that kept going after it
    // would push the score past the expected value.
    Run(0.2, 0.01);
    EXPECT_EQ(runner().numberOfPlayScore, r.score);
    EXPECT_EQ(runner().NewRecord, r.record);
    // A run without a record must not create the key, as in the row with score 0 and nothing
    // stored.
    EXPECT_EQ(runtime.store().HasKey("HighScore"), r.stored || r.record);
    if (runtime.store().HasKey("HighScore")) {
        EXPECT_EQ(runtime.store().GetInt("HighScore"), r.after);
    }
}

// Only a strictly higher score is a record: 100 against a stored 100 is not, 101 is. With nothing
// stored, 1 point is enough but 0 is not.
INSTANTIATE_TEST_SUITE_P(Rules, RecordTest,
                         ::testing::Values(RecordRow{false, 0, 0, false, 0},
                                           RecordRow{false, 0, 1, true, 1},
                                           RecordRow{true, 100, 100, false, 100},
                                           RecordRow{true, 100, 101, true, 101}));

}  // namespace
