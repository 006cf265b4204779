// The day's best daily try is kept as its ghost: the path follows the runner to the crash, a
// better try of the day replaces it, a worse one does not, another day's is dropped when
// today's is read, and a normal run keeps none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../app/run_app.h"
#include "game_scene/DailyGhost.h"
#include "platform/store.h"

namespace {

// Given to the app as its date and used again when reading the ghost, so both sides mean the same
// day.
constexpr const char* kDay = "2027-01-04";

struct Try {
    // Negative means not seen yet, which lets Play take the first match and ignore later ones.
    double startTime = -1.0;  // the game scene's first frame
    double crashTime = -1.0;
    float crashZ = 0.0f;
};

// The first run of the app is the try; the bot's second run (a normal one) saves it.
Try Play(const std::string& store, const std::string& quitsAfter, bool daily) {
    std::vector<std::string> args = {
        "--headless", "--scene",    "Game_Scene", "--bot",   "--bot-quits-after",
        quitsAfter,   "--events",   "--runs",     "2",       "--seconds",
        "120",        "--fixed-dt", "0.0166667",  "--store", store};
    if (daily) args.insert(args.end(), {"--daily", "--date", kDay});
    const app_test::Outcome o = app_test::RunApp(args, {}, 120);
    EXPECT_EQ(o.status, 0) << o.err;
    Try t;
    std::istringstream lines(o.err);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0;
        double time = 0.0;
        float z = 0.0f;
        // The first line that opens with a frame number and a time gives the start.
        if (t.startTime < 0.0 && std::sscanf(line.c_str(), "%d %lf", &frame, &time) == 2)
            t.startTime = time;
        // The first crash is the try's own. Once it is set, a crash in the second run cannot
        // replace it.
        if (t.crashTime < 0.0 && line.find(" crash at ") != std::string::npos &&
            std::sscanf(line.c_str(), "%d %lf crash at z=%f", &frame, &time, &z) == 3) {
            t.crashTime = time;
            t.crashZ = z;
        }
    }
    EXPECT_GE(t.crashTime, 0.0) << "the try ends in a crash";
    return t;
}

class DailyGhostRun : public ::testing::Test {
protected:
    void TearDown() override {
        // The store's file may have SQLite's write-ahead log and shared-memory files beside it.
        // Removing one that is not there fails without harm.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    }
    std::unique_ptr<rt::Store> Open() { return rt::Store::Open(path); }

    const std::string path =
        testing::TempDir() + "coopdash_ghost_" + std::to_string(getpid()) + ".db";
};

TEST_F(DailyGhostRun, KeepsTheBestTryOfTheDayAlongTheRunnersPath) {
    struct Case {
        const char* quitsAfter;
        bool replaces;  // a new best of the day
    };
    // The order matters, since the tries share one store: the second must fall short of the first,
    // and the third must beat it.
    const Case cases[] = {{"8", true}, {"2", false}, {"30", true}};
    std::string kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("bot quits after ") + c.quitsAfter);
        const Try t = Play(path, c.quitsAfter, true);
        auto store = Open();
        const std::optional<GhostPath> ghost = daily::LoadTodaysGhost(*store, kDay);
        ASSERT_TRUE(ghost.has_value());
        EXPECT_EQ(ghost->Day(), kDay);
        EXPECT_EQ(store->GetString(daily::kGhostDateKey), kDay);
        // The ghost and the daily best must come from the same try.
        EXPECT_EQ(ghost->Score(), store->GetInt("Daily best"));
        const std::string text = store->GetString(daily::kGhostKey);
        // Compares the stored text itself. `kept` is empty before the first try, so that one
        // counts as a replacement.
        EXPECT_EQ(text != kept, c.replaces);
        kept = text;
        const float end = ghost->At(ghost->LengthSeconds()).z;
        // After a worse try the ghost belongs to an earlier one, so the checks below, which
        // compare it with this try's crash, do not apply.
        if (!c.replaces) {
            EXPECT_LT(t.crashZ, end) << "the kept try went further";
            continue;
        }
        // It ends where the runner crashed, short by at most a sample's run (10 a second).
        const float step =
            ghost->At(ghost->LengthSeconds() - 0.2).z - ghost->At(ghost->LengthSeconds() - 0.3).z;
        EXPECT_LE(end, t.crashZ + 0.05f);
        EXPECT_GE(end, t.crashZ - step - 0.5f);
        // The path's time starts with the scene and not with the app, so the crash time is taken
        // relative to the first logged frame.
        EXPECT_NEAR(ghost->LengthSeconds(), t.crashTime - t.startTime, 0.15);
        // Along the road all the way: never back, moving by the first second.
        EXPECT_GT(ghost->At(1.0).z, ghost->At(0.0).z + 5.0f);
        for (double s = 0.1; s <= ghost->LengthSeconds(); s += 0.1)
            ASSERT_GE(ghost->At(s).z, ghost->At(s - 0.1).z) << "at " << s << " s";
    }
}

TEST_F(DailyGhostRun, ANormalRunKeepsNone) {
    // Three arguments fewer than a daily try has, the date among them; the app then has to leave
    // the ghost's key unset.
    Play(path, "3", false);
    auto store = Open();
    EXPECT_FALSE(store->HasKey(daily::kGhostKey));
    EXPECT_FALSE(daily::LoadTodaysGhost(*store, kDay).has_value());
}

// A straight path of 21 samples, 0.1 seconds and 1.6 units apart, so it lasts two seconds and ends
// at z = 20 * 1.6 = 32.
GhostPath Sample(const std::string& day) {
    GhostPath p(day, 120);
    for (int i = 0; i <= 20; ++i) p.Add(i * 0.1, 0.0f, 0.0f, i * 1.6f);
    return p;
}

TEST(DailyGhost, ReadsTodaysOnlyAndDropsAnotherDaysOrACorruptOne) {
    struct Case {
        const char* name;
        std::string text, date;
        // `found` is whether a ghost is returned, `kept` whether its text is still in the store
        // afterwards.
        bool found, kept;
    };
    const std::string today = Sample(kDay).ToText();
    const std::string yesterday = Sample("2027-01-03").ToText();
    // The stored date decides what is dropped. Yesterday's date clears the text, while a text that
    // does not fit under today's date, or is cut in half, is refused but left in place.
    const Case cases[] = {
        {"today's", today, kDay, true, true},
        {"yesterday's", yesterday, "2027-01-03", false, false},
        {"another day's under today's date", yesterday, kDay, false, true},
        {"damaged", today.substr(0, today.size() / 2), kDay, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = rt::Store::InMemory();
        store->SetString(daily::kGhostKey, c.text);
        store->SetString(daily::kGhostDateKey, c.date);
        const std::optional<GhostPath> ghost = daily::LoadTodaysGhost(*store, kDay);
        ASSERT_EQ(ghost.has_value(), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(ghost->At(2.0).z, 32.0f);
        }
        EXPECT_EQ(store->GetString(daily::kGhostKey).empty(), !c.kept);
    }
}

TEST(DailyGhost, SaveReplacesTheKeptOne) {
    auto store = rt::Store::InMemory();
    // Another day's ghost goes in first, so reading today's score of 300 shows that the second
    // save replaced both the path and its date.
    daily::SaveGhost(*store, Sample("2027-01-03"));
    GhostPath better = Sample(kDay);
    better.SetScore(300);
    daily::SaveGhost(*store, better);
    const std::optional<GhostPath> ghost = daily::LoadTodaysGhost(*store, kDay);
    ASSERT_TRUE(ghost.has_value());
    EXPECT_EQ(ghost->Score(), 300);
}

}  // namespace
