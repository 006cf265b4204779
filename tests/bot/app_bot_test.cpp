// The whole-app bot finds its way through a small app of stand-in scenes with the agreed
// control names, around the real game scene, by pointer taps only.
#include "bot/app_bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../support/runtime_support.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"

namespace {

using rt::ui::Anchor;
using rt::ui::At;
using rt::ui::Fill;

// Stand-ins for the loading, intro and menu scenes: just the controls the bot looks for.
struct FakeApp {
    rt::Runtime runtime{testsupport::RunOptions(7)};
    std::map<std::string, int> clicks;  // by control name
    bool menuRatePanel = true;          // the first menu shows a rating panel over "GO"
    bool goInteractable = true;

    FakeApp() {
        scenes::RegisterAll(runtime.scenes);
        auto game = [](rt::Scene& s, const std::function<void(float)>& progress) {
            scenes::GameSceneOptions opt;
            opt.visuals = false;
            scenes::BuildGameScene(s, opt, progress);
        };
        runtime.scenes.Register(scenes::kGame, game);
        runtime.scenes.Register(scenes::kFirstLaunchGame, game);
        runtime.scenes.Register(scenes::kLoading, [this](rt::Scene& s, const auto&) {
            rt::GameObject& root = rt::ui::MakeCanvas(s, "Canvas").gameObject();
            rt::ui::ProgressBar(root, "LoadingBar", At(Anchor::Bottom, {0, 200}, {800, 60}),
                                rt::ui::colors::kGreen);
            auto& panel = rt::ui::Panel(root, "ConditionsPanel", Fill(), rt::ui::colors::kPanel);
            Button(panel.gameObject(), "Accept", scenes::kFirstLaunch);
        });
        runtime.scenes.Register(scenes::kFirstLaunch, [this](rt::Scene& s, const auto&) {
            rt::GameObject& root = rt::ui::MakeCanvas(s, "Canvas").gameObject();
            Button(root, "Skip", scenes::kFirstLaunchGame, Fill());
        });
        runtime.scenes.Register(scenes::kMainMenu, [this](rt::Scene& s, const auto&) {
            rt::GameObject& root = rt::ui::MakeCanvas(s, "Canvas").gameObject();
            Button(root, "GO", scenes::kGame).setInteractable(goInteractable);
            Button(root, "Store", nullptr, At(Anchor::Top, {0, -200}, {300, 150}));
            if (!menuRatePanel) return;
            menuRatePanel = false;
            auto& rate = rt::ui::Panel(root, "RatePanel", Fill(), rt::ui::colors::kPanel);
            rt::GameObject* panel = &rate.gameObject();
            rt::ui::TextButton(*panel, "RateClose", "X",
                               At(Anchor::TopRight, {-40, -40}, {120, 120}), rt::ui::colors::kRed,
                               [this, panel] {
                                   ++clicks["RateClose"];
                                   panel->SetActive(false);
                               });
        });
    }

    // A button that counts its clicks and, given a scene, loads it.
    rt::Button& Button(rt::GameObject& parent, const char* name, const char* loads,
                       const rt::ui::Place& place = At(Anchor::Center, {0, 0}, {500, 160})) {
        return rt::ui::TextButton(parent, name, name, place, rt::ui::colors::kGreen,
                                  [this, name, loads] {
                                      ++clicks[name];
                                      if (loads) runtime.scenes.LoadSceneAsync(loads);
                                  });
    }

