// Leaving the run (play again, main menu) from the pause panel and the results panel:
// progress is saved exactly once, before or after the interstitial turn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "scene_fixture.h"

namespace {

// Plays a run to the pause panel or the results panel, presses a button that leaves it, and checks
// what was stored and which scene took over. LeaveTest goes through rows of starting store values
// and compares them with a snapshot taken while the next scene is built. SlowLeaveTest holds that
// build back with an atomic flag so that further presses land during the load. The last test calls
// the save directly to check the coin sum near the 32-bit limit.
enum class From { Paused, Results };
enum class To { Game, Menu };

struct LeaveRow {
    const char* name;
    From from;
    To to;
    int32_t adsCounter;   // -1: no key
    int32_t storedCoins;  // -1: no key
    int32_t runCoins;
    int32_t storedBest;  // -1: no key
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const LeaveRow& r, std::ostream* os) {
    *os << r.name;
}

// A stored counter of 3 or more makes the leave an ad turn: rows with 3, 4 and 9 take it, while 1,
// 2 and a missing key do not.
constexpr int32_t kAdThreshold = 3;

class LeaveTest : public GameSceneFixture, public ::testing::WithParamInterface<LeaveRow> {
protected:
    // Plays the run up to the panel the row leaves from; returns that panel.
    rt::GameObject* PlayUntilPanel(const LeaveRow& r) {
        // Only the results route needs an obstacle, since its panel opens after a crash.
        if (r.from == From::Results) AddBlock(32.0f);
        Step();
        // The coins are assigned, not collected, so the balance expected later follows from the
        // row alone.
        runner().numberOfCoins = r.runCoins;
        if (r.from == From::Paused) {
            Run(2.0);
            EXPECT_TRUE(Tap(PauseButton()));
            Steps(5);
            return manager().PausePanel;
        }
        // The bound keeps a panel that never opens from hanging the test.
        for (int i = 0; i < 2000 && !manager().LosePanel->activeSelf(); ++i) Step();
        EXPECT_TRUE(runner().isSmash);
        Steps(30);
        return manager().LosePanel;
    }
};

TEST_P(LeaveTest, SavesTheRunOnceAndLoadsAtFullSpeed) {
    const LeaveRow r = GetParam();
    rt::Store& store = runtime.store();
    store.DeleteAll();
    // A negative value leaves the key unset, which is not the same as storing 0: the snapshot
    // check on hasAdsCounter tells the two apart.
    if (r.adsCounter >= 0) store.SetInt("NumberForADS", r.adsCounter);
    if (r.storedCoins >= 0) store.SetInt("numberOfCoins", r.storedCoins);
    if (r.storedBest >= 0) store.SetInt("HighScore", r.storedBest);
    const bool adTurn = r.adsCounter >= kAdThreshold;

    rt::GameObject* panel = PlayUntilPanel(r);
    ASSERT_NE(panel, nullptr);
    // Read before the tap, because the switch happens within it and runner() then belongs to the
    // new scene.
    const int32_t score = runner().numberOfPlayScore;
    ASSERT_GT(score, 0);
    const int savedBefore = Count("saved");
    ASSERT_EQ(savedBefore, 0);
    const char* target = r.to == To::Game ? scenes::kGame : scenes::kMainMenu;
    ASSERT_TRUE(Tap(PanelButton(panel, r.to == To::Game ? "Restart" : "Menu")));

    // The next scene was built inside the click; the snapshot shows the world at that time.
    ASSERT_EQ(builds.size(), 1u);
    const LoadSnapshot& b = builds[0];
    EXPECT_EQ(b.scene, target);
    EXPECT_EQ(b.timeScale, 1.0f);
    EXPECT_FALSE(b.runnerEnabled) << "the saved run stands still while the next scene loads";
    // A missing balance counts as zero: 40 stored and 9 from the run give 49, while no key and 5
    // from the run give 5.
    EXPECT_EQ(b.coins, std::max(r.storedCoins, 0) + r.runCoins);
    EXPECT_TRUE(b.hasHighScore);
    // The stored best survives only if it beats the run, as the row with 100000 is meant to do.
    EXPECT_EQ(b.highScore, std::max(r.storedBest, score));
    EXPECT_EQ(b.canReload, adTurn && r.to == To::Game);
    EXPECT_EQ(b.canGoToMM, adTurn && r.to == To::Menu);
    // An ad turn leaves the counter present at 0. Otherwise the key stays as it was, so a missing
    // one is still missing at this point.
    EXPECT_EQ(b.hasAdsCounter, adTurn || r.adsCounter >= 0);
    EXPECT_EQ(b.adsCounter, adTurn ? 0 : std::max(r.adsCounter, 0));
    EXPECT_EQ(Count("saved"), 1);
    EXPECT_EQ(Count(std::string("load ") + target), 1);

    // The new scene took over in the same frame.
    EXPECT_EQ(scene().name(), target);
    EXPECT_EQ(scale(), 1.0f);
    if (r.to == To::Game) {
        ASSERT_NE(refs.manager, nullptr);
        // The new game scene adds one to the counter after the snapshot: 1 becomes 2, 3 is reset
        // to 0 and becomes 1, and a missing key becomes 1.
        EXPECT_EQ(store.GetInt("NumberForADS"), (adTurn ? 0 : std::max(r.adsCounter, 0)) + 1);
        Steps(10);
        EXPECT_EQ(scale(), 1.0f);
        EXPECT_EQ(timeSpeed(), 1.0f);
        EXPECT_FALSE(MenuManagerProbe::pauseOn(manager()));
        EXPECT_TRUE(runner().enabled());
        EXPECT_EQ(runner().numberOfCoins, 0);
        EXPECT_FALSE(manager().PausePanel->activeSelf());
        EXPECT_FALSE(manager().LosePanel->activeSelf());
    } else {
        EXPECT_EQ(refs.manager, nullptr);
        EXPECT_NE(scene().Find("MainMenu_Root"), nullptr);
        Steps(10);
    }
    // Checked again after ten more steps, so a late second save or a second load would show up
    // here.
    EXPECT_EQ(store.GetInt("numberOfCoins"), std::max(r.storedCoins, 0) + r.runCoins);
    EXPECT_EQ(Count("saved"), 1);
    EXPECT_EQ(builds.size(), 1u);
}

// The rows cover both panels, both targets, and counters on either side of the threshold. The last
// argument names each case after its row, so row names must be unique and fit for a test name.
INSTANTIATE_TEST_SUITE_P(
    Leaves, LeaveTest,
    ::testing::Values(
        LeaveRow{"PausedRestartBelow", From::Paused, To::Game, 1, 100, 7, -1},
        LeaveRow{"PausedMenuBelow", From::Paused, To::Menu, 2, -1, 5, 5},
        LeaveRow{"PausedRestartAtThreshold", From::Paused, To::Game, 3, 40, 9, 100000},
        LeaveRow{"PausedMenuAboveThreshold", From::Paused, To::Menu, 9, 40, 9, 3},
        LeaveRow{"ResultsRestartNoCounter", From::Results, To::Game, -1, 10, 12, -1},
        LeaveRow{"ResultsMenuAtThreshold", From::Results, To::Menu, 3, 10, 12, 1},
        LeaveRow{"ResultsRestartAtThreshold", From::Results, To::Game, 4, 0, 170, -1}),
    [](const ::testing::TestParamInfo<LeaveRow>& info) { return std::string(info.param.name); });

// A leave whose scene takes several frames to load: the builder of the next scene waits
// until the test lets it finish.
class SlowLeaveTest : public GameSceneFixture {
protected:
    // Replaces the builders of both possible targets, so whichever button comes first, its scene
    // waits on the flag.
    SlowLeaveTest() {
        runtime.scenes.synchronous = false;
        for (const char* name : {scenes::kGame, scenes::kMainMenu})
            runtime.scenes.Register(name, [this](rt::Scene& s, const Progress&) {
                while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                next = BuildRun(s);
            });
    }
    // A failed assertion can end the test while a builder is still waiting, and its loop ends only
    // once the flag is set.
    ~SlowLeaveTest() override { release = true; }
    std::atomic<bool> release{false};
};

TEST_F(SlowLeaveTest, PressesDuringTheLoadAreIgnoredAndTheRunnerStandsStill) {
    struct Row {
        const char* first;
        const char* again;
    };
    rt::Store& store = runtime.store();
    for (const Row& row :
         {Row{"Restart", "Restart"}, Row{"Restart", "Menu"}, Row{"Menu", "Restart"}}) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.again);
        // The previous row left the flag true. It has to be false again before the first press, or
        // the build would not wait.
        release = false;
        store.DeleteAll();
        store.SetInt("numberOfCoins", 85);
        Step();
        Run(1.0);
        runner().numberOfCoins = 10;
        ASSERT_TRUE(Tap(PauseButton()));
        Steps(3);
        ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, row.first)));
        ASSERT_EQ(Count("saved"), 1);
        // Position and score are taken after the first press, as the baseline for the frames of
        // the load.
        const Vector3 at = refs.player->position();
        const int32_t score = runner().numberOfPlayScore;
        for (int i = 0; i < 8; ++i) {
            // The panel stays up until the new scene replaces it; its buttons still click.
            manager().ReloadLevel();
            // Both leave methods are called directly as well as through the button, so a repeated
            // request has to be ignored by the manager itself.
            manager().GoToMM();
            ASSERT_TRUE(Tap(PanelButton(manager().PausePanel, row.again)));
        }
        EXPECT_EQ(Count("saved"), 1);
        // 85 stored plus 10 from the run. A second save would add the 10 again and give 105.
        EXPECT_EQ(store.GetInt("numberOfCoins"), 95);
        EXPECT_EQ(scale(), 1.0f);
        EXPECT_FALSE(runner().enabled());
        EXPECT_EQ(refs.player->position(), at) << "the runner ran on during the load";
        EXPECT_EQ(runner().numberOfCoins, 10);
        EXPECT_GE(runner().numberOfPlayScore, score);

        release = true;
        rt::Scene* old = &scene();
        // Each pass sleeps because the released builder needs real time to finish, then steps so
        // that a finished scene can be installed.
        for (int i = 0; i < 500 && &scene() == old; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
        }
        ASSERT_NE(&scene(), old);
        EXPECT_EQ(scene().name(),
                  std::string(row.first) == "Restart" ? scenes::kGame : scenes::kMainMenu)
            << "the first press chose the scene";
        EXPECT_EQ(store.GetInt("numberOfCoins"), 95);
        // The next row expects a count of exactly one save, so this row's entries must go.
        log.clear();
    }
}

