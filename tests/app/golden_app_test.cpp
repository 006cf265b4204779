// The whole app played by the bot from a fresh install, compared line by line with a
// checked-in log: loading scene, consent, intro, the first run, the results panel, a run
// in Game_Scene, the menu, one more run, and the interstitial before the next.
//
// When the game's behaviour changes on purpose, regenerate the expected log with
//   COOPDASH_UPDATE_GOLDEN=1 ./test_app --gtest_filter='GoldenApp.*'
// and review the difference before committing it. On a mismatch the trip's own log is left
// next to the expected one as golden_app.actual.log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../scenes/scene_run.h"
#include "../support/runtime_support.h"
#include "bot/app_bot.h"
#include "common/event_log.h"
#include "platform/ads.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

namespace {

// This seed's choices on the results panels: play again, then menu.
constexpr uint64_t kSeed = 1;

struct Trip {
    std::vector<std::string> log;  // "<frame> <event or bot note>"
    std::vector<std::string> scenes;
    int runs = 0;
    int32_t firstLaunch = 0, numberLaunch = 0, coins = 0;
};

Trip PlayTrip() {
    rt::Runtime runtime(testsupport::RunOptions(kSeed));
    // As the game has it: the bot closes the advertisements it is shown.
    runtime.SetService(std::make_unique<rt::AdService>(runtime));
    scenes::RegisterAll(runtime.scenes);
    AppBot bot(kSeed);
    bot.letGoAfter = 3.0;
    // The pinned trip starts its runs from PLAY; the daily tries have a session of their own.
    bot.dailyTries = 0;
    Trip trip;
    auto add = [&](const std::string& line) {
        trip.log.push_back(std::to_string(runtime.time.frameCount()) + " " + line);
    };
    events::SetSink(add);
    bot.note = [&](const std::string& line) { add("bot: " + line); };
    runtime.scenes.LoadNow(scenes::kLoading);
    rt::HeadlessOptions ho;
    ho.gameSeconds = 300.0;
    rt::RunHeadless(runtime, &bot, ho, [&] { return bot.runsEnded() >= 4; });
    events::SetSink({});
    trip.scenes = bot.scenesPassed();
    trip.runs = bot.runsEnded();
    trip.firstLaunch = runtime.store().GetInt("FirstLaunch");
    trip.numberLaunch = runtime.store().GetInt("NumberLaunch");
    trip.coins = runtime.store().GetInt("numberOfCoins");
    return trip;
}

bool UpdateRequested() {
    const char* v = std::getenv("COOPDASH_UPDATE_GOLDEN");
    return v != nullptr && std::string(v) == "1";
}

class GoldenApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { trip_ = new Trip(PlayTrip()); }
    static void TearDownTestSuite() {
        delete trip_;
        trip_ = nullptr;
    }
    static Trip* trip_;
};
Trip* GoldenApp::trip_ = nullptr;

TEST_F(GoldenApp, MatchesTheCheckedInLog) {
    const std::string expectedPath = std::string(COOPDASH_TEST_DATA) + "/golden_app.log";
    const std::string actualPath = std::string(COOPDASH_TEST_DATA) + "/golden_app.actual.log";
    if (UpdateRequested()) {
        ASSERT_TRUE(scene_run::WriteLines(expectedPath, trip_->log))
            << "cannot write " << expectedPath;
        std::remove(actualPath.c_str());
        GTEST_SKIP() << "wrote " << trip_->log.size() << " lines to " << expectedPath;
    }
    std::vector<std::string> expected;
    ASSERT_TRUE(scene_run::ReadLines(expectedPath, expected))
        << "cannot read " << expectedPath << " (COOPDASH_UPDATE_GOLDEN=1 writes it)";
    const std::string diff = scene_run::FirstDifference(expected, trip_->log);
    if (diff.empty()) {
        std::remove(actualPath.c_str());
        return;
    }
    scene_run::WriteLines(actualPath, trip_->log);
    FAIL() << "the trip differs from " << expectedPath << " at " << diff
           << "\nthe whole trip is in " << actualPath;
}

// A regenerated log is only worth keeping while the trip still takes every path it pins.
TEST_F(GoldenApp, TripStillTakesTheWholeGraph) {
    EXPECT_EQ(trip_->scenes, (std::vector<std::string>{
                                 scenes::kLoading, scenes::kFirstLaunch, scenes::kFirstLaunchGame,
                                 scenes::kGame, scenes::kMainMenu, scenes::kGame, scenes::kGame}));
    EXPECT_EQ(trip_->runs, 4);
    EXPECT_EQ(trip_->firstLaunch, 1);
    EXPECT_EQ(trip_->numberLaunch, 1);
    EXPECT_GT(trip_->coins, 0) << "the runs' coins were saved";
    const std::string all = scene_run::Join(trip_->log);
    for (const char* what :
         {"bot: tap Accept", "bot: tap Skip", "bot: tap Restart", "bot: tap Menu", "bot: tap GO",
          "bot: tap AdClose", " ad interstitial shown", " crash at ", " results panel"}) {
        EXPECT_NE(all.find(what), std::string::npos) << "no \"" << what << "\" in the trip";
    }
}

}  // namespace
