// Background loading as the window uses it: a first scene built on the loader thread and
// installed before the first frame, a scene's text baked with it, and the asset warm-up with
// and without a thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../support/runtime_support.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "procedural/warmup.h"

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

}  // namespace
