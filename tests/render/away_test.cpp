// Turning away from the window (focus lost, minimised, the app sent to the background)
// pauses a run in progress as the pause button does; the events come through the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/game_support.h"
#include "common/event_log.h"
#include "game_scene/MenuManager.h"
#include "platform/scene.h"
#include "platform/scene_loading.h"
#include "platform/ui.h"
#include "render_test_util.h"
#include "run/PlayerMovement.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"

namespace {

// The braces zero the whole event, so fields not set here, such as the window's ID, are 0. The
// kind of window event goes in a field of its own, below the general type.
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}
// Application events carry their meaning in the type alone and need no second field.
SDL_Event AppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// The state of the run as the event arrives. Running and Resuming expect a new pause; Paused and
// Crashed must be left as they were.
enum class When { Running, Resuming, Paused, Crashed };

struct AwayRow {
    const char* name;
    SDL_Event event;
    When when;
};

// GoogleTest finds this function through the argument's type and prints the row's name in place of
// its raw bytes.
void PrintTo(const AwayRow& r, std::ostream* os) {
    *os << r.name;
}

class AwayTest : public ::testing::TestWithParam<AwayRow> {
protected:
    void SetUp() override {
        REQUIRE_GL();
        win = rtest::Gl::Get().window.get();
        // Throws away events left in the window by earlier tests, so that an old focus change does
        // not pause the run in the first frame.
        win->PollEvents();
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        events::SetSink([this](const std::string& e) { log.push_back(e); });
        runtime = rtest::MakeRuntime();
        // Both names lead to the same game scene, so a load of either one gives the tests a scene
        // they can work with.
        for (const char* name : {scenes::kGame, scenes::kMainMenu})
            runtime->scenes.Register(name, [this](rt::Scene& s, const auto&) {
                scenes::GameSceneOptions opt;
                opt.track = false;
                opt.visuals = false;
                refs = scenes::BuildGameScene(s, opt);
                testsupport::AddGround(s, 10000.0f, 20200.0f);
            });
        // The registered function fills refs during this load, so nothing may use refs earlier.
        runtime->scenes.LoadNow(scenes::kGame);
    }
    void TearDown() override { events::SetSink({}); }

