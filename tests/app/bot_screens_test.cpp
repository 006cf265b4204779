// The whole app played by the bot from a fresh install, headless, at the screen shapes a
// player may have: it goes through the consent, the intro, runs, the chest, the shop and both
// full-screen advertisements by taps a player could give, and no control it wants is ever off
// the screen or under something else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_app.h"

namespace {

struct ScreenSize {
    const char* name;
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) {
    *os << s.name;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The lines the game said about itself ("coopdash: ..."), for a failure's message.
std::string OwnLines(const std::string& err) {
    std::string out;
    for (size_t at = err.find("coopdash: "); at != std::string::npos;
         at = err.find("coopdash: ", at + 1))
        out += err.substr(at, err.find('\n', at) - at + 1);
    return out;
}

class BotScreens : public ::testing::TestWithParam<ScreenSize> {};

TEST_P(BotScreens, TheWholeAppByTapsAPlayerCouldGive) {
    const ScreenSize& s = GetParam();
    const std::string store =
        ::testing::TempDir() + "coopdash_bot_" + s.name + "_" + std::to_string(getpid()) + ".db";
    std::remove(store.c_str());
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const app_test::Outcome o =
        app_test::RunApp({"--headless", "--bot", "--bot-quits-after", "15", "--seconds", "400",
                          "--size", size, "--events", "--store", store},
                         {}, 300);
    std::remove(store.c_str());
    ASSERT_FALSE(o.timedOut);
    EXPECT_EQ(o.status, 0) << OwnLines(o.err);
    EXPECT_EQ(o.err.find("coopdash: bot: "), std::string::npos) << OwnLines(o.err);
    // The bot's taps are on stdout, the game's events on stderr.
    for (const char* tap : {" tap Accept\n", " tap Skip\n", " tap Chest\n", " tap Store\n",
                            " tap ShopClose\n", " tap GO\n", " tap Rewarded\n", " tap Menu\n"})
        EXPECT_GT(Count(o.out, tap), 0) << "no \"" << tap << "\" on the " << size << " screen";
    const int interstitials = Count(o.err, " ad interstitial shown\n");
    const int rewarded = Count(o.err, " ad rewarded shown\n");
    EXPECT_GT(interstitials, 0) << "no interstitial on the " << size << " screen";
    EXPECT_GT(rewarded, 0) << "no rewarded video on the " << size << " screen";
    // Every advertisement but one still on screen at the end was closed by a tap.
    EXPECT_GE(Count(o.out, " tap AdClose\n"), interstitials + rewarded - 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, BotScreens,
                         ::testing::Values(ScreenSize{"Landscape1920x1080", 1920, 1080},
                                           ScreenSize{"Landscape800x600", 800, 600},
                                           ScreenSize{"Landscape2560x1440", 2560, 1440},
                                           ScreenSize{"Landscape2532x1170", 2532, 1170},
                                           ScreenSize{"Portrait1080x2340", 1080, 2340},
                                           ScreenSize{"Portrait540x960", 540, 960}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
