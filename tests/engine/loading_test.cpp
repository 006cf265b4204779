// Background loading as the window uses it: a first scene built on the loader thread and
// installed before the first frame, a scene's text baked with it, and the asset warm-up with
// and without a thread. Scenes built ahead a slice a frame with synchronous loads, and the
// notes a frame keeps of what it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../support/runtime_support.h"
#include "bot/app_bot.h"
#include "common/event_log.h"
#include "platform/ads.h"
#include "platform/driver.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "procedural/warmup.h"
#include "scenes/scenes.h"

namespace {

rt::RuntimeOptions Threaded() {
    rt::RuntimeOptions o = testsupport::RunOptions();
    o.synchronousLoads = false;
    return o;
}

TEST(FirstSceneInBackground, FinishPendingInstallsItBeforeAnyFrame) {
    rt::Runtime runtime(Threaded());
    bool builtOnAnotherThread = false;
    const std::thread::id frameThread = std::this_thread::get_id();
    runtime.scenes.Register("First", [&](rt::Scene& s, const auto& progress) {
        builtOnAnotherThread = std::this_thread::get_id() != frameThread;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rt::GameObject& canvas = rt::ui::MakeCanvas(s, "Canvas").gameObject();
        rt::ui::Label(canvas, "Title", "HELLO", rt::ui::Fill(), 77.0f);
        progress(1.0f);
    });
    auto op = runtime.scenes.LoadSceneAsync("First");
    ASSERT_TRUE(op);
    runtime.scenes.FinishPending();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(builtOnAnotherThread, rt::kWorkerThreads);
    EXPECT_EQ(runtime.scene().name(), "First");
    EXPECT_EQ(runtime.time.frameCount(), 0u);
    EXPECT_NE(runtime.scene().Find("Title"), nullptr);
    // Nothing under way: nothing happens.
    const uint64_t installed = runtime.scenesInstalled();
    runtime.scenes.FinishPending();
    EXPECT_EQ(runtime.scenesInstalled(), installed);
}

// A scene built in the background waits for the switch hook; a synchronous load does not.
TEST(FirstSceneInBackground, SwitchWaitsUntilTheHookIsReady) {
    if (!rt::kWorkerThreads) GTEST_SKIP() << "no threads in this build";
    rt::Runtime runtime(Threaded());
    runtime.scenes.Register("Next", [](rt::Scene& s, const auto&) { s.CreateObject("Fresh"); });
    int asked = 0;
    runtime.scenes.beforeSwitch = [&](rt::Scene& next) {
        EXPECT_EQ(next.name(), "Next");
        return ++asked >= 3;
    };
    auto op = runtime.scenes.LoadSceneAsync("Next");
    for (int i = 0; i < 20000 && asked == 0; ++i) {
        runtime.Frame(1.0 / 60, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(asked, 1) << "the load was built";
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(op->progress(), 0.9f);
    runtime.Frame(1.0 / 60, {});
    EXPECT_FALSE(op->isDone());
    runtime.Frame(1.0 / 60, {});
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(runtime.scene().name(), "Next");

    runtime.scenes.synchronous = true;
    asked = 0;
    op = runtime.scenes.LoadSceneAsync("Next");
    runtime.Frame(1.0 / 60, {});
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(asked, 0);
}

TEST(AssetWarmup, WithoutAThreadOnePiecePerStep) {
    procedural::AssetWarmup warmup(false);
    EXPECT_FALSE(warmup.done());
    int steps = 0;
    while (!warmup.Step() && steps < 1000) ++steps;
    EXPECT_TRUE(warmup.done());
    EXPECT_GE(steps, 1) << "the pieces are spread over more than one step";
    EXPECT_TRUE(warmup.Step()) << "done stays done";
    EXPECT_NE(scenes::GetGameSounds().gameMusic, nullptr);
}

TEST(AssetWarmup, OnAThreadFinishesByItself) {
    if (!rt::kWorkerThreads) GTEST_SKIP() << "no threads in this build";
    auto warmup = std::make_unique<procedural::AssetWarmup>(true);
    for (int i = 0; i < 20000 && !warmup->done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(warmup->done());
    EXPECT_TRUE(warmup->Step());
    // Destroying it while its worker still runs waits for the worker.
    warmup = std::make_unique<procedural::AssetWarmup>(true);
    warmup.reset();
}

// A frame's notes: the first kMax kept, labels cut to fit, the list cleared by each frame.
TEST(FrameNotes, KeepTheFirstFewCutToFitAndLastOneFrame) {
    rt::FrameNotes notes;
    for (int i = 0; i < rt::FrameNotes::kMax + 3; ++i) notes.Add(i, "note %d", i);
    ASSERT_EQ(notes.size(), rt::FrameNotes::kMax);
    EXPECT_EQ(notes[rt::FrameNotes::kMax - 1].label,
              "note " + std::to_string(rt::FrameNotes::kMax - 1));
    const std::string longLabel(200, 'x');
    notes.Clear();
    notes.Add(1.25, "%s", longLabel.c_str());
    EXPECT_EQ(std::strlen(notes[0].label), size_t(rt::FrameNotes::kLabel - 1));
    notes.Clear();
    notes.Add(1.25, "one");
    notes.Add(10.0, "two");
    char text[32];
    notes.Format(text, sizeof(text));
    EXPECT_STREQ(text, "one 1.2 ms, two 10.0 ms");
    notes.Format(text, 8);
    EXPECT_STREQ(text, "one 1.2");

    rt::Runtime runtime(testsupport::RunOptions());
    runtime.scenes.Register("Next", [](rt::Scene& s, const auto&) { s.CreateObject("Fresh"); });
    runtime.scenes.LoadNow("Next");
    auto has = [&](const char* label) {
        for (int i = 0; i < runtime.notes.size(); ++i)
            if (std::string(runtime.notes[i].label) == label) return true;
        return false;
    };
    EXPECT_TRUE(has("scene build Next"));
    EXPECT_TRUE(has("destroy old Empty"));
    EXPECT_TRUE(has("go live Next"));
    runtime.Frame(1.0 / 60, {});
    EXPECT_FALSE(has("scene build Next")) << "a frame keeps only its own notes";
}

// Builds counted by scene name, each making `objects` objects.
struct CountedScenes {
    std::vector<std::string> built;
    void Register(rt::Runtime& runtime, const std::string& name, int objects) {
        runtime.scenes.Register(name, [this, name, objects](rt::Scene& s, const auto&) {
            built.push_back(name);
            for (int i = 0; i < objects; ++i) s.CreateObject(name + std::to_string(i));
        });
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(built.begin(), built.end(), name));
    }
};

TEST(WarmAhead, BuildsEachSceneNotBuiltYetOnceAnObjectAFrameAndNeverShowsIt) {
    if (!rt::kWorkerThreads) GTEST_SKIP() << "no threads in this build";
    rt::Runtime runtime(testsupport::RunOptions());
    CountedScenes counted;
    counted.Register(runtime, "A", 3);
    counted.Register(runtime, "B", 2);
    counted.Register(runtime, "First", 1);
    runtime.scenes.LoadNow("First");
    runtime.scenes.warmAhead = true;
    const int perFrame = rt::SceneManager::kWarmObjectsPerFrame;
    const int frames = (3 + 2 + perFrame - 1) / perFrame;
    for (int i = 0; i < frames; ++i) {
        EXPECT_FALSE(runtime.scenes.warmed()) << "frame " << i;
        runtime.Frame(1.0 / 60, {});
        EXPECT_EQ(runtime.scene().name(), "First");
    }
    EXPECT_TRUE(runtime.scenes.warmed());
    EXPECT_EQ(counted.Count("A"), 1);
    EXPECT_EQ(counted.Count("B"), 1);
    EXPECT_EQ(counted.Count("First"), 1) << "the running scene is not built again";
    EXPECT_FALSE(runtime.scenes.WarmStep());
    runtime.scenes.LoadSceneAsync("A");
    EXPECT_EQ(counted.Count("A"), 2) << "a load still builds its own scene";
    runtime.Frame(1.0 / 60, {});
    EXPECT_EQ(runtime.scene().name(), "A");
}

TEST(WarmAhead, AScenesLoadWhileACopyIsHalfMadeAndTheEndOfTheRuntimeDoNotWait) {
    if (!rt::kWorkerThreads) GTEST_SKIP() << "no threads in this build";
    CountedScenes counted;
    {
        rt::Runtime runtime(testsupport::RunOptions());
        counted.Register(runtime, "Big", 50);
        counted.Register(runtime, "Other", 50);
        counted.Register(runtime, "Small", 1);
        runtime.scenes.LoadNow("Small");
        runtime.scenes.warmAhead = true;
        runtime.Frame(1.0 / 60, {});
        runtime.scenes.LoadSceneAsync("Big");  // its copy is half made
        EXPECT_EQ(counted.Count("Big"), 2);
        runtime.Frame(1.0 / 60, {});
        EXPECT_EQ(runtime.scene().name(), "Big");
        EXPECT_EQ(runtime.scene().objectCount(), 50u);
    }
    // The copy under way was finished; the one not begun was left out.
    EXPECT_EQ(counted.Count("Big"), 2);
    EXPECT_EQ(counted.Count("Other"), 0);
}

// The whole app played by the bot, its events logged with their frames.
std::vector<std::string> BotTrip(bool warmAhead, double seconds) {
    rt::Runtime runtime(testsupport::RunOptions(1));
    runtime.SetService(std::make_unique<rt::AdService>(runtime));
    scenes::RegisterAll(runtime.scenes);
    runtime.scenes.warmAhead = warmAhead;
    AppBot bot(1);
    bot.letGoAfter = 3.0;
    std::vector<std::string> log;
    auto add = [&](const std::string& line) {
        log.push_back(std::to_string(runtime.time.frameCount()) + " " + line);
    };
    events::SetSink(add);
    bot.note = [&](const std::string& line) { add("bot: " + line); };
    runtime.scenes.LoadNow(scenes::kLoading);
    rt::HeadlessOptions ho;
    ho.gameSeconds = seconds;
    rt::RunHeadless(runtime, &bot, ho, {});
    events::SetSink({});
    log.push_back("scenes " + std::to_string(bot.scenesPassed().size()));
    return log;
}

TEST(WarmAhead, TheAppPlaysTheSameRunWithScenesBuiltAhead) {
    if (!rt::kWorkerThreads) GTEST_SKIP() << "no threads in this build";
    const std::vector<std::string> plain = BotTrip(false, 90.0);
    const std::vector<std::string> warmed = BotTrip(true, 90.0);
    ASSERT_GT(plain.size(), 20u);
    EXPECT_EQ(plain, warmed);
}

}  // namespace
