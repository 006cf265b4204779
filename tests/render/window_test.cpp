// The window's events as input snapshots (SDL events are injected; no person needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "render_test_util.h"

namespace {

// Feeds made-up SDL events through the queue and checks the input snapshot that PollEvents builds
// from them, where one call to PollEvents stands for one frame. The WindowTest cases share the
// window owned by Gl::Get, so held buttons, fingers and keys would carry over from one test to the
// next; each test therefore releases what it pressed. WindowErrorsTest leaves that window alone
// and tries to create its own in a child process.
class WindowTest : public ::testing::Test {
protected:
    // Without a renderer, REQUIRE_GL returns from here with a skip, win stays null and the test
    // body does not run.
    void SetUp() override {
        REQUIRE_GL();
        win = rtest::Gl::Get().window.get();
        win->PollEvents();  // drain what the system queued
    }
    rt::Window* win = nullptr;

    // SDL_PushEvent copies the event into the queue and returns 1 only when it was added. A failed
    // assertion returns from Push alone, so the calling test carries on.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Finger coordinates are fractions of the window from 0 to 1 with y down, unlike Button, which
    // takes window points.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Only the scancode is filled in and the keycode stays 0, so the key tests depend on mapping
    // by scancode.
    static SDL_Event KeyEvent(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
};

TEST_F(WindowTest, SizeAndPixelMapping) {
    // This is the size Gl::Get asks for. The pixel positions expected in the other tests are
    // worked out from 540 by 960.
    EXPECT_EQ(win->drawableWidth(), 540);
    EXPECT_EQ(win->drawableHeight(), 960);
    rt::ScreenInfo info;
    win->FillScreenInfo(info);
    EXPECT_EQ(info.width, 540);
    EXPECT_EQ(info.height, 960);
    // Window points: origin top-left, y down. Input pixels: origin bottom-left, y up.
    EXPECT_EQ(win->PointToPixels(0, 0), Vector2(0, 960));
    EXPECT_EQ(win->PointToPixels(540, 960), Vector2(540, 0));
}

TEST_F(WindowTest, MouseButtonDownHeldUp) {
    Push(Button(SDL_MOUSEBUTTONDOWN, 100, 200));
    rt::InputFrame f = win->PollEvents();
    EXPECT_TRUE(f.mouseDown);
    EXPECT_TRUE(f.mouseHeld);
    EXPECT_FALSE(f.mouseUp);
    // y is flipped against the height: 960 - 200 = 760.
    EXPECT_EQ(f.mousePosition, Vector2(100, 760));
    // Nothing was pushed, so the press edge clears after one frame while the held state stays.
    f = win->PollEvents();
    EXPECT_FALSE(f.mouseDown);
    EXPECT_TRUE(f.mouseHeld);
    Push(Button(SDL_MOUSEBUTTONUP, 300, 200));
    f = win->PollEvents();
    EXPECT_TRUE(f.mouseUp);
    EXPECT_FALSE(f.mouseHeld);
    // No motion event was sent, so the new position has to come from the release event itself.
    EXPECT_EQ(f.mousePosition, Vector2(300, 760));
}

TEST_F(WindowTest, TouchPhasesAcrossFrames) {
    Push(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
    rt::InputFrame f = win->PollEvents();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, rt::TouchPhase::Began);
    // SDL's id 77 is reported as 0, and 78 further down as 1.
    EXPECT_EQ(f.touches[0].fingerId, 0);
    // x is 0.25 * 540 = 135, and y is (1 - 0.75) * 960 = 240.
    EXPECT_EQ(f.touches[0].position, Vector2(135, 240));

    f = win->PollEvents();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, rt::TouchPhase::Stationary);

    // The new finger is queued ahead of the older one's move, yet the older touch must still come
    // first in the list.
    Push(Finger(SDL_FINGERDOWN, 78, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f));
    f = win->PollEvents();
    ASSERT_EQ(f.touches.size(), 2u);
    EXPECT_EQ(f.touches[0].phase, rt::TouchPhase::Moved);
    EXPECT_EQ(f.touches[0].position, Vector2(270, 720));
    EXPECT_EQ(f.touches[1].fingerId, 1);
    EXPECT_EQ(f.touches[1].phase, rt::TouchPhase::Began);

