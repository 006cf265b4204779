// A daily run lays the day's road whatever the player does: runs steered differently see the
// same blocks at the same distances, and another day (or a normal run) sees another road.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../app/run_app.h"

namespace {

struct Played {
    std::vector<std::string> blocks;  // "road block NAME at Z" and "obstacle block NAME at Z"
    std::vector<std::string> lanes;   // the lane changes: the run's input
};

Played Play(const std::vector<std::string>& extra, const std::string& quitsAfter) {
    const std::string store = testing::TempDir() + "coopdash_daily_" + std::to_string(getpid()) +
                              "_" + quitsAfter + ".db";
    std::vector<std::string> args = {
        "--headless", "--scene",    "Game_Scene", "--bot",   "--bot-quits-after",
        quitsAfter,   "--events",   "--runs",     "1",       "--seconds",
        "120",        "--fixed-dt", "0.0166667",  "--store", store};
    args.insert(args.end(), extra.begin(), extra.end());
    const app_test::Outcome o = app_test::RunApp(args, {}, 120);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((store + suffix).c_str());
    EXPECT_EQ(o.status, 0) << o.err;
    Played p;
    std::istringstream lines(o.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("dropped") != std::string::npos) continue;
        for (const char* what : {"road block ", "obstacle block "})
            if (const size_t at = line.find(what); at != std::string::npos)
                p.blocks.push_back(line.substr(at));
        if (const size_t at = line.find("lane change "); at != std::string::npos)
            p.lanes.push_back(line.substr(at));
    }
    return p;
}

// The blocks both runs laid: the shorter run's.
void ExpectSameRoad(const Played& a, const Played& b) {
    const size_t n = std::min(a.blocks.size(), b.blocks.size());
    ASSERT_GE(n, 6u) << "both runs lay a few blocks past the start";
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(a.blocks[i], b.blocks[i]) << "block " << i;
}

TEST(DailyRoad, RunsSteeredDifferentlyLayTheSameRoad) {
    const std::vector<std::string> day = {"--daily", "--date", "2027-01-04"};
    const Played early = Play(day, "8");
    const Played late = Play(day, "30");
    ASSERT_NE(early.lanes, late.lanes) << "the runs must differ in input";
    ExpectSameRoad(early, late);
    // Another seed for everything else: the same road still.
    std::vector<std::string> reseeded = day;
    reseeded.insert(reseeded.end(), {"--seed", "99"});
    ExpectSameRoad(late, Play(reseeded, "30"));

    const Played nextDay = Play({"--daily", "--date", "2027-01-05"}, "30");
    const Played normal = Play({}, "30");
    EXPECT_NE(nextDay.blocks, late.blocks) << "the next day lays another road";
    EXPECT_NE(normal.blocks, late.blocks) << "a normal run does not lay the day's road";
}

}  // namespace