    // One frame with whatever the window collected.
    void Frame() { runtime->Frame(1.0 / 60.0, win->PollEvents()); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    int Pauses() const { return static_cast<int>(std::count(log.begin(), log.end(), "pause")); }

    // Not owned: the window belongs to the shared rtest::Gl object and outlives the test.
    rt::Window* win = nullptr;
    std::unique_ptr<rt::Runtime> runtime;
    scenes::GameSceneRefs refs;
    std::vector<std::string> log;
};

TEST_P(AwayTest, PausesARunInProgressOnly) {
    const AwayRow& r = GetParam();
    MenuManager& m = *refs.manager;
    // One second of running at 60 frames a second, before the row's state is set up.
    Frames(60);
    switch (r.when) {
        case When::Running:
            break;
        case When::Resuming:
            m.PauseOn();
            Frame();
            m.Continue();
            // Ten frames are about 0.17 seconds, short enough for the event to arrive while the
            // run is still resuming.
            Frames(10);
            break;
        case When::Paused:
            m.PauseOn();
            Frames(3);
            break;
        case When::Crashed: {
            auto& o = runtime->scene().CreateObject("Block");
            o.setLayer(layers::kObstacle);
            // Three units ahead of the player. The lift of 1.25 is half the box's height of 2.5,
            // which puts its base level with the player's position.
            o.setPosition(refs.player->position() + Vector3(0, 1.25f, 3.0f));
            o.AddComponent<rt::Collider>(
                rt::ColliderShape::Box(Vector3(0), Vector3(1.6f, 2.5f, 0.5f)));
            // Waits at most 300 frames, or five seconds. The assertion after it keeps a run that
            // never crashed from being judged as a crashed one.
            for (int i = 0; i < 300 && !refs.runner->isSmash; ++i) Frame();
            ASSERT_TRUE(refs.runner->isSmash);
            Frame();
            break;
        }
    }
    // These values are taken after the setup and just before the event, so a pause made by the
    // setup itself is not counted as the event's doing.
    const bool wasPaused = MenuManagerProbe::pauseOn(m);
    const int pausesBefore = Pauses();
    const float scaleBefore = runtime->time.timeScale();
    const bool expectPause = r.when == When::Running || r.when == When::Resuming;

    // SDL_PushEvent wants a pointer to a modifiable event and the row is const, hence the copy. It
    // returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error.
    SDL_Event away = r.event;
    ASSERT_EQ(SDL_PushEvent(&away), 1) << SDL_GetError();
    Frame();
    // A run that was already paused stays paused, but the next check allows no second pause entry
    // in the log for it.
    EXPECT_EQ(MenuManagerProbe::pauseOn(m), expectPause || wasPaused);
    EXPECT_EQ(Pauses(), pausesBefore + (expectPause ? 1 : 0));
    if (expectPause) {
        EXPECT_EQ(runtime->time.timeScale(), 0.0f);
        EXPECT_TRUE(m.PausePanel->activeSelf());
        EXPECT_FALSE(m.pauseButton->activeSelf());
        EXPECT_FALSE(refs.runner->enabled());
        // Coming back changes nothing: the player resumes by hand.
        SDL_Event back = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        ASSERT_EQ(SDL_PushEvent(&back), 1);
        // Two seconds with the focus back, enough to show up a delayed resume.
        Frames(120);
        EXPECT_TRUE(MenuManagerProbe::pauseOn(m));
        EXPECT_EQ(runtime->time.timeScale(), 0.0f);
        m.Continue();
        Frames(2);
        EXPECT_GT(runtime->time.timeScale(), 0.0f);
    } else if (r.when == When::Crashed) {
        EXPECT_EQ(runtime->time.timeScale(), scaleBefore);
        EXPECT_FALSE(m.PausePanel->activeSelf());
        // Ends as soon as the panel opens, or after 400 frames, so a panel that never opens fails
        // the next check and does not hang the test.
        for (int i = 0; i < 400 && !m.LosePanel->activeSelf(); ++i) Frame();
        EXPECT_TRUE(m.LosePanel->activeSelf()) << "the results panel still opens";
        EXPECT_FALSE(m.PausePanel->activeSelf());
    }
}

// The last argument names each test after its row, so row names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Away, AwayTest,
    ::testing::Values(
        AwayRow{"FocusLost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), When::Running},
        AwayRow{"Minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), When::Running},
        AwayRow{"WillEnterBackground", AppEvent(SDL_APP_WILLENTERBACKGROUND), When::Running},
        AwayRow{"DidEnterBackground", AppEvent(SDL_APP_DIDENTERBACKGROUND), When::Running},
        AwayRow{"FocusLostWhileResuming", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), When::Resuming},
        AwayRow{"FocusLostWhilePaused", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), When::Paused},
        AwayRow{"MinimisedAfterACrash", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), When::Crashed},
        AwayRow{"BackgroundAfterACrash", AppEvent(SDL_APP_DIDENTERBACKGROUND), When::Crashed}),
    [](const ::testing::TestParamInfo<AwayRow>& info) { return std::string(info.param.name); });

// Outside a run (a scene with no game-scene manager) the same events do nothing.
TEST(AwayOutsideARun, ChangesNothing) {
    REQUIRE_GL();
    rt::Window* win = rtest::Gl::Get().window.get();
    win->PollEvents();
    auto runtime = rtest::MakeRuntime();
    scenes::RegisterAll(runtime->scenes);
    runtime->scenes.LoadNow(scenes::kMainMenu);
    SDL_Event e = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Polled by hand so that the flag can be checked before the same input goes to the runtime.
    const rt::InputFrame f = win->PollEvents();
    EXPECT_TRUE(f.away);
    runtime->Frame(1.0 / 60.0, f);
    // A scale of 1 is normal speed; a pause would have set it to 0.
    EXPECT_EQ(runtime->time.timeScale(), 1.0f);
    EXPECT_FALSE(win->PollEvents().away) << "away is one frame's news";
}

}  // namespace
