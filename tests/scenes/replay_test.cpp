// Runs are reproducible: a recorded run replays exactly, a seed and a script give one run
// whatever ran before in the process, and the seed is what picks the track.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "scene_run.h"

namespace {

using scene_run::RunConfig;
using scene_run::RunResult;

void ExpectSameRun(const RunResult& expected, const RunResult& actual) {
    EXPECT_EQ(scene_run::FirstDifference(expected.log, actual.log), "");
    EXPECT_EQ(expected.frames, actual.frames);
    EXPECT_EQ(expected.crashed, actual.crashed);
    // Bit for bit: the same frames with the same input leave no room for rounding.
    EXPECT_EQ(expected.position.x, actual.position.x);
    EXPECT_EQ(expected.position.y, actual.position.y);
    EXPECT_EQ(expected.position.z, actual.position.z);
    EXPECT_EQ(expected.score, actual.score);
    EXPECT_EQ(expected.coins, actual.coins);
}

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "coopdash_" + std::to_string(getpid()) + "_" + name;
}

struct ReplayCase {
    const char* name;
    uint64_t seed;
    double dt;
};

class BotReplay : public testing::TestWithParam<ReplayCase> {};

// Whatever the bot plays, its recorded input played back in a fresh runtime is the same run.
TEST_P(BotReplay, RecordedRunReplaysExactly) {
    const ReplayCase& c = GetParam();
    RunConfig config;
    config.seed = c.seed;
    config.dt = c.dt;
    config.maxSeconds = 60.0;
    const std::string path = TempPath(std::string("bot_") + c.name + ".txt");

    RunResult recorded;
    {
        rt::RecordingInput rec(std::make_unique<AutoplayBot>(), path);
        ASSERT_TRUE(rec.ok()) << "cannot write " << path;
        recorded = scene_run::PlayRun(config, &rec);
    }  // closes the file
    std::string error;
    std::unique_ptr<rt::ReplayInput> replay = rt::LoadRecording(path, &error);
    ASSERT_NE(replay, nullptr) << error;
    std::vector<std::string> lines;
    ASSERT_TRUE(scene_run::ReadLines(path, lines));
    std::remove(path.c_str());
    ASSERT_FALSE(lines.empty()) << "the bot gave no input: there is nothing to replay";

    const RunResult replayed = scene_run::PlayRun(config, replay.get());
    ExpectSameRun(recorded, replayed);
}

INSTANTIATE_TEST_SUITE_P(Steps, BotReplay,
                         testing::Values(ReplayCase{"sixtieth", 21, 1.0 / 60},
                                         ReplayCase{"thirtieth", 22, 1.0 / 30},
                                         ReplayCase{"hundredth", 23, 1.0 / 100}),
                         [](const auto& info) { return std::string(info.param.name); });

RunResult PlayScript(uint64_t seed, const std::vector<scene_run::Swipe>& swipes,
                     uint64_t maxFrames = 0) {
    RunConfig config;
    config.seed = seed;
    config.maxFrames = maxFrames;
    auto script = scene_run::MakeScript(swipes);
    return scene_run::PlayRun(config, script.get());
}

// Nothing a run leaves behind in the process (caches, counters, the swipe detector's flags)
// may reach the next one: here the run in between stops on the very frame a swipe is seen.
TEST(Determinism, SameSeedAndScriptGiveTheSameRunInOneProcess) {
    const auto& script = scene_run::GoldenScript();
    const RunResult first = PlayScript(scene_run::kGoldenSeed, script);
    ASSERT_TRUE(first.crashed);

    const std::vector<scene_run::Swipe> other = {{40, scene_run::Dir::Left},
                                                 {90, scene_run::Dir::Right}};
    const RunResult cutShort = PlayScript(scene_run::kGoldenSeed + 100, other, 90);
    ASSERT_EQ(cutShort.frames, 90u);
    ASSERT_NE(cutShort.log.back().find("lane change right"), std::string::npos)
        << "the run in between should stop on the frame its last swipe is seen";

    const RunResult second = PlayScript(scene_run::kGoldenSeed, script);
    ExpectSameRun(first, second);
}

// The seed picks the blocks: the same script on other seeds meets other tracks. Runs on
// other tracks end at other places, so only the blocks both runs made are compared.
TEST(Determinism, OtherSeedsGiveOtherTracks) {
    const auto& script = scene_run::GoldenScript();
    const std::vector<uint64_t> seeds = {scene_run::kGoldenSeed, scene_run::kGoldenSeed + 1,
                                         1234567};
    std::vector<std::vector<std::string>> tracks;
    for (uint64_t seed : seeds)
        tracks.push_back(scene_run::BlocksMade(PlayScript(seed, script).log));
    for (size_t i = 0; i < tracks.size(); ++i) {
        for (size_t j = i + 1; j < tracks.size(); ++j) {
            const size_t n = std::min(tracks[i].size(), tracks[j].size());
            ASSERT_GE(n, 2u) << "seeds " << seeds[i] << " and " << seeds[j] << " made few blocks";
            EXPECT_FALSE(std::equal(tracks[i].begin(), tracks[i].begin() + n, tracks[j].begin()))
                << "seeds " << seeds[i] << " and " << seeds[j] << " made the same track";
        }
    }
}

}  // namespace
