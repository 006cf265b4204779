// Background loading as the window uses it: a first scene built on the loader thread and
// installed before the first frame, a scene's text baked with it, and the asset warm-up with
// and without a thread. Scenes built ahead a slice a frame with synchronous loads, and the
// notes a frame keeps of what it did.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "procedural/clothes.h"
#include "procedural/sounds.h"
#include "procedural/ui_icons.h"
#include "procedural/warmup.h"
#include "scenes/scenes.h"

namespace {

// Checks work done ahead of need: scenes built on a loader thread, sounds and pictures made in
// small pieces, and the notes a frame keeps about such work. Threaded() turns synchronous loads
// off for the tests that watch a background build; others use the plain options. Loads are driven
// by stepping frames or by FinishPending, and loops that wait for a worker sleep between tries and
// give up after a fixed count. Finished art outlives the runtime that made it, which the last test
// relies on when it plays the app twice and compares the logs.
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
        // Keeps the build busy for a while, so that FinishPending is likely to be called while it
        // is still under way and has to wait for it.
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
    // In a build without worker threads the scene is built on the calling thread, so the expected
    // answer is the constant and not simply true.
    EXPECT_EQ(builtOnAnotherThread, rt::kWorkerThreads);
    EXPECT_EQ(runtime.scene().name(), "First");
    // The scene went in without a frame being run.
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
    // Refuses twice and agrees on the third call. The counter shows how often the runtime asked.
    runtime.scenes.beforeSwitch = [&](rt::Scene& next) {
        EXPECT_EQ(next.name(), "Next");
        return ++asked >= 3;
    };
    auto op = runtime.scenes.LoadSceneAsync("Next");
    // Stops at the first question. Since the hook is asked once in a frame, the count is exactly 1
    // here, and the two frames below bring the second refusal and then the consent.
    for (int i = 0; i < 20000 && asked == 0; ++i) {
        runtime.Frame(1.0 / 60, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(asked, 1) << "the load was built";
    EXPECT_FALSE(op->isDone());
    // The scene is fully built but not yet in place, and progress stays at 0.9 until the switch.
    EXPECT_EQ(op->progress(), 0.9f);
    runtime.Frame(1.0 / 60, {});
    EXPECT_FALSE(op->isDone());
    runtime.Frame(1.0 / 60, {});
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(runtime.scene().name(), "Next");

    runtime.scenes.synchronous = true;
    // Reset so that the zero checked below proves the hook was not asked. Had it been, it would
    // have refused and the load would not be done after one frame.
    asked = 0;
    op = runtime.scenes.LoadSceneAsync("Next");
    runtime.Frame(1.0 / 60, {});
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(asked, 0);
}

TEST(AssetWarmup, WithoutAThreadOnePiecePerStep) {
    procedural::AssetWarmup warmup(false);
    EXPECT_FALSE(warmup.done());
    // Counts the calls that left work to do. A count of 1 or more means that at least two calls
    // were needed; the cap of 1000 ends the loop if the work never finishes.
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
    // Polls done() without calling Step, so any progress comes from the worker alone. The loop
    // waits at least 20 seconds before giving up.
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
    // Offers three notes more than fit. The later ones are dropped rather than pushing out the
    // earlier, so the last label kept is number kMax - 1.
    for (int i = 0; i < rt::FrameNotes::kMax + 3; ++i) notes.Add(i, "note %d", i);
    ASSERT_EQ(notes.size(), rt::FrameNotes::kMax);
    EXPECT_EQ(notes[rt::FrameNotes::kMax - 1].label,
              "note " + std::to_string(rt::FrameNotes::kMax - 1));
    const std::string longLabel(200, 'x');
    notes.Clear();
    notes.Add(1.25, "%s", longLabel.c_str());
    // The label's storage includes the closing zero, which leaves kLabel - 1 characters for text.
    EXPECT_EQ(std::strlen(notes[0].label), size_t(rt::FrameNotes::kLabel - 1));
    notes.Clear();
    notes.Add(1.25, "one");
    notes.Add(10.0, "two");
    char text[32];
    notes.Format(text, sizeof(text));
    // 1.25 is exact in binary, so rounding to one decimal is a true tie and goes to the even
    // digit, 1.2.
    EXPECT_STREQ(text, "one 1.2 ms, two 10.0 ms");
    // Eight bytes hold seven characters and the closing zero, so the text is cut after "one 1.2".
    notes.Format(text, 8);
    EXPECT_STREQ(text, "one 1.2");

    rt::Runtime runtime(testsupport::RunOptions());
    runtime.scenes.Register("Next", [](rt::Scene& s, const auto&) { s.CreateObject("Fresh"); });
    runtime.scenes.LoadNow("Next");
    // Turns the label into a string so that the text is compared and not the addresses.
    auto has = [&](const char* label) {
        for (int i = 0; i < runtime.notes.size(); ++i)
            if (std::string(runtime.notes[i].label) == label) return true;
        return false;
    };
    EXPECT_TRUE(has("scene build Next"));
    EXPECT_TRUE(has("destroy old Empty"));
    EXPECT_TRUE(has("go live Next"));
    // The load ran outside a frame, so its notes stayed until this frame cleared the list.
    runtime.Frame(1.0 / 60, {});
    EXPECT_FALSE(has("scene build Next")) << "a frame keeps only its own notes";
}

// FNV-1a over the pixels and the size.
uint64_t PictureHash(const rt::ImagePtr& img) {
    // The start value and the multiplier are tied to the stored hashes below; changing either
    // would break all of them.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : img->rgba) h = (h ^ b) * 1099511628211ull;
    // Width goes into the upper 32 bits and height into the lower, so pictures with the same bytes
    // but swapped sides hash differently.
    return h ^ (uint64_t(img->width) << 32 | uint64_t(img->height));
}

// The pictures as they were when each was made in one call.
TEST(ArtAhead, PicturesMadeInPiecesMatchThoseMadeAtOnce) {
    const struct {
        icons::Icon icon;
        rt::ImagePtr (*cached)();
        uint64_t hash;
    } iconCases[] = {{icons::Icon::SoundOn, icons::SoundOn, 0xb9c0b8f8f440fe83ull},
                     {icons::Icon::SoundOff, icons::SoundOff, 0x9d09ce00a7a209c3ull},
                     {icons::Icon::Star, icons::Star, 0x5410d74a084013e3ull},
                     {icons::Icon::Gift, icons::Gift, 0x85dc2bd0cd376713ull},
                     {icons::Icon::Shirt, icons::Shirt, 0x32cc900bd67c9c3bull},
                     {icons::Icon::Trophy, icons::Trophy, 0x87c815a53689953bull}};
    for (const auto& c : iconCases) {
        const int i = static_cast<int>(c.icon);
        EXPECT_EQ(PictureHash(icons::Draw(c.icon, 128)), c.hash) << "icon " << i;
        // The pixels must not depend on how many rows are drawn at a time: single rows, bands of 7
        // and the usual band size all have to give the same hash.
        for (int rows : {1, 7, icons::kBandRows})
            EXPECT_EQ(PictureHash(icons::Draw(c.icon, rows)), c.hash)
                << "icon " << i << " " << rows;
        EXPECT_EQ(PictureHash(c.cached()), c.hash) << "icon " << i;
    }
    const uint64_t rays[art::kChestRayFrames] = {
        0xfe701933dba371a2ull, 0x26e48d6c9ce834dfull, 0xf84e8db99c04b0d6ull, 0x8bdfc98e57caeb7aull,
        0xac430054838db042ull, 0xb0c42254bc762582ull, 0xfea767b77d6a811full, 0xfb155193717c048full,
        0x597650b62ba7c3fbull, 0xfd3402fae9b22d32ull};
    for (int f = 0; f < art::kChestRayFrames; ++f) {
        EXPECT_EQ(PictureHash(art::ChestRaysFrame(f)), rays[f]) << "frame " << f;
        EXPECT_EQ(art::ChestRays(f * 3.0f + 1.0f), art::ChestRaysFrame(f)) << "frame " << f;
        // Ten frames 3 apart repeat every 30, and -390 is -13 times 30, so a negative angle must
        // wrap to the same frame. For f = 2, 6 - 390 = -384 wraps to 6, which is frame 2 again.
        EXPECT_EQ(art::ChestRays(f * 3.0f - 390.0f), art::ChestRaysFrame(f)) << "frame " << f;
    }
}

TEST(ArtAhead, TheLoaderMakesItAllInSynchronousFramesThenStops) {
    rt::Runtime runtime(testsupport::RunOptions());
    runtime.scenes.synchronous = true;
    auto& loader = runtime.scene().CreateObject("Art").AddComponent<procedural::ArtLoader>();
    // The loader disables itself when nothing is left to make, which ends the loop; the cap
    // catches one that never does.
    for (int i = 0; i < 2000 && loader.enabled(); ++i) runtime.Frame(1.0 / 60, {});
    EXPECT_TRUE(procedural::ArtMade());
    EXPECT_FALSE(loader.enabled());
    EXPECT_FALSE(procedural::MakeArtPiece()) << "done stays done";
    EXPECT_EQ(icons::Star(), icons::Star()) << "made once";
}

// The whole app played by the bot, its events logged with their frames.
std::vector<std::string> BotTrip(double seconds) {
    rt::Runtime runtime(testsupport::RunOptions(1));
    runtime.SetService(std::make_unique<rt::AdService>(runtime));
    scenes::RegisterAll(runtime.scenes);
    AppBot bot(1);
    bot.letGoAfter = 3.0;
    std::vector<std::string> log;
    auto add = [&](const std::string& line) {
        // The frame number in front makes an event that comes one frame early or late count as a
        // difference.
        log.push_back(std::to_string(runtime.time.frameCount()) + " " + line);
    };
    events::SetSink(add);
    bot.note = [&](const std::string& line) { add("bot: " + line); };
    runtime.scenes.LoadNow(scenes::kLoading);
    rt::HeadlessOptions ho;
    ho.gameSeconds = seconds;
    rt::RunHeadless(runtime, &bot, ho, {});
    // The sink outlives this function, while the lambda it holds refers to the local log and
    // runtime. It has to be cleared before they go.
    events::SetSink({});
    log.push_back("scenes " + std::to_string(bot.scenesPassed().size()));
    return log;
}

// The second trip finds the art made: whether the loading scene makes it or not, runs agree.
TEST(ArtAhead, TheAppPlaysTheSameRunWithTheArtMadeAlready) {
    const std::vector<std::string> first = BotTrip(90.0);
    // Makes sure the second trip really begins with the art already there.
    ASSERT_TRUE(procedural::ArtMade());
    const std::vector<std::string> again = BotTrip(90.0);
    // Two empty logs would also be equal, so the comparison counts only if the trip logged a fair
    // number of events.
    ASSERT_GT(first.size(), 20u);
    EXPECT_EQ(first, again);
}

}  // namespace