    // Runs with the bot until the game clock reaches `seconds`; the bot's notes by frame.
    std::vector<std::string> Play(AppBot& bot, double seconds) {
        std::vector<std::string> notes;
        bot.note = [&](const std::string& line) { notes.push_back(line); };
        runtime.scenes.LoadNow(scenes::kLoading);
        rt::HeadlessOptions ho;
        ho.gameSeconds = seconds;
        rt::RunHeadless(runtime, &bot, ho);
        return notes;
    }
};

size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

TEST(AppBot, GoesRoundTheWholeAppByTaps) {
    FakeApp app;
    AppBot bot(11);
    bot.letGoAfter = 2.0;
    const std::vector<std::string> notes = app.Play(bot, 150.0);

    const std::vector<std::string>& scenes = bot.scenesPassed();
    ASSERT_GE(scenes.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + 3),
              (std::vector<std::string>{scenes::kLoading, scenes::kFirstLaunch,
                                        scenes::kFirstLaunchGame}));
    EXPECT_TRUE(scenes[3] == scenes::kGame || scenes[3] == scenes::kMainMenu) << scenes[3];
    // Every control that leaves a scene was tapped once per visit: no double taps.
    EXPECT_EQ(app.clicks["Accept"], 1);
    EXPECT_EQ(app.clicks["Skip"], 1);
    const auto visits = [&](const char* name) {
        return static_cast<int>(std::count(scenes.begin(), scenes.end(), name));
    };
    EXPECT_EQ(app.clicks["GO"], visits(scenes::kMainMenu) - (scenes.back() == scenes::kMainMenu));
    // One look into the shop a menu visit (this stand-in's shop never opens).
    EXPECT_LE(app.clicks["Store"], visits(scenes::kMainMenu));
    EXPECT_GE(app.clicks["Store"], visits(scenes::kMainMenu) - 1);
    // The rating panel shields "GO": it is closed first.
    EXPECT_EQ(app.clicks["RateClose"], 1);
    if (visits(scenes::kMainMenu) > 0) {
        EXPECT_LT(IndexOf(notes, "tap RateClose"), IndexOf(notes, "tap GO"));
    }

    // Runs end and both ways out of the results panel are taken.
    EXPECT_GE(bot.runsEnded(), 4);
    EXPECT_NE(IndexOf(notes, "tap Restart"), notes.size());
    EXPECT_NE(IndexOf(notes, "tap Menu"), notes.size());
    EXPECT_EQ(bot.runs().front().scene, scenes::kFirstLaunchGame);
    for (const AppBot::RunRecord& r : bot.runs()) {
        if (!r.ended) continue;
        EXPECT_GT(r.score, 0) << r.scene;
        EXPECT_GT(r.seconds, 2.0) << "the bot steered for the first 2 s";
    }
}

TEST(AppBot, SameSeedSameTrip) {
    FakeApp a, b;
    AppBot botA(5), botB(5);
    botA.letGoAfter = botB.letGoAfter = 1.0;
    EXPECT_EQ(a.Play(botA, 80.0), b.Play(botB, 80.0));
}

