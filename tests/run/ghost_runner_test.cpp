// The ghost of a daily try: it is drawn where the earlier try ran, frame by frame, and it
// changes nothing in the try that races it: no collider, no coin, no crash of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "../support/runtime_support.h"
#include "bot/autoplay.h"
#include "common/types.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/GhostRecorder.h"
#include "run/GhostRunner.h"
#include "run/PlayerMovement.h"
#include "scenes/scenes.h"

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr uint64_t kSeed = 7;

struct Try {
    std::vector<Vector3> runner;  // after each frame
    std::vector<Vector3> ghost;   // after each frame, while it races
    std::vector<double> time;     // since the run's first frame
    int coins = 0, score = 0;
    size_t crashFrame = 0;
    bool ghostHasBody = false;
    std::optional<GhostPath> path;  // the try's own, as recorded
};

// A daily try on 2027-01-04 steered by the autoplay bot for `steerSeconds`, racing `ghost`.
Try Play(double steerSeconds, const std::optional<GhostPath>& ghost) {
    daily::FixDate(daily::Date{2027, 1, 4});
    daily::SetSharedGhost(ghost);
    rt::Runtime runtime(testsupport::RunOptions(kSeed));
    scenes::RegisterAll(runtime.scenes);
    runtime.store().SetInt(daily::kDailyRunKey, 1);
    runtime.scenes.LoadNow(scenes::kGame);
    AutoplayBot bot;
    Try t;
    PlayerMovement* runner = nullptr;
    GhostRunner* racer = nullptr;
    double start = -1.0;
    for (int frame = 0; frame < 60 * 90; ++frame) {
        if (runner == nullptr) {
            runner = runtime.scene().Find(names::kPlayer)->GetComponent<PlayerMovement>();
            racer = runtime.scene().Find("Ghost")->GetComponent<GhostRunner>();
        }
        const bool steer = start < 0.0 || runtime.time.time() - start < steerSeconds;
        runtime.Frame(kDt, steer ? bot.Next(runtime) : rt::InputFrame{});
        if (start < 0.0) start = runtime.time.time();
        t.time.push_back(runtime.time.time() - start);
        t.runner.push_back(runner->gameObject().position());
        if (racer->Racing()) t.ghost.push_back(racer->gameObject().position());
        if (runner->isSmash) {
            t.crashFrame = size_t(frame);
            break;
        }
    }
    t.coins = runner->numberOfCoins;
    t.score = runner->numberOfPlayScore;
    const rt::GameObject& g = racer->gameObject();
    t.ghostHasBody = g.GetComponentInChildren<rt::Collider>(true) != nullptr ||
                     g.GetComponentInChildren<rt::CharacterBody>(true) != nullptr;
    t.path = runner->GetComponent<GhostRecorder>()->Path();
    daily::SetSharedGhost(std::nullopt);
    daily::FixDate(std::nullopt);
    return t;
}

class GhostRace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        best_ = new Try(Play(14.0, std::nullopt));
        racing_ = new Try(Play(6.0, best_->path));
        alone_ = new Try(Play(6.0, std::nullopt));
    }
    static void TearDownTestSuite() {
        for (Try** t : {&best_, &racing_, &alone_}) {
            delete *t;
            *t = nullptr;
        }
    }
    static Try* best_;    // the day's best try
    static Try* racing_;  // a worse try, racing the best one's ghost
    static Try* alone_;   // the same worse try with no ghost
};
Try* GhostRace::best_ = nullptr;
Try* GhostRace::racing_ = nullptr;
Try* GhostRace::alone_ = nullptr;

TEST_F(GhostRace, TheGhostIsDrawnWhereTheBestTryRan) {
    ASSERT_GT(best_->crashFrame, racing_->crashFrame) << "the best try runs longer";
    ASSERT_EQ(racing_->ghost.size(), racing_->runner.size()) << "the ghost races every frame";
    float atSamples = 0.0f, between = 0.0f;
    size_t off = 0;  // frames more than 5 cm off
    for (size_t k = 0; k < racing_->ghost.size(); ++k) {
        const float error = glm::length(racing_->ghost[k] - best_->runner[k]);
        off += error > 0.05f ? 1 : 0;
        // The path's samples fall on every tenth of a second: frames 6, 12, ... here.
        const bool onSample = std::fabs(std::remainder(racing_->time[k], 0.1)) < 1e-6;
        (onSample ? atSamples : between) = std::max(onSample ? atSamples : between, error);
    }
    EXPECT_LT(atSamples, 0.01f) << "at the path's samples: its rounding only";
    // A lane change takes a few frames: between two samples the ghost cuts its corner.
    EXPECT_LT(between, 0.5f) << "between samples";
    EXPECT_LT(off * 10, racing_->ghost.size()) << "9 frames in 10 within 5 cm";
    std::printf(
        "ghost off the best try's runner: %.4f m at samples, %.4f m between; "
        "%zu of %zu frames over 5 cm\n",
        double(atSamples), double(between), off, racing_->ghost.size());
}

TEST_F(GhostRace, TheGhostTouchesNothing) {
    EXPECT_FALSE(racing_->ghostHasBody);
    // Racing the ghost or not, the try is the same to the frame: the ghost ran through coins
    // and past obstacles the racing runner never met.
    EXPECT_EQ(racing_->crashFrame, alone_->crashFrame);
    EXPECT_EQ(racing_->coins, alone_->coins);
    EXPECT_EQ(racing_->score, alone_->score);
    EXPECT_EQ(racing_->runner, alone_->runner);
    EXPECT_TRUE(alone_->ghost.empty()) << "no kept or shared try: no ghost";
    EXPECT_GT(best_->coins, racing_->coins) << "the ghost's try met coins the racer did not";
}

}  // namespace
