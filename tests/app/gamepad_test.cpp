// Game controllers: the stick's presses, the window's controller events, and the pad playing
// a run through the same swipes as the keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../game_scene/scene_fixture.h"
#include "app/controls.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kL = 1u << static_cast<int>(rt::Pad::Left);
constexpr uint32_t kR = 1u << static_cast<int>(rt::Pad::Right);
constexpr uint32_t kU = 1u << static_cast<int>(rt::Pad::Up);
constexpr uint32_t kD = 1u << static_cast<int>(rt::Pad::Down);

struct StickReading {
    float x, y;
    uint32_t down;  // the press expected from this reading
    uint32_t held;  // the direction held after it
};

struct StickCase {
    const char* name;
    std::vector<StickReading> readings;
};

TEST(GamepadStick, PressesOncePerPushPastTheDeadZone) {
    const StickCase cases[] = {
        {"wobble in the dead zone",
         {{0.2f, 0.1f, 0, 0}, {0.45f, -0.3f, 0, 0}, {-0.5f, 0.5f, 0, 0}}},
        {"a push presses once", {{0.6f, 0, kR, kR}, {1.0f, 0, 0, kR}, {0.9f, 0.3f, 0, kR}}},
        {"halfway back is not back", {{0.8f, 0, kR, kR}, {0.4f, 0, 0, kR}, {0.8f, 0, 0, kR}}},
        {"back in the middle arms it", {{0.8f, 0, kR, kR}, {0.3f, 0, 0, 0}, {0.8f, 0, kR, kR}}},
        {"both axes must come back", {{0.8f, 0, kR, kR}, {0.1f, 0.4f, 0, kR}, {0.9f, 0, 0, kR}}},
        {"swung across without the middle", {{0.9f, 0, kR, kR}, {-0.9f, 0, 0, kR}}},
        {"the other way after the middle", {{0.9f, 0, kR, kR}, {0, 0, 0, 0}, {-0.9f, 0, kL, kL}}},
        {"the dominant axis decides",
         {{0.55f, 0.7f, kU, kU},
          {0, 0, 0, 0},
          {-0.6f, -0.59f, kL, kL},
          {0, 0, 0, 0},
          {0.2f, -0.9f, kD, kD}}},
    };
    for (const auto& c : cases) {
        uint32_t pressed = 0;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            const StickReading& r = c.readings[i];
            EXPECT_EQ(rt::StickPress(r.x, r.y, pressed), r.down) << c.name << ", reading " << i;
            EXPECT_EQ(pressed, r.held) << c.name << ", reading " << i;
        }
    }
}

// One hidden window for the whole program, as the drawing tests keep theirs: closing the last
// window takes the display library down, and the offscreen driver's own allocations with it.
struct SharedWindow {
    std::unique_ptr<rt::Window> window;
    std::string why;  // why there is none
    static SharedWindow& Get() {
        static SharedWindow* shared = [] {
            auto* s = new SharedWindow;
            rt::WindowOptions o;
            o.hidden = true;
            s->window = rt::Window::Create(o, &s->why);
            return s;
        }();
        return *shared;
    }
};

// The shared window and a virtual controller plugged into it.
class GamepadWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hidden window never has the focus, and SDL drops controller events without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        window = SharedWindow::Get().window.get();
        if (!window) GTEST_SKIP() << "no window: " << SharedWindow::Get().why;
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) GTEST_SKIP() << "no controller subsystem";
        Drain();
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        if (stick) SDL_JoystickClose(stick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        if (window) Drain();
    }
    void Drain() {
        for (int i = 0; i < 3; ++i) window->PollEvents();
    }
    void Button(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0), 0) << SDL_GetError();
    }
    void Axis(SDL_GameControllerAxis a, Sint16 v) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, a, v), 0) << SDL_GetError();
    }

    rt::Window* window = nullptr;
    int index = -1;
    SDL_Joystick* stick = nullptr;
};

