// The whole-app bot by keys only and by a game controller only: it moves the focus to each
// control and presses it, never a pointer, and still goes round the whole app (consent,
// intro, the lesson run, menu, a purchase, the chest and both full-screen ads) at a portrait
// and a landscape size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../app/run_app.h"

namespace {

TEST(BotInput, KeysOrPadAloneGoRoundTheWholeApp) {
    struct Case {
        const char* input;
        const char* size;
        const char* press;  // how the bot's notes name a press
    } cases[] = {{"keys", "540x960", "enter "},
                 {"keys", "1920x1080", "enter "},
                 {"pad", "540x960", "press A on "},
                 {"pad", "1920x1080", "press A on "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " at " + c.size);
        const std::string store = testing::TempDir() + "coopdash_bot_input_" +
                                  std::to_string(getpid()) + "_" + c.input + c.size + ".db";
        const app_test::Outcome o = app_test::RunApp(
            {"--headless", "--bot", "--bot-input", c.input, "--bot-quits-after", "15", "--seconds",
             "400", "--events", "--size", c.size, "--store", store, "--sound-cache", "off"},
            {}, 300);
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((store + suffix).c_str());
        ASSERT_EQ(o.status, 0) << o.err;
        const std::string said = o.out + o.err;
        for (const std::string& what :
             {std::string(c.press) + "Accept", std::string(c.press) + "Skip",
              std::string("run 1 in FirstLaunchGame_Scene"), std::string(c.press) + "Store",
              std::string(c.press) + "Buy", std::string(c.press) + "Chest",
              std::string(c.press) + "AdClose", std::string("ad interstitial shown"),
              std::string("ad rewarded shown")})
            EXPECT_NE(said.find(what), std::string::npos) << "no \"" << what << "\"";
        EXPECT_EQ(said.find(" tap "), std::string::npos) << "a pointer tap";
    }
}

}  // namespace
