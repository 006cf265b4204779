// The command line: every bad value is refused with one line and a non-zero exit before the
// game starts, and good values still run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "run_app.h"
#include "scenes/scenes.h"

namespace {

using app_test::OneLine;
using app_test::RunApp;

// Checks the command line twice over: from outside, by running the game's executable through
// RunApp and judging its exit code and output, and from inside, by asking the scene registry about
// names. The refused and the accepted cases are tables of arguments put behind a common --headless
// start, so a new case is one more row. The last test builds a runtime in this process and looks
// up each name that scenes::KnownList gives.
struct BadArgs {
    std::vector<std::string> args;
    const char* said;  // a piece of the line the player reads
};

TEST(CommandLine, BadValuesAreRefusedWithOneLine) {
    // Some rows differ from a good value by one detail: 2027 is no leap year, so its February 29
    // does not exist, while 2027-1-4 is a real day written without padding. The unknown scene
    // expects Game_Scene in the line, so the refusal has to list names the player can use.
    const BadArgs cases[] = {
        {{"--frames", "nan"}, "--frames"},
        {{"--frames", "1e300"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames", "99999999999999999999"}, "--frames"},
        {{"--frames", ""}, "--frames"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seconds", "1e300"}, "--seconds"},
        {{"--seconds", "-0.5"}, "--seconds"},
        {{"--seed", "99999999999999999999"}, "--seed"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--seed", "1e3"}, "--seed"},
        {{"--fixed-dt", "0"}, "--fixed-dt"},
        {{"--fixed-dt", "nan"}, "--fixed-dt"},
        {{"--fixed-dt", "-0.01"}, "--fixed-dt"},
        {{"--fixed-dt", "5"}, "--fixed-dt"},
        {{"--scene", "nonexistent"}, "Game_Scene"},
        {{"--scene", ""}, "--scene"},
        {{"--store", ""}, "--store"},
        {{"--replay", ""}, "--replay"},
        {{"--ads", "countdown=3e9"}, "countdown"},
        {{"--ads", "duration=1e308"}, "duration"},
        {{"--ads", "auto-close=2"}, "auto-close"},
        {{"--ads", "fill=0x1"}, "fill"},
        {{"--ads", "="}, "names no setting"},
        {{"--date", "2027-02-29"}, "--date"},
        {{"--date", "2027-1-4"}, "--date"},
        {{"--date", ""}, "--date"},
        {{"--ghost", ""}, "--ghost"},
        {{"--bot-input", "mouse"}, "--bot-input"},
        {{"--write-ghost"}, "needs a value"},
        {{"--frames"}, "needs a value"},
        {{"--fly"}, "unknown option"},
    };
    for (const BadArgs& c : cases) {
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const std::string& a : c.args) shown += " '" + a + "'";
        SCOPED_TRACE(shown);
        app_test::Outcome o = RunApp(args, {}, 10);
        EXPECT_FALSE(o.timedOut);
        // RunApp gives -1 when the program could not start and 128 plus the signal when it was
        // killed, so 2 can only be the game's own exit.
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(OneLine(o.err)) << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "") << "the game did not start";
    }
}

TEST(CommandLine, GoodValuesRun) {
    // The first seed is 2^64 - 1, the largest a 64-bit unsigned number holds.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "3", "--seed", "18446744073709551615", "--fixed-dt", "0.0166667"},
        {"--seconds", "0.05", "--fixed-dt", "1", "--scene", "Game_Scene"},
        {"--frames", "2", "--seed", "0", "--scene", "Loading_Scene"},
        {"--frames", "30", "--daily", "--date", "2028-02-29", "--scene", "Game_Scene"},
    };
    for (const auto& args : cases) {
        const std::string store =
            testing::TempDir() + "coopdash_options_" + std::to_string(getpid()) + ".db";
        std::vector<std::string> all = {"--headless", "--store", store};
        all.insert(all.end(), args.begin(), args.end());
        app_test::Outcome o = RunApp(all, {}, 60);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("ended by"), std::string::npos) << o.out;
        // SQLite may leave its -wal and -shm files beside the store; all three go, so the next
        // case, which uses the same path, starts with a new store.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((store + suffix).c_str());
    }
}

// --scene checks names against this list before anything starts: it must be the game's.
TEST(CommandLine, KnownScenesAreTheRegisteredOnes) {
    rt::RuntimeOptions options;
    options.inMemoryStore = true;
    rt::Runtime runtime(options);
    scenes::RegisterAll(runtime.scenes);
    // The added separator ends the last name like the others: "A, B" becomes "A, B, ", and the
    // loop finds A and then B.
    std::string list = scenes::KnownList() + ", ";
    int names = 0;
    for (size_t at = 0, comma; (comma = list.find(", ", at)) != std::string::npos; at = comma + 2) {
        const std::string name = list.substr(at, comma - at);
        EXPECT_TRUE(scenes::Known(name)) << name;
        EXPECT_TRUE(runtime.scenes.Has(name)) << name;
        ++names;
    }
    // An empty list would still give one empty name, so a minimum count shows that the list was
    // really split.
    EXPECT_GE(names, 5);
    EXPECT_FALSE(scenes::Known(""));
    EXPECT_FALSE(scenes::Known("game_scene")) << "names are exact";
}

}  // namespace
