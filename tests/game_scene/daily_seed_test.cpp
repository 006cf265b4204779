// The daily seed: one per calendar day, another the next, and a day read only as YYYY-MM-DD.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game_scene/DailyRun.h"

namespace {

// Checks that a calendar day maps to one repeatable seed, that text becomes a date only in strict
// form, and that a fixed date overrides the clock. Each DayPair holds two consecutive days, so the
// seed test can compare neighbours across month, leap-day and year ends.
struct DayPair {
    daily::Date day, next;
};

TEST(DailySeed, IsTheSameForADayAndDiffersOnTheNext) {
    const DayPair cases[] = {
        {{2027, 1, 4}, {2027, 1, 5}},     {{2027, 1, 31}, {2027, 2, 1}},
        {{2027, 2, 28}, {2027, 3, 1}},    {{2028, 2, 28}, {2028, 2, 29}},
        {{2028, 2, 29}, {2028, 3, 1}},    {{2027, 4, 30}, {2027, 5, 1}},
        {{2027, 12, 31}, {2028, 1, 1}},   {{1999, 12, 31}, {2000, 1, 1}},
        {{9999, 12, 30}, {9999, 12, 31}},
    };
    std::set<uint64_t> seen;
    for (const DayPair& c : cases) {
        SCOPED_TRACE(daily::FormatDate(c.day));
        ASSERT_TRUE(daily::Valid(c.day) && daily::Valid(c.next));
        EXPECT_EQ(daily::DailySeed(c.day), daily::DailySeed(daily::Date(c.day)));
        EXPECT_NE(daily::DailySeed(c.day), daily::DailySeed(c.next));
        seen.insert(daily::DailySeed(c.day));
        seen.insert(daily::DailySeed(c.next));
    }
    // Nine pairs give 18 dates, but 2028-02-29 ends one pair and begins the next, so 17 distinct
    // seeds remain; a collision between any two days lowers the count.
    EXPECT_EQ(seen.size(), 17u) << "every day in the table its own seed";
    // Streams of one road differ from each other and from another day's.
    const uint64_t road = daily::DailySeed({2027, 1, 4});
    EXPECT_NE(daily::StreamSeed(road, "road"), daily::StreamSeed(road, "obstacles"));
    EXPECT_NE(daily::StreamSeed(road, "road"),
              daily::StreamSeed(daily::DailySeed({2027, 1, 5}), "road"));
}

TEST(DailySeed, ReadsOnlyARealDayAsYearMonthDay) {
    const char* good[] = {"2027-01-04", "2028-02-29", "2000-02-29", "0001-01-01", "9999-12-31"};
    for (const char* text : good) {
        daily::Date d;
        EXPECT_TRUE(daily::ParseDate(text, d)) << text;
        EXPECT_EQ(daily::FormatDate(d), text);
    }
    // 1900 is no leap year while 2000 is, being divisible by 400; "+207-01-04" has the right
    // length but a sign where a digit belongs.
    const char* bad[] = {"",           "2027-1-4",    "2027-01-4",  "2027/01/04", "2027-13-01",
                         "2027-00-10", "2027-02-29",  "1900-02-29", "2027-04-31", "0000-01-01",
                         "2027-01-00", "2027-01-04 ", "+207-01-04", "2027-01-0x"};
    for (const char* text : bad) {
        // Starts from a recognisable date so that a parse failing midway shows if it wrote any
        // field.
        daily::Date d{1, 2, 3};
        EXPECT_FALSE(daily::ParseDate(text, d)) << text;
        EXPECT_EQ(d, (daily::Date{1, 2, 3})) << "left untouched";
    }
}

TEST(DailySeed, AFixedDateStandsInForTheClockUntilCleared) {
    daily::FixDate(daily::Date{2028, 2, 29});
    EXPECT_EQ(daily::Today(), (daily::Date{2028, 2, 29}));
    // The fixed date outlives this test's scope, so clearing it also keeps it from later tests in
    // the same process.
    daily::FixDate(std::nullopt);
    EXPECT_TRUE(daily::Valid(daily::Today()));
    EXPECT_NE(daily::Today(), (daily::Date{2028, 2, 29}));
}

}  // namespace