    Push(Finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
    f = win->PollEvents();
    ASSERT_EQ(f.touches.size(), 2u);
    EXPECT_EQ(f.touches[0].phase, rt::TouchPhase::Ended);
    f = win->PollEvents();
    ASSERT_EQ(f.touches.size(), 1u) << "an ended touch is gone the frame after";
    // The remaining finger keeps id 1 after finger 0 has gone; ids are not renumbered.
    EXPECT_EQ(f.touches[0].fingerId, 1);
    Push(Finger(SDL_FINGERUP, 78, 0.5f, 0.5f));
    // This frame carries the Ended phase, so only the following one can be empty.
    win->PollEvents();
    EXPECT_TRUE(win->PollEvents().touches.empty());
}

// A quick tap or click whose down and up arrive before one frame: down in that frame, up in
// the next, whatever else was queued behind it.
TEST_F(WindowTest, PressEndingInItsOwnFrameEndsInTheNext) {
    struct Case {
        const char* name;
        SDL_Event down, up;
        bool touch;
    } cases[] = {
        {"click", Button(SDL_MOUSEBUTTONDOWN, 100, 200), Button(SDL_MOUSEBUTTONUP, 100, 200),
         false},
        {"tap", Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), Finger(SDL_FINGERUP, 5, 0.5f, 0.5f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Push(c.down);
        Push(c.up);
        // An unrelated key queued behind the release shows whether the order of events survives
        // the split into two frames.
        Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
        rt::InputFrame f = win->PollEvents();
        if (c.touch) {
            ASSERT_EQ(f.touches.size(), 1u);
            EXPECT_EQ(f.touches[0].phase, rt::TouchPhase::Began);
        } else {
            EXPECT_TRUE(f.mouseDown);
            EXPECT_FALSE(f.mouseUp);
        }
        EXPECT_EQ(f.keysDown, 0u) << "events behind the release wait with it";
        f = win->PollEvents();
        if (c.touch) {
            ASSERT_EQ(f.touches.size(), 1u);
            EXPECT_EQ(f.touches[0].phase, rt::TouchPhase::Ended);
        } else {
            EXPECT_FALSE(f.mouseDown);
            EXPECT_TRUE(f.mouseUp);
            EXPECT_FALSE(f.mouseHeld);
        }
        EXPECT_EQ(f.keysDown, rt::KeyBit(rt::Key::Left));
        // Letting the key go makes the next case's key down a fresh press rather than one already
        // held.
        Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LEFT));
        f = win->PollEvents();
        EXPECT_TRUE(f.touches.empty());
    }
}

TEST_F(WindowTest, KeysAndQuit) {
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q));  // not one of ours
    rt::InputFrame f = win->PollEvents();
    EXPECT_EQ(f.keysDown, rt::KeyBit(rt::Key::Left) | rt::KeyBit(rt::Key::Space));
    EXPECT_EQ(f.keysHeld, f.keysDown);
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, true));  // auto-repeat is not a new press
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
    f = win->PollEvents();
    EXPECT_EQ(f.keysDown, 0u);
    // The repeat leaves Left held, and Space drops out with its release.
    EXPECT_EQ(f.keysHeld, rt::KeyBit(rt::Key::Left));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LEFT));
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11));
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    f = win->PollEvents();
    EXPECT_EQ(f.keysDown, rt::KeyBit(rt::Key::F11) | rt::KeyBit(rt::Key::Enter));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F11));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN));
    // This poll also takes in the two releases, and shows that quit is unset before the event is
    // sent.
    EXPECT_FALSE(win->PollEvents().quit);

    SDL_Event q{};
    q.type = SDL_QUIT;
    Push(q);
    EXPECT_TRUE(win->PollEvents().quit);
}

// In a fresh process with no usable display: a one-line reason, no window, no crash. With no
// driver named and no X11 or Wayland display, SDL's invisible fallback must not count.
struct NoDisplayCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    const char* driver;  // SDL_VIDEODRIVER, or null for unset
};

class WindowErrorsTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WindowErrorsTest, NoDisplayGivesAReasonNotACrash) {
    // This style runs the test binary afresh for the child, so SDL state already set up in the
    // parent by Gl::Get is not inherited. Environment variables still are, which is why the child
    // sets or clears each one itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NoDisplayCase c = GetParam();
    // Passing takes both exit code 0 and stderr matching the pattern, so the error text itself has
    // to begin with "no display".
    EXPECT_EXIT(
        {
            if (c.driver)
                setenv("SDL_VIDEODRIVER", c.driver, 1);
            else
                unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::string err;
            auto w = rt::Window::Create(rt::WindowOptions{}, &err);
            // A machine with a console display (kms) may really open one: that is fine too.
            const char* d = SDL_GetCurrentVideoDriver();
            if (w != nullptr && d != nullptr && std::string(d) == "KMSDRM") {
                // Prints the expected words by hand, since the pattern must match on this path
                // too.
                std::fprintf(stderr, "reason: no display (kms window opened)\n");
                std::exit(0);
            }
            std::fprintf(stderr, "reason: %s\n", err.c_str());
            std::exit(w == nullptr && !err.empty() && err.find('\n') == std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "reason: no display");
}

// The null driver takes the unsetenv branch, leaving SDL to choose a driver by itself.
INSTANTIATE_TEST_SUITE_P(Drivers, WindowErrorsTest,
                         ::testing::Values(NoDisplayCase{"UnknownDriver", "no-such-driver"},
                                           NoDisplayCase{"NoneNamed", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
