// The kept table of best runs: in order, ties after the earlier runs, ten at most, a corrupt
// value read as empty and kept until a run is added, and the daily best of the day only.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game_scene/BestRuns.h"
#include "platform/store.h"

namespace {

// Reduces the runs to their scores, in table order, so that an expected order can be written as a
// plain list.
std::vector<int32_t> Scores(const std::vector<BestRun>& runs) {
    std::vector<int32_t> s;
    for (const BestRun& r : runs) s.push_back(r.score);
    return s;
}

class BestRunsTest : public ::testing::Test {
protected:
    // Declared before the table, which is built on it.
    std::unique_ptr<rt::Store> store = rt::Store::InMemory();
    BestRuns table{*store};
};

TEST_F(BestRunsTest, KeepsTheTenBestInOrderAndATieAfterTheEarlierRun) {
    const int32_t scores[] = {50, 300, 120, 300, 10, 700, 90, 120, 400, 5, 60, 1, 800};
    // The coins hold the position in the list, which tells equal scores apart: the two 300s get 1
    // and 3, the two 120s get 2 and 7.
    for (size_t i = 0; i < std::size(scores); ++i)
        table.Record({scores[i], static_cast<int32_t>(i), "2027-01-04", false});
    const std::vector<BestRun> runs = table.Runs();
    // Thirteen runs went in; 10, 5 and 1 fall off the end.
    EXPECT_EQ(Scores(runs), (std::vector<int32_t>{800, 700, 400, 300, 300, 120, 120, 90, 60, 50}));
    EXPECT_EQ(runs[3].coins, 1) << "the earlier 300 comes first";
    EXPECT_EQ(runs[4].coins, 3);
    EXPECT_EQ(runs[5].coins, 2);
    // A run below the tenth is not kept.
    table.Record({2, 99, "2027-01-05", true});
    EXPECT_EQ(table.Runs(), runs);
}

TEST_F(BestRunsTest, ARunTravelsThroughTheStoreWhole) {
    // The largest 32-bit score and a leap day, so that neither the number's range nor the date
    // check loses a valid run.
    const BestRun run{2147483647, 12, "2024-02-29", true};
    table.Record(run);
    // A second table on the same store, so the run must come from what was written there.
    EXPECT_EQ(BestRuns(*store).Runs(), std::vector<BestRun>{run});
    std::vector<BestRun> parsed;
    ASSERT_TRUE(BestRuns::Parse(store->GetString("Best runs"), parsed));
    EXPECT_EQ(parsed, std::vector<BestRun>{run});
}

TEST_F(BestRunsTest, ACorruptTableReadsEmptyAndStaysUntilARunIsAdded) {
    const char* corrupt[] = {
        "garbage",
        "10:1:2027-01-04:x",
        "10:1:2027-02-30:n",
        "10:-1:2027-01-04:n",
        "10:1:2027-01-04",
        "10:1:2027-01-04:n;",
        "5:1:2027-01-04:n;10:1:2027-01-04:n",  // out of order
        "99999999999:1:2027-01-04:n",
        "9:0:2027-01-04:n;9:0:2027-01-04:n;9:0:2027-01-04:n;9:0:2027-01-04:n;9:0:2027-01-04:n;"
        "9:0:2027-01-04:n;9:0:2027-01-04:n;9:0:2027-01-04:n;9:0:2027-01-04:n;9:0:2027-01-04:n;"
        "9:0:2027-01-04:n",  // eleven
    };
    for (const char* text : corrupt) {
        SCOPED_TRACE(text);
        store->SetString("Best runs", text);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(table.Runs().empty());
        const std::string err = testing::internal::GetCapturedStderr();
        // Reading a corrupt value reports it with exactly one line on stderr.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(store->GetString("Best runs"), text) << "kept until a run is added";
        // Captured and thrown away, so that anything printed while recording over the corrupt
        // value stays out of the test's output.
        testing::internal::CaptureStderr();
        table.Record({7, 1, "2027-01-04", false});
        testing::internal::GetCapturedStderr();
        // The new run stands alone: nothing is rescued from the corrupt text, not even from
        // entries that are well formed by themselves.
        EXPECT_EQ(Scores(table.Runs()), std::vector<int32_t>{7});
    }
}

TEST_F(BestRunsTest, TheDailyBestIsTheDaysOwnAndANewDayStartsFromZero) {
    EXPECT_EQ(table.DailyBest("2027-01-04"), 0);
    table.Record({300, 1, "2027-01-04", true});
    table.Record({200, 1, "2027-01-04", true});
    table.Record({900, 1, "2027-01-04", false});  // not a daily run
    EXPECT_EQ(table.DailyBest("2027-01-04"), 300);
    EXPECT_EQ(table.DailyBest("2027-01-05"), 0);
    // Lower than the day before, yet it counts, because the new day starts from zero.
    table.Record({100, 1, "2027-01-05", true});
    EXPECT_EQ(table.DailyBest("2027-01-05"), 100);
    // One day's best is kept at a time, so the earlier day now reads as zero.
    EXPECT_EQ(table.DailyBest("2027-01-04"), 0);
}

}  // namespace