// A control that cannot take the tap is waited on, never tapped.
TEST(AppBot, WaitsOnControlsThatCannotTakeATap) {
    struct Case {
        const char* what;
        bool interactable;
        bool covered;
    } cases[] = {{"not interactable", false, false}, {"covered by a panel", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeApp app;
        app.menuRatePanel = false;
        app.goInteractable = c.interactable;
        app.runtime.scenes.LoadNow(scenes::kMainMenu);
        rt::GameObject* go = app.runtime.scene().Find("GO");
        ASSERT_NE(go, nullptr);
        if (c.covered) {
            rt::GameObject& root = *go->parent();
            rt::ui::Panel(root, "Curtain", Fill(), rt::ui::colors::kDim, 0.0f, false);
        }
        AppBot bot;
        bot.shopAndChest = false;
        rt::HeadlessOptions ho;
        ho.frames = 120;
        rt::RunHeadless(app.runtime, &bot, ho);
        EXPECT_EQ(app.clicks["GO"], 0);
        EXPECT_EQ(app.runtime.scene().name(), scenes::kMainMenu);
        // Once the control can take it, the tap comes.
        if (c.covered)
            app.runtime.scene().Find("Curtain")->SetActive(false);
        else
            go->GetComponent<rt::Button>()->setInteractable(true);
        rt::RunHeadless(app.runtime, &bot, ho);
        EXPECT_EQ(app.clicks["GO"], 1);
        EXPECT_EQ(app.runtime.scene().name(), scenes::kGame);
    }
}

// A control a player could not tap is never tapped: one that stays off the screen or under
// a panel for longer than the bot's patience fails the run in one line; one that comes into
// view in time is tapped.
TEST(AppBot, FailsTheRunOnAControlNoPlayerCouldTap) {
    struct Case {
        const char* what;
        Vector2 offset;     // GO moved by this many canvas units from the middle
        bool curtain;       // a panel drawn over it
        double blockedFor;  // seconds it stays so (0: for good)
        const char* fault;  // the line the run fails with ("": it does not)
    } cases[] = {
        {"below the screen",
         {0, -1400},
         false,
         0,
         "bot: \"GO\" in MainMenu_Scene is off the 540x960 screen (its rect 145,-260 250x80)"},
        {"half off the side",
         {450, 0},
         false,
         0,
         "bot: \"GO\" in MainMenu_Scene is off the 540x960 screen (its rect 370,440 250x80)"},
        {"under a panel",
         {0, 0},
         true,
         0,
         "bot: \"GO\" in MainMenu_Scene is covered by \"Curtain\" on the 540x960 screen"},
        {"back on the screen in time", {0, -1400}, false, 2.0, ""},
        {"uncovered in time", {0, 0}, true, 2.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeApp app;
        app.menuRatePanel = false;
        app.runtime.scenes.LoadNow(scenes::kMainMenu);
        rt::GameObject* go = app.runtime.scene().Find("GO");
        ASSERT_NE(go, nullptr);
        rt::UiRect& place = *go->GetComponent<rt::UiRect>();
        place.anchoredPosition = c.offset;
        rt::GameObject* curtain = c.curtain ? &rt::ui::Panel(*go->parent(), "Curtain", Fill(),
                                                             rt::ui::colors::kDim, 0.0f, false)
                                                   .gameObject()
                                            : nullptr;
        AppBot bot;
        bot.shopAndChest = false;
        std::vector<std::string> faults;
        bot.onFault = [&](const std::string& line) { faults.push_back(line); };
        rt::HeadlessOptions ho;
        ho.frames = c.blockedFor > 0 ? static_cast<uint64_t>(c.blockedFor * 60) : 600;
        rt::RunHeadless(app.runtime, &bot, ho);
        if (c.blockedFor > 0) {
            place.anchoredPosition = {0, 0};
            if (curtain) curtain->SetActive(false);
            ho.frames = 120;
            rt::RunHeadless(app.runtime, &bot, ho);
        }
        if (*c.fault == '\0') {
            EXPECT_EQ(faults, std::vector<std::string>{});
            EXPECT_EQ(bot.fault(), "");
            EXPECT_EQ(app.clicks["GO"], 1);
            EXPECT_EQ(app.runtime.scene().name(), scenes::kGame);
            continue;
        }
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0], c.fault);
        EXPECT_EQ(bot.fault(), c.fault);
        // Once failed it taps nothing, even what comes into view.
        place.anchoredPosition = {0, 0};
        if (curtain) curtain->SetActive(false);
        ho.frames = 120;
        rt::RunHeadless(app.runtime, &bot, ho);
        EXPECT_EQ(app.clicks["GO"], 0);
        EXPECT_EQ(app.runtime.scene().name(), scenes::kMainMenu);
    }
}

// With no one told, a failed run says its line on stderr and ends the process.
TEST(AppBotDeathTest, AFailedRunEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto play = [] {
        FakeApp app;
        app.menuRatePanel = false;
        app.runtime.scenes.LoadNow(scenes::kMainMenu);
        app.runtime.scene().Find("GO")->GetComponent<rt::UiRect>()->anchoredPosition =
            Vector2(0, -1400);
        AppBot bot;
        bot.shopAndChest = false;
        rt::HeadlessOptions ho;
        ho.frames = 600;
        rt::RunHeadless(app.runtime, &bot, ho);
    };
    EXPECT_EXIT(play(), ::testing::ExitedWithCode(1),
                "^coopdash: bot: \"GO\" in MainMenu_Scene is off the 540x960 screen \\(its "
                "rect 145,-260 250x80\\)\n$");
}

// A tap that starts a load is not repeated while the scene is built in the background.
TEST(AppBot, TapsOnceWhileTheNextSceneLoads) {
    FakeApp app;
    app.menuRatePanel = false;
    app.runtime.scenes.synchronous = false;
    app.runtime.scenes.Register(scenes::kGame, [](rt::Scene& s, const auto& progress) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        s.CreateObject("Loaded");
        progress(1.0f);
    });
    app.runtime.scenes.LoadNow(scenes::kMainMenu);
    AppBot bot;
    for (int i = 0; i < 100000 && app.runtime.scene().name() != scenes::kGame; ++i) {
        app.runtime.Frame(1.0 / 60, bot.Next(app.runtime));
        if (app.runtime.scenes.pending() && !app.runtime.scenes.pending()->isDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(app.runtime.scene().name(), scenes::kGame);
    EXPECT_EQ(app.clicks["GO"], 1);
}

}  // namespace
