#pragma once
// The ten best runs kept in the store ("Best runs"), and today's best daily score ("Daily
// best" on the day "Daily best date").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {
class Store;
}

struct BestRun {
    int32_t score = 0;
    int32_t coins = 0;
    std::string date;  // YYYY-MM-DD
    bool daily = false;
    bool operator==(const BestRun&) const = default;
};

class BestRuns {
public:
    static constexpr size_t kKept = 10;

    explicit BestRuns(rt::Store& store) : store_(store) {}

    // The kept runs, best first; a corrupt table gets one line on stderr and reads as empty
    // (and stays in the store until the next Record).
    std::vector<BestRun> Runs() const;
    // Keeps `run` in order (after the kept runs of the same score) and at most kKept runs;
    // a daily run also raises its day's best, a new day starting from 0.
    void Record(const BestRun& run);
    // The best daily score on `today` (YYYY-MM-DD); 0 when none was played that day.
    int32_t DailyBest(const std::string& today) const;

    // The stored text: "score:coins:YYYY-MM-DD:d|n" per run, joined by ';'.
    static std::string Format(const std::vector<BestRun>& runs);
    // False on a text Format could not have written (then `out` is left empty).
    static bool Parse(const std::string& text, std::vector<BestRun>& out);
    // Inserts `run` after every run scoring at least as much, then drops all past kKept.
    static void Insert(std::vector<BestRun>& runs, const BestRun& run);

private:
    rt::Store& store_;
};