TEST_F(GamepadWindowTest, ButtonsAndStickPressOnceAndRemovalIsReported) {
    rt::InputFrame f = window->PollEvents();
    EXPECT_TRUE(f.padAttached);
    EXPECT_EQ(f.padDown, 0u);

    Button(SDL_CONTROLLER_BUTTON_A, true);
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, rt::PadBit(rt::Pad::A));
    EXPECT_EQ(f.padHeld, rt::PadBit(rt::Pad::A));
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, 0u) << "a held button presses once";
    EXPECT_EQ(f.padHeld, rt::PadBit(rt::Pad::A));
    Button(SDL_CONTROLLER_BUTTON_A, false);
    Button(SDL_CONTROLLER_BUTTON_START, true);
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, rt::PadBit(rt::Pad::Start));
    EXPECT_EQ(f.padHeld, rt::PadBit(rt::Pad::Start));
    Button(SDL_CONTROLLER_BUTTON_START, false);
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, rt::PadBit(rt::Pad::Left));
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    f = window->PollEvents();
    EXPECT_EQ(f.padHeld, 0u);

    // SDL's stick y points down: a push away from the player is Up.
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, rt::PadBit(rt::Pad::Up));
    EXPECT_EQ(f.padHeld, rt::PadBit(rt::Pad::Up));
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, 0u) << "one press per push";
    EXPECT_EQ(f.padHeld, rt::PadBit(rt::Pad::Up)) << "held while pushed";
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    window->PollEvents();
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    f = window->PollEvents();
    EXPECT_EQ(f.padDown, rt::PadBit(rt::Pad::Right));
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    window->PollEvents();

    SDL_JoystickClose(stick);
    stick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    index = -1;
    f = window->PollEvents();
    EXPECT_TRUE(f.padRemoved);
    EXPECT_FALSE(f.padAttached);
    f = window->PollEvents();
    EXPECT_FALSE(f.padRemoved);
}

// The game scene played frame by frame as the window's loop plays it: pause controls, then
// swipes from the keys and the pad.
class GamepadRunTest : public GameSceneFixture {
protected:
    GamepadRunTest() {
        runtime.screen.width = 540;
        runtime.screen.height = 960;
    }
    // Plays one frame; true when a synthesized pointer went into it.
    bool Frame(rt::InputFrame f = {}) {
        f.padAttached = true;
        app::PressPauseKeys(f, runtime);
        swipes.Feed(f, runtime);
        swipes.Apply(f);
        queued.push_back(f);
        Step();
        return f.mouseDown || f.mouseHeld || f.mouseUp;
    }
    // A press held for `frames` frames; true when any of them, or the frames after, had a
    // synthesized pointer.
    bool Press(const rt::InputFrame& press, const std::function<void()>& watch = {}) {
        bool pointer = false;
        rt::InputFrame held = press;
        held.keysDown = held.padDown = 0;
        for (int i = 0; i < 30; ++i) {
            pointer |= Frame(i == 0 ? press : i < 10 ? held : rt::InputFrame{});
            if (watch) watch();
        }
        return pointer;
    }
    static rt::InputFrame PadPress(rt::Pad b) {
        rt::InputFrame f;
        f.padDown = f.padHeld = rt::PadBit(b);
        return f;
    }
    static rt::InputFrame KeyPress(rt::Key k) {
        rt::InputFrame f;
        f.keysDown = f.keysHeld = rt::KeyBit(k);
        return f;
    }
    bool paused() { return MenuManagerProbe::pauseOn(manager()); }

    app::KeySwipes swipes;
};

TEST_F(GamepadRunTest, EachPressChangesLaneOnce) {
    struct Way {
        const char* name;
        rt::InputFrame left, right;
    } ways[] = {
        {"d-pad or stick", PadPress(rt::Pad::Left), PadPress(rt::Pad::Right)},
        {"arrow keys", KeyPress(rt::Key::Left), KeyPress(rt::Key::Right)},
        {"WASD", KeyPress(rt::Key::A), KeyPress(rt::Key::D)},
    };
    Steps(60);
    for (const auto& w : ways) {
        ASSERT_EQ(PlayerMovementProbe::targetLine(runner()), 1) << w.name;
        // From the right lane a doubled press would end in the left one.
        const std::pair<const rt::InputFrame*, int> moves[] = {{&w.right, 2}, {&w.left, 1}};
        for (const auto& [press, lane] : moves) {
            EXPECT_TRUE(Press(*press)) << w.name;
            EXPECT_EQ(PlayerMovementProbe::targetLine(runner()), lane) << w.name;
        }
    }
}

