// The loading scene's launch flow, the intro and the first run's place in the scene graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../support/flow_fixture.h"
#include "../support/game_support.h"
#include "game_scene/MenuManager.h"
#include "scenes/game_scene.h"
#include "startup/Loading_Manager.h"

namespace {

// Plays launches by stepping a game clock one frame at a time, then checks the current scene, the
// stored launch keys and the loading bar. A test seeds the store, calls Launch() and takes one
// Step() before it looks at anything; the store outlives a second Launch(), which is how closing
// and reopening the app is played. Timed checks stop one frame short of a deadline, assert that
// nothing has moved, and step once more to see the change. SlowLoadTest holds the menu build on a
// loader thread through a Gate, and IntroTest carries the flow on into the pages and the first
// run.
class LoadingTest : public FlowFixture {
protected:
    // Steps to the last frame before `deadline` on the game clock.
    void RunToJustBefore(double deadline) {
        while (clock() + kDt < deadline - 1e-9) Step();
    }
    // Gives -1 while loadingBar is unset, a value that matches none of the expected fills, so a
    // test has to assign the slider after Launch() first.
    float bar() const { return loadingBar ? loadingBar->value() : -1.0f; }
    // A failed ASSERT leaves just this helper, not the calling test, which runs on with the
    // failure recorded.
    void Accept() { ASSERT_TRUE(Tap("Accept")); }
    rt::Slider* loadingBar = nullptr;
    // Refilled by the builder on each game scene build, so it refers to the newest scene.
    scenes::GameSceneRefs game_;
};

TEST_F(LoadingTest, LaterLaunchResetsTheAdCounterCountsTheLaunchAndOpensTheMenuAfterOneSecond) {
    store().SetInt("FirstLaunch", 1);
    store().SetInt("NumberLaunch", 4);
    store().SetInt("NumberForADS", 5);
    Launch();
    loadingBar = loading.bar;
    Step();
    const double started = clock();
    EXPECT_EQ(store().GetInt("NumberForADS"), 0);
    EXPECT_EQ(store().GetInt("NumberLaunch"), 5);
    EXPECT_FALSE(Showing("ConditionsPanel"));
    EXPECT_EQ(runtime.time.targetFrameRate(), 300);

    // The bar fills its first half over the wait, so the player sees it move.
    RunToJustBefore(started + 0.5);
    const float halfway = bar();
    EXPECT_GT(halfway, 0.2f);
    RunToJustBefore(started + 1.0);
    EXPECT_EQ(scene().name(), scenes::kLoading);
    EXPECT_GT(bar(), halfway);
    EXPECT_LE(bar(), 0.5f);
    EXPECT_TRUE(built.size() == 1);
    Step();
    EXPECT_EQ(scene().name(), scenes::kMainMenu);
    EXPECT_EQ(store().GetInt("FirstLaunch"), 1);
    EXPECT_EQ(store().GetInt("NumberLaunch"), 5);
}

TEST_F(LoadingTest, FirstLaunchWaitsForAcceptThenGoesToTheIntro) {
    Launch();
    Step();
    EXPECT_TRUE(Showing("ConditionsPanel"));
    EXPECT_EQ(store().GetInt("NumberForADS"), 0);
    // A missing key also reads as 0 through GetInt, so HasKey is what proves that nothing was
    // written before consent.
    EXPECT_FALSE(store().HasKey("NumberLaunch"));
    Run(5.0);
    EXPECT_EQ(scene().name(), scenes::kLoading);
    EXPECT_FALSE(store().HasKey("FirstLaunch"));
    EXPECT_FLOAT_EQ(loading.bar->value(), 0.0f);

    ASSERT_TRUE(Tap("Terms"));
    ASSERT_TRUE(Tap("Privacy"));
    EXPECT_EQ(opened, (std::vector<std::string>{startup::Settings{}.termsUrl,
                                                startup::Settings{}.privacyUrl}));
    Accept();
    // The wait runs from the tap, not from the launch: the five seconds already spent on the panel
    // count for nothing.
    const double accepted = clock();
    EXPECT_FALSE(Showing("ConditionsPanel"));
    EXPECT_EQ(store().GetInt("NumberLaunch"), 1);
    EXPECT_EQ(store().GetInt("FirstLaunch"), 0);

    RunToJustBefore(accepted + 1.0);
    EXPECT_EQ(scene().name(), scenes::kLoading);
    // The two keys are written at different moments: NumberLaunch at the tap, FirstLaunch in the
    // frame that leaves the loading scene.
    EXPECT_EQ(store().GetInt("FirstLaunch"), 0);
    Step();
    EXPECT_EQ(scene().name(), scenes::kFirstLaunch);
    EXPECT_EQ(store().GetInt("FirstLaunch"), 1);
    EXPECT_EQ(store().GetInt("NumberLaunch"), 1);
}

// FirstLaunch is written when the wait ends, so closing earlier brings the panel back, while a
// launch already counted stays counted.
TEST_F(LoadingTest, ClosingBeforeTheWaitEndsLeavesTheNextLaunchAFirstLaunch) {
    struct Case {
        const char* name;
        bool accept;
        double secondsAfter;
        int32_t numberLaunch;
    } cases[] = {{"during the consent panel", false, 2.0, 0},
                 {"during the wait", true, 0.5, 1},
                 {"in the wait's last frame", true, 1.0 - kDt, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store. Without this the third row would start from the second row's
        // count of 1 and end at 2.
        store().DeleteAll();
        Launch();
        Step();
        if (c.accept) Accept();
        Run(c.secondsAfter);
        ASSERT_EQ(scene().name(), scenes::kLoading);
        Launch();  // the app was closed; this is the next launch
        Step();
        EXPECT_TRUE(Showing("ConditionsPanel"));
        EXPECT_EQ(store().GetInt("FirstLaunch"), 0);
        EXPECT_EQ(store().GetInt("NumberLaunch"), c.numberLaunch);
    }
}

TEST_F(LoadingTest, EveryDefaultLoadCountsALaunch) {
    store().SetInt("FirstLaunch", 1);
    Launch();
    Step();
    // The launch's own step has already counted 1; this direct call makes it 2, and the
    // overlapping loads still end in the menu.
    loading.manager->DefaultLoad();
    EXPECT_EQ(store().GetInt("NumberLaunch"), 2);
    Run(1.0);
    EXPECT_EQ(scene().name(), scenes::kMainMenu);
}

// Lets a loader thread on stage by stage. Shared with the builder, so it lives as long as
// the runtime that may still be joining the loader.
struct Gate {
    // Guards both counters. The two sides wait on the same condition variable, so changes use
    // notify_all and each waiter checks its own counter again.
    std::mutex mu;
    std::condition_variable cv;
    int reached = 0;
    int released = 0;
    // Loader side: says it reached stage n and waits to be let on.
    void Arrive(int n) {
        std::unique_lock<std::mutex> lock(mu);
        reached = n;
        cv.notify_all();
        // Waiting gives up the mutex, which lets Release() in. The test is >=, so Release(3) opens
        // stages 1 to 3 and a stage released beforehand does not block.
        cv.wait(lock, [&] { return released >= n; });
    }
    void AwaitStage(int n) {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return reached >= n; });
    }
    void Release(int n) {
        std::lock_guard<std::mutex> lock(mu);
        released = n;
        cv.notify_all();
    }
};

