// A whole run of the game scene played from a fixed script, compared line by line with a
// checked-in log.
//
// When the game's behaviour changes on purpose, regenerate the expected log with
//   COOPDASH_UPDATE_GOLDEN=1 ./test_scenes --gtest_filter='GoldenRun.*'
// and review the difference before committing it. On a mismatch the run's own log is left
// next to the expected one as golden_run.actual.log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene_run.h"

namespace {

std::string DataPath(const char* name) {
    return std::string(COOPDASH_TEST_DATA) + "/" + name;
}

bool UpdateRequested() {
    const char* v = std::getenv("COOPDASH_UPDATE_GOLDEN");
    return v != nullptr && std::string(v) == "1";
}

scene_run::RunResult PlayGolden(bool visuals) {
    scene_run::RunConfig config;
    config.seed = scene_run::kGoldenSeed;
    config.visuals = visuals;
    auto script = scene_run::MakeScript(scene_run::GoldenScript());
    return scene_run::PlayRun(config, script.get());
}

// The scene exactly as the game registers it, look and all.
TEST(GoldenRun, MatchesTheCheckedInLog) {
    const scene_run::RunResult run = PlayGolden(true);
    const std::string expectedPath = DataPath("golden_run.log");
    const std::string actualPath = DataPath("golden_run.actual.log");
    if (UpdateRequested()) {
        ASSERT_TRUE(scene_run::WriteLines(expectedPath, run.log))
            << "cannot write " << expectedPath;
        std::remove(actualPath.c_str());
        GTEST_SKIP() << "wrote " << run.log.size() << " lines to " << expectedPath;
    }
    std::vector<std::string> expected;
    ASSERT_TRUE(scene_run::ReadLines(expectedPath, expected))
        << "cannot read " << expectedPath << " (COOPDASH_UPDATE_GOLDEN=1 writes it)";
    const std::string diff = scene_run::FirstDifference(expected, run.log);
    if (diff.empty()) {
        std::remove(actualPath.c_str());
        return;
    }
    scene_run::WriteLines(actualPath, run.log);
    FAIL() << "the run differs from " << expectedPath << " at " << diff << "\nthe whole run is in "
           << actualPath;
}

// A regenerated log is only worth keeping while the script still plays every kind of move.
TEST(GoldenRun, ScriptStillPlaysEveryKindOfEvent) {
    const scene_run::RunResult run = PlayGolden(false);
    ASSERT_TRUE(run.crashed) << "the scripted run should end against an obstacle";
    const std::string all = scene_run::Join(run.log);
    for (const char* what :
         {" lane change left ", " lane change right ", " arrived in lane ", " jump at ",
          " slide at ", " coin at ", " road block ", " obstacle block ", " coin block ",
          " dropped at ", " flight at ", " time scale ", " chef leaps ", " car released ",
          " crash at ", " car stops ", " results panel"}) {
        EXPECT_NE(all.find(what), std::string::npos) << "no \"" << what << "\" in the run";
    }
}

// The meshes, particles and scenery must not steer the game: no colliders on the game's
// layers, no draws from the game's random generator.
TEST(GoldenRun, TheLookDoesNotChangeTheRun) {
    const scene_run::RunResult plain = PlayGolden(false);
    const scene_run::RunResult full = PlayGolden(true);
    EXPECT_EQ(scene_run::FirstDifference(full.log, plain.log), "");
    EXPECT_EQ(full.frames, plain.frames);
}

}  // namespace
