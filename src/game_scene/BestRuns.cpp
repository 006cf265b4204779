/*
 * Keeps a short table of the best runs and the best score of one day in the key-value store. The
 * table is a single string, written by Format and read back by Parse, which refuses the whole text
 * if any part is wrong. Record reads, changes and writes it inside one transaction, where Insert
 * keeps it sorted and cut to kKept; Runs and DailyBest only read.
 */
#include "game_scene/BestRuns.h"

#include <cstdio>
#include <string_view>

#include "common/text_file.h"
#include "game_scene/DailyRun.h"
#include "platform/store.h"

namespace {

constexpr const char* kTableKey = "Best runs";
constexpr const char* kDailyBestKey = "Daily best";
constexpr const char* kDailyBestDateKey = "Daily best date";

// A whole number from 0 to 2^31 - 1, digits only.
bool Whole(std::string_view s, int32_t& out) {
    // Ten digits are enough for 2147483647 and cannot overflow the 64-bit sum.
    if (s.empty() || s.size() > 10) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // 2147483648 also has ten digits, so the length check alone would let it through.
    if (v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Reads score:coins:date:d or score:coins:date:n. The last field is all that remains, so an extra
// colon makes it fail. `run` may be partly filled on failure.
bool ParseRun(std::string_view s, BestRun& run) {
    std::string_view f[4];
    for (int i = 0; i < 3; ++i) {
        const size_t colon = s.find(':');
        if (colon == std::string_view::npos) return false;
        f[i] = s.substr(0, colon);
        s.remove_prefix(colon + 1);
    }
    f[3] = s;
    daily::Date date;
    if (!Whole(f[0], run.score) || !Whole(f[1], run.coins) || !daily::ParseDate(f[2], date))
        return false;
    if (f[3] != "d" && f[3] != "n") return false;
    run.date = std::string(f[2]);
    run.daily = f[3] == "d";
    return true;
}

std::vector<BestRun> ReadTable(const std::string& text) {
    std::vector<BestRun> runs;
    if (!BestRuns::Parse(text, runs))
        std::fprintf(stderr, "coopdash: the kept best runs are unreadable (%s); starting empty\n",
                     text_file::QuoteForMessage(text).c_str());
    return runs;
}

}  // namespace

std::string BestRuns::Format(const std::vector<BestRun>& runs) {
    std::string text;
    for (const BestRun& r : runs) {
        if (!text.empty()) text += ';';
        text += std::to_string(r.score) + ':' + std::to_string(r.coins) + ':' + r.date + ':' +
                (r.daily ? 'd' : 'n');
    }
    return text;
}

// Accepts only what Format could have written: at most kKept runs, scores never rising, no
// trailing semicolon. Empty text is a valid empty table. On failure `out` is left empty.
bool BestRuns::Parse(const std::string& text, std::vector<BestRun>& out) {
    out.clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        BestRun run;
        if (!ParseRun(rest.substr(0, semi), run) || out.size() == kKept ||
            (!out.empty() && out.back().score < run.score)) {
            out.clear();
            return false;
        }
        out.push_back(run);
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
        if (rest.empty()) {
            out.clear();
            return false;
        }
    }
    return true;
}

// Expects `runs` sorted by falling score. A tie goes behind the older run: 30 put into 50, 30, 20
// lands at index 2. A run too low for a full table is cut off again.
void BestRuns::Insert(std::vector<BestRun>& runs, const BestRun& run) {
    size_t at = 0;
    while (at < runs.size() && runs[at].score >= run.score) ++at;
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), run);
    if (runs.size() > kKept) runs.resize(kKept);
}

std::vector<BestRun> BestRuns::Runs() const {
    return store_.HasKey(kTableKey) ? ReadTable(store_.GetString(kTableKey))
                                    : std::vector<BestRun>{};
}

void BestRuns::Record(const BestRun& run) {
    // One read-modify-write: another game on the same store cannot slip a run in between.
    store_.Transact([run](rt::Store::Tx& tx) {
        std::vector<BestRun> runs;
        if (tx.HasKey(kTableKey)) runs = ReadTable(tx.GetString(kTableKey));
        Insert(runs, run);
        tx.SetString(kTableKey, Format(runs));
        if (run.daily) {
            const bool sameDay = tx.GetString(kDailyBestDateKey) == run.date;
            // The first daily run of another date replaces the old best even with a lower score.
            if (!sameDay || tx.GetInt(kDailyBestKey) < run.score) {
                tx.SetInt(kDailyBestKey, run.score);
                tx.SetString(kDailyBestDateKey, run.date);
            }
        }
        return true;
    });
}

// A best kept for another date counts as 0.
int32_t BestRuns::DailyBest(const std::string& today) const {
    if (store_.GetString(kDailyBestDateKey) != today) return 0;
    return store_.GetInt(kDailyBestKey);
}