TEST_F(GamepadRunTest, UpOrAJumpsAndDownOrBSlides) {
    struct Move {
        const char* name;
        rt::InputFrame press;
        bool jumps;
    } moves[] = {
        {"A", PadPress(rt::Pad::A), true},
        {"Up", PadPress(rt::Pad::Up), true},
        {"B", PadPress(rt::Pad::B), false},
        {"Down", PadPress(rt::Pad::Down), false},
    };
    Steps(60);
    for (const auto& m : moves) {
        const float ground = refs.player->position().y;
        float highest = ground;
        bool slid = false;
        Press(m.press, [&] {
            highest = std::max(highest, refs.player->position().y);
            slid = slid || PlayerMovementProbe::isSliding(runner());
        });
        EXPECT_EQ(highest > ground + 0.5f, m.jumps) << m.name;
        EXPECT_EQ(slid, !m.jumps) << m.name;
        Steps(90);  // back on the ground, standing
    }
}

// Start, Escape and P each pause, and the pause stays: the focus, on from the pause on, does
// not take the same press as "back" and resume at once.
TEST_F(GamepadRunTest, StartEscapeAndPPauseAndResume) {
    Steps(60);
    for (const rt::InputFrame& press :
         {PadPress(rt::Pad::Start), KeyPress(rt::Key::Escape), KeyPress(rt::Key::P)}) {
        Press(press);
        EXPECT_TRUE(paused());
        EXPECT_TRUE(manager().PausePanel->activeSelf());
        Press(press);
        EXPECT_FALSE(paused());
    }
}

TEST_F(GamepadRunTest, PullingThePadOutPausesTheRunOnly) {
    Steps(60);
    rt::InputFrame removed;
    removed.padRemoved = true;
    Frame(removed);
    EXPECT_TRUE(paused());
    Steps(30);
    Frame(removed);  // a second pad going does not resume
    EXPECT_TRUE(paused());
}

TEST_F(GamepadRunTest, NoSwipesOutsideARun) {
    // Directions only: off the run A and B press the panels' focused control.
    const rt::InputFrame presses[] = {PadPress(rt::Pad::Left), PadPress(rt::Pad::Down),
                                      KeyPress(rt::Key::Right), KeyPress(rt::Key::S)};
    Steps(60);
    ASSERT_TRUE(Tap(PauseButton()));
    ASSERT_TRUE(paused());
    for (const auto& p : presses) EXPECT_FALSE(Press(p)) << "paused";
    Press(PadPress(rt::Pad::Start));
    ASSERT_FALSE(paused());

    AddBlock(refs.player->position().z + 30.0f);
    for (int i = 0; i < 1000 && !manager().LosePanel->activeSelf(); ++i) Step();
    ASSERT_TRUE(manager().LosePanel->activeSelf());
    for (const auto& p : presses) EXPECT_FALSE(Press(p)) << "results";
    EXPECT_EQ(PlayerMovementProbe::targetLine(runner()), 1);
}

TEST_F(GamepadRunTest, ADragUnderWayEndsWhenTheRunPauses) {
    Steps(60);
    rt::InputFrame both = KeyPress(rt::Key::Left);
    both.keysDown |= rt::KeyBit(rt::Key::Right);  // two drags queued
    ASSERT_TRUE(Frame(both));
    EXPECT_TRUE(Frame(PadPress(rt::Pad::Start)));
    ASSERT_TRUE(paused());
    int pointerFrames = 0;
    for (int i = 0; i < 10; ++i) pointerFrames += Frame() ? 1 : 0;
    EXPECT_EQ(pointerFrames, 1) << "the first drag ends; the second never begins";
}

}  // namespace
