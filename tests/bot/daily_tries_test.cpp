// The whole-app bot plays the daily run as a player would: from the menu's DAILY RUN, three
// tries in a row, the last two racing the ghost of the best before them; the best-runs panel
// is opened on the way, and the day's best try can then be written out and raced elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../app/run_app.h"

namespace {

struct DailyTry {
    int score = 0;
    bool ghost = false;
};

class DailyTries : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& f : {store, store + "-wal", store + "-shm", ghost})
            std::remove(f.c_str());
    }
    const std::string stem =
        testing::TempDir() + "coopdash_daily_tries_" + std::to_string(getpid());
    const std::string store = stem + ".db";
    const std::string ghost = stem + ".ghost";
};

TEST_F(DailyTries, TheBotPlaysThreeTriesTheLastTwoRacingTheGhost) {
    const app_test::Outcome o = app_test::RunApp(
        {"--headless", "--bot", "--bot-quits-after", "15", "--seconds", "150", "--events",
         "--store", store, "--date", "2027-01-04", "--sound-cache", "off"},
        {}, 240);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<DailyTry> tries;
    const std::regex run(R"(run \d+ in Game_Scene \(daily(, with a ghost)?\): score (\d+))");
    std::istringstream lines(o.out);  // the bot's notes
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_search(line, m, run))
            tries.push_back({std::stoi(m[2]), m[1].matched});
    ASSERT_GE(tries.size(), 3u) << o.out;
    EXPECT_FALSE(tries[0].ghost) << "no ghost on the day's first try";
    EXPECT_TRUE(tries[1].ghost);
    EXPECT_TRUE(tries[2].ghost);
    EXPECT_NE(o.out.find("tap BestRunsClose"), std::string::npos);
    EXPECT_NE(o.out.find("(3 daily, 2 of them with a ghost)"), std::string::npos) << o.out;

    // The day's best written out races on another machine the same day, and is refused,
    // in one line, on the next.
    const app_test::Outcome written =
        app_test::RunApp({"--store", store, "--date", "2027-01-04", "--write-ghost", ghost});
    ASSERT_EQ(written.status, 0) << written.err;
    const std::vector<std::string> race = {"--headless", "--scene", "Game_Scene",      "--daily",
                                           "--frames",   "30",      "--events",        "--ghost",
                                           ghost,        "--store", stem + "-other.db"};
    std::vector<std::string> today = race;
    today.insert(today.end(), {"--date", "2027-01-04"});
    const app_test::Outcome raced = app_test::RunApp(today);
    EXPECT_EQ(raced.status, 0) << raced.err;
    EXPECT_NE(raced.err.find("ghost of score "), std::string::npos) << raced.err;
    std::vector<std::string> tomorrow = race;
    tomorrow.insert(tomorrow.end(), {"--date", "2027-01-05"});
    const app_test::Outcome refused = app_test::RunApp(tomorrow);
    EXPECT_EQ(refused.status, 0) << "the game plays on without the ghost";
    EXPECT_NE(refused.err.find("the ghost is of 2027-01-04, today is 2027-01-05"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("coopdash:", refused.err.find("coopdash:") + 1), std::string::npos)
        << "one line";
    EXPECT_EQ(refused.err.find("ghost of score "), std::string::npos);
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((stem + "-other.db" + suffix).c_str());
}

}  // namespace
