/*
 * Turns a calendar day into repeatable seeds and tells which day it is. DailySeed hashes the day's
 * text, and StreamSeed hashes a stream's name starting from the road seed, so each result depends
 * on its inputs alone. Changing the prefix, the date format or a hash constant therefore changes
 * the roads. Today answers from one packed integer when FixDate has set it, else from the UTC
 * clock.
 */
#include "game_scene/DailyRun.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace daily {

namespace {

// 0: the clock; else year * 10000 + month * 100 + day. Atomic: read from the frame thread.
std::atomic<int32_t> fixedDate{0};

// Passing `h` continues from an earlier value instead of the usual start. The cast to unsigned
// char matters because the sign of char differs between platforms.
uint64_t Fnv1a(std::string_view text, uint64_t h = 0xcbf29ce484222325ull) {
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// The splitmix64 finalizer: spreads nearby inputs over the whole 64 bits.
uint64_t Mix(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The month must be 1 to 12, as it indexes the table; Valid tests that first. 2000 has a 29
// February, 1900 does not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// An empty text gives 0 and nothing guards against overflow; ParseDate passes only two or four
// characters.
bool Digits(std::string_view s, int& out) {
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool Valid(const Date& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

bool ParseDate(std::string_view text, Date& out) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    Date d;
    // "2023-02-29" passes the digit tests but fails Valid, as that February has 28 days.
    if (!Digits(text.substr(0, 4), d.year) || !Digits(text.substr(5, 2), d.month) ||
        !Digits(text.substr(8, 2), d.day) || !Valid(d))
        return false;
    out = d;
    return true;
}

std::string FormatDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
    return buf;
}

uint64_t DailySeed(const Date& d) {
    return Mix(Fnv1a("coopdash-daily-v1-" + FormatDate(d)));
}

uint64_t StreamSeed(uint64_t roadSeed, std::string_view stream) {
    return Mix(Fnv1a(stream, Mix(roadSeed)));
}

Date Today() {
    const int32_t fixed = fixedDate.load(std::memory_order_relaxed);
    // Unpacks the number FixDate stored: 20240229 gives 2024, then 202402 % 100 = 2, then 29.
    if (fixed != 0) return Date{fixed / 10000, fixed / 100 % 100, fixed % 100};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return Date{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

void FixDate(std::optional<Date> date) {
    // An invalid date also goes back to the clock. A valid one packs to at least 10101, so it
    // cannot be mistaken for 0, and one integer means a reader never sees half a date.
    fixedDate.store(date && Valid(*date) ? date->year * 10000 + date->month * 100 + date->day : 0,
                    std::memory_order_relaxed);
}

}  // namespace daily
