// The executable's flags in each of its modes (window, screenshot, headless): which apply,
// the one line said for one that cannot, and what a bad value gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_app.h"

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Temp(const std::string& name) {
    return ::testing::TempDir() + "coopdash_flags_" + std::to_string(getpid()) + "_" + name;
}

// In a window the system's GL and windowing libraries, loaded and unloaded at run time,
// leave a few allocations behind at exit that the leak checker cannot attribute.
const char* const kWindowEnv = "ASAN_OPTIONS=detect_leaks=0";

// Runs the game with these arguments (split at spaces) and a saved progress of its own.
Result RunGame(const std::string& args, const std::string& env = "") {
    const std::string store = Temp("store.db");
    std::remove(store.c_str());
    std::vector<std::string> argv = {"--store", store};
    std::istringstream words(args);
    for (std::string w; words >> w;) argv.push_back(w);
    std::vector<std::string> vars;
    if (!env.empty()) vars.push_back(env);
    const app_test::Outcome o = app_test::RunApp(argv, vars, 120);
    return {o.timedOut ? -1 : o.status, o.out, o.err};
}

int CountLines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Width and height from a PNG's header; false if it is not one.
bool PngSize(const std::string& path, int& w, int& h) {
    const std::string d = Slurp(path);
    if (d.size() < 24 || d.compare(1, 3, "PNG") != 0) return false;
    auto be = [&](size_t i) {
        return (static_cast<uint8_t>(d[i]) << 24) | (static_cast<uint8_t>(d[i + 1]) << 16) |
               (static_cast<uint8_t>(d[i + 2]) << 8) | static_cast<uint8_t>(d[i + 3]);
    };
    w = static_cast<int>(be(16));
    h = static_cast<int>(be(20));
    return true;
}

TEST(Flags, OneLineForAFlagThatCannotApply) {
    const std::string rec = Temp("empty.rec");
    std::ofstream(rec) << "# nothing\n";
    const std::string shot = Temp("notes.png");
    struct Case {
        std::string args;
        std::string note;  // "" : nothing to say
    } cases[] = {
        {"--headless --frames 3", ""},
        {"--headless --frames 3 --bot --runs 1 --bot-quits-after 2", ""},
        {"--headless --frames 3 --bot --replay " + rec,
         "--bot is ignored: --replay gives the input"},
        {"--headless --frames 3 --runs 2", "--runs counts the bot's runs: ignored without --bot"},
        // An ignored --runs is no limit: the usual one still ends the run.
        {"--headless --runs 2 --replay " + rec,
         "--runs counts the bot's runs: ignored without --bot"},
        {"--headless --frames 3 --bot-quits-after 2",
         "--bot-quits-after steers the bot: ignored without --bot"},
        {"--headless --frames 3 --timings",
         "--timings measures a window's frames: ignored with --headless"},
        {"--screenshot " + shot + " --frames 2 --timings",
         "--timings measures a window's frames: ignored with --screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = RunGame(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        if (c.note.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err, "coopdash: " + c.note + "\n");
        }
    }
}

TEST(Flags, BadValuesAreRefusedInOneLine) {
    for (const char* args : {"--size 12x", "--size 100x5", "--size x400", "--size 640x480x2",
                             "--runs", "--bot-quits-after soon"}) {
        SCOPED_TRACE(args);
        const Result r = RunGame(std::string("--headless --frames 1 ") + args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(CountLines(r.err), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Every mode opens the loading scene unless --scene says otherwise.
TEST(Flags, EveryModeOpensTheLoadingScene) {
    const Result headless = RunGame("--headless --frames 2");
    EXPECT_NE(headless.out.find("scene Loading_Scene"), std::string::npos) << headless.out;
    const Result elsewhere = RunGame("--headless --frames 2 --scene Game_Scene");
    EXPECT_NE(elsewhere.out.find("scene Game_Scene"), std::string::npos) << elsewhere.out;
    for (const char* mode : {"--headless", ""}) {
        const Result bot =
            RunGame(std::string(mode) + " --frames 2 --bot", *mode ? "" : kWindowEnv);
        EXPECT_EQ(bot.code, 0) << mode << bot.err;
        EXPECT_NE(bot.out.find(" scene Loading_Scene\n"), std::string::npos) << mode << bot.out;
    }
}

// A screenshot of a bot run at frame N, at another size.
TEST(Flags, ScreenshotOfABotRunAtAnySize) {
    const std::string shot = Temp("bot.png");
    std::remove(shot.c_str());
    const Result r =
        RunGame("--screenshot " + shot + " --scene Game_Scene --bot --frames 90 --size 360x640");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(frame 90)"), std::string::npos) << r.out;
    int w = 0, h = 0;
    ASSERT_TRUE(PngSize(shot, w, h));
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
}

// In a window the limits end the session, the bot plays, and what it played can be recorded
// and replayed to the same events.
TEST(Flags, WindowHonoursLimitsBotRecordReplayAndEvents) {
    const std::string rec = Temp("window.rec");
    std::remove(rec.c_str());
    const std::string common = "--scene Game_Scene --frames 240 --fixed-dt 0.0166667 --events ";
    const Result played = RunGame(common + "--bot --record " + rec + " --size 300x520", kWindowEnv);
    if (played.code == 1 && played.err.find("--headless") != std::string::npos)
        GTEST_SKIP() << "no display: " << played.err;
    ASSERT_EQ(played.code, 0) << played.err;
    const bool moved = played.err.find("lane change") != std::string::npos ||
                       played.err.find("jump at") != std::string::npos ||
                       played.err.find("slide at") != std::string::npos;
    EXPECT_TRUE(moved) << "the bot swiped:\n" << played.err;
    EXPECT_NE(Slurp(rec).find(": "), std::string::npos) << "the bot's input was recorded";

    const Result replayed = RunGame(common + "--replay " + rec + " --size 300x520", kWindowEnv);
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, played.err);
}

}  // namespace
