#pragma once
// The daily run: a calendar day in UTC, the road seed made from it, and the store key that
// tells the next game scene to lay that day's road.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daily {

// Set to 1 before loading the game scene to make that run the day's; its manager clears it.
inline constexpr const char* kDailyRunKey = "Daily run";

struct Date {
    int year = 1970, month = 1, day = 1;
    bool operator==(const Date&) const = default;
};

// True for a real calendar day from 0001-01-01 to 9999-12-31.
bool Valid(const Date& d);
// "YYYY-MM-DD" exactly, a real calendar day; false and `out` untouched otherwise.
bool ParseDate(std::string_view text, Date& out);
std::string FormatDate(const Date& d);

// The road seed of a day: the same for everyone on that day, another the next.
uint64_t DailySeed(const Date& d);
// The seed of one named stream of a road (each spawner draws from its own).
uint64_t StreamSeed(uint64_t roadSeed, std::string_view stream);

// Today in UTC from the system clock, so the day changes at 00:00 UTC for every player;
// the fixed date instead while one is set.
Date Today();
// Fixes the date Today returns (--date, tests); nullopt goes back to the clock.
void FixDate(std::optional<Date> date);

}  // namespace daily