// A menu build held at chosen points on the loader thread, so the bar can be seen mid-load.
class SlowLoadTest : public LoadingTest {
protected:
    void SetUp() override {
        // A synchronous build would run on the test's own thread and block in Arrive(1), with
        // nobody left to release it.
        runtime.scenes.synchronous = false;
        runtime.scenes.Register(scenes::kMainMenu, [gate = gate](rt::Scene& s, const Progress& p) {
            // Progress is reported before arriving, so once AwaitStage(1) returns the 0.5 is
            // already there for the next frame to show.
            p(0.5f);
            gate->Arrive(1);
            p(1.0f);
            gate->Arrive(2);
            scenes::MainMenuOptions o;
            o.visuals = false;
            scenes::BuildMainMenuScene(s, o);
            gate->Arrive(3);
        });
    }
    // Opens every stage even when a test stopped early; otherwise the runtime would wait for a
    // loader still blocked at the gate.
    void TearDown() override { gate->Release(3); }
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(SlowLoadTest, TheBarFollowsTheLoadAndNeverPassesOne) {
    store().SetInt("FirstLaunch", 1);
    Launch();
    loadingBar = loading.bar;
    Step();
    Run(1.0);
    gate->AwaitStage(1);
    Step();
    EXPECT_FLOAT_EQ(bar(), 0.75f);  // the load's half fills the bar's second half
    gate->Release(1);
    gate->AwaitStage(2);
    Step();
    EXPECT_FLOAT_EQ(bar(), 1.0f);
    Steps(3);
    EXPECT_FLOAT_EQ(bar(), 1.0f);
    EXPECT_EQ(scene().name(), scenes::kLoading);
    gate->Release(3);
    gate->AwaitStage(3);
    // The loader still has to hand the built scene over after the last stage: give it time.
    for (int i = 0; i < 10000 && scene().name() != scenes::kMainMenu; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(scene().name(), scenes::kMainMenu);
}

class IntroTest : public LoadingTest {};

TEST_F(IntroTest, ATapSkipsToTheFirstRunAtTimeScaleOne) {
    runtime.scenes.LoadNow(scenes::kFirstLaunch);
    Step();
    EXPECT_EQ(runtime.time.targetFrameRate(), 300);
    // Half speed is set first, so a scale of 1 at the load shows that the skip reset it.
    runtime.time.setTimeScale(0.5f);
    ASSERT_TRUE(Tap("Skip"));
    EXPECT_EQ(scene().name(), scenes::kFirstLaunchGame);
    EXPECT_FLOAT_EQ(timeScaleAtLoad, 1.0f);
}

TEST_F(IntroTest, UntouchedItEndsInTheFirstRunAfterItsPages) {
    runtime.scenes.LoadNow(scenes::kFirstLaunch);
    Step();
    // Each page's time counts from the frame the page before it ended.
    double pageStart = clock();
    for (const char* page : {"Page1", "Page2", "Page3"}) {
        SCOPED_TRACE(page);
        RunToJustBefore(pageStart + 1.8);
        EXPECT_TRUE(Showing(page));
        EXPECT_EQ(scene().name(), scenes::kFirstLaunch);
        Step();
        // Taken again per page, since each page ends on a whole frame and the rounding would
        // otherwise add up. Three pages of 1.8 s make 5.4 s, which leaves room below the 6 s
        // limit.
        pageStart = clock();
    }
    EXPECT_EQ(scene().name(), scenes::kFirstLaunchGame);
    EXPECT_LT(clock(), 6.0);
}

// Reaching the intro has already set FirstLaunch to 1, so the next launch goes to the menu
// although the first run was never played.
TEST_F(IntroTest, ClosingDuringTheIntroSkipsTheFirstRunForGood) {
    Launch();
    Step();
    Accept();
    Run(1.0);
    ASSERT_EQ(scene().name(), scenes::kFirstLaunch);
    Launch();
    Step();
    EXPECT_FALSE(Showing("ConditionsPanel"));
    Run(1.0);
    EXPECT_EQ(scene().name(), scenes::kMainMenu);
}

// The first run's scene is a real game scene here: playing again leaves it for good.
TEST_F(IntroTest, PlayingAgainAfterTheFirstRunGoesToTheGameScene) {
    for (const char* game : {scenes::kGame, scenes::kFirstLaunchGame}) {
        runtime.scenes.Register(game, [this](rt::Scene& s, const Progress&) {
            built.push_back(s.name());
            scenes::GameSceneOptions o;
            o.track = false;
            o.visuals = false;
            game_ = scenes::BuildGameScene(s, o);
            testsupport::AddGround(s);
        });
    }
    Launch();
    Step();
    Accept();
    Run(1.0);
    ASSERT_TRUE(Tap("Skip"));
    ASSERT_EQ(scene().name(), scenes::kFirstLaunchGame);
    Steps(2);
    game_.manager->ReloadLevel();
    Step();
    EXPECT_EQ(scene().name(), scenes::kGame);
    Steps(2);
    // The builder has replaced game_ by now, so this reload comes from the new scene's manager and
    // stays in kGame.
    game_.manager->ReloadLevel();
    Step();
    EXPECT_EQ(scene().name(), scenes::kGame);
    EXPECT_EQ(std::count(built.begin(), built.end(), scenes::kFirstLaunchGame), 1);

    Launch();
    Step();
    Run(1.0);
    EXPECT_EQ(scene().name(), scenes::kMainMenu);
}

}  // namespace