// Adding the run's coins to the balance stays within a 32-bit integer.
TEST_F(GameSceneFixture, CoinBalanceStopsAtTheLargestValue) {
    struct Row {
        int32_t stored;  // -1: no key
        int32_t run;
        int32_t expect;
    };
    // The sums lie on both sides of the limit: INT32_MAX - 11 plus 10 still fits and is stored as
    // it is, INT32_MAX - 10 plus 10 lands exactly on the limit, and two billion twice would
    // overflow and is held at INT32_MAX.
    const Row rows[] = {
        {INT32_MAX, 1, INT32_MAX},       {INT32_MAX - 5, 10, INT32_MAX},
        {INT32_MAX - 10, 10, INT32_MAX}, {INT32_MAX - 11, 10, INT32_MAX - 1},
        {INT32_MAX, 0, INT32_MAX},       {2000000000, 2000000000, INT32_MAX},
        {-1, INT32_MAX, INT32_MAX},      {100, 23, 123},
    };
    rt::Store& store = runtime.store();
    Step();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.stored << " + " << r.run);
        // Each row starts from an empty store, otherwise the balance saved by the previous row
        // would carry over.
        store.DeleteAll();
        if (r.stored >= 0) store.SetInt("numberOfCoins", r.stored);
        runner().numberOfCoins = r.run;
        manager().SaveScoreAndCoins();
        EXPECT_EQ(store.GetInt("numberOfCoins"), r.expect);
    }
}

}  // namespace
