// A windowed session's recording holds the player's own pointer, and replaying it headless
// plays the same session to the same end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/session.h"
#include "platform/animation.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace {

// Records a window session in which a made-up mouse clicks the GO button, then replays the file in
// a headless session on a fresh runtime. Both sessions step by the same fixed time and start at
// the main menu, so the recorded input alone has to bring the replay to the game scene. The frame
// count of the first run is carried over as the length of the second.
constexpr double kDt = 1.0 / 60.0;

// Both runs get their runtime here and so start from equal options; a store in memory carries
// nothing from the first run into the second.
std::unique_ptr<rt::Runtime> MakeRuntime() {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    o.synchronousLoads = true;
    auto r = std::make_unique<rt::Runtime>(o);
    scenes::RegisterAll(r->scenes);
    return r;
}

rt::GameObject* Find(rt::Runtime& r, const char* name) {
    for (auto& root : r.scene().roots())
        if (rt::GameObject* o = rt::FindInTree(*root, name)) return o;
    return nullptr;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WindowRecording, HoldsThePointerAndReplaysToTheSameEnd) {
    const std::string path =
        ::testing::TempDir() + "coopdash_window_" + std::to_string(getpid()) + ".rec";
    std::remove(path.c_str());
    app::SessionOptions o;
    o.firstScene = scenes::kMainMenu;
    o.record = path;
    o.fixedDt = kDt;

    // The player clicks PLAY with the mouse, through the window's own input.
    int frames = 0;
    {
        auto runtime = MakeRuntime();
        app::Session session(*runtime, o, app::Mode::Window);
        ASSERT_TRUE(session.Begin());
        // Thirty frames without input come first, so the press is frame 31 and the release frame
        // 32; with the 60 after them the run is 92 frames long.
        for (; frames < 30; ++frames) runtime->Frame(kDt, session.Next());
        rt::GameObject* go = Find(*runtime, "GO");
        ASSERT_NE(go, nullptr);
        rt::Rect rect;
        // The click goes to wherever the layout put the button, so moving it does not break the
        // test.
        ASSERT_TRUE(runtime->scene().system<rt::UiSystem>().ScreenRect(*go, rect));
        rt::InputFrame press;
        press.mouseDown = press.mouseHeld = true;
        press.mousePosition = rect.center();
        rt::InputFrame release;
        release.mouseUp = true;
        release.mousePosition = rect.center();
        runtime->Frame(kDt, session.Next(press));
        runtime->Frame(kDt, session.Next(release));
        frames += 2;
        for (int i = 0; i < 60; ++i, ++frames) runtime->Frame(kDt, session.Next());
        ASSERT_EQ(runtime->scene().name(), scenes::kGame) << "the click started a run";
        ASSERT_TRUE(session.Finish());
    }
    const std::string recording = Slurp(path);
    // These are the labels of the press and release frames; they change if the number of frames
    // before the click does.
    EXPECT_NE(recording.find("31: "), std::string::npos) << recording;
    EXPECT_NE(recording.find("32: "), std::string::npos) << recording;

    // The same frames, headless, from the recording.
    app::SessionOptions replay = o;
    replay.record.clear();
    replay.replay = path;
    // The replay must be as long as the recorded run, or its end could not be compared with the
    // other's.
    replay.frames = static_cast<uint64_t>(frames);
    auto runtime = MakeRuntime();
    app::Session session(*runtime, replay, app::Mode::Headless);
    ASSERT_TRUE(session.Begin());
    EXPECT_EQ(session.RunToTheEnd(), static_cast<uint64_t>(frames));
    EXPECT_EQ(runtime->scene().name(), scenes::kGame);
    std::remove(path.c_str());
}

}  // namespace
