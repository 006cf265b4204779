#pragma once
// Keys that play as the on-screen controls, for the desktop window and the browser.
#include <deque>
#include <initializer_list>

#include "platform/ads.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace app {

// Arrow keys and WASD play as swipes: a short synthesized drag, as a finger would make.
class KeySwipes {
public:
    void Feed(const rt::InputFrame& keys, const rt::ScreenInfo& screen) {
        struct Map {
            rt::Key a, b;
            Vector2 dir;
        } maps[] = {{rt::Key::Left, rt::Key::A, {-1, 0}},
                    {rt::Key::Right, rt::Key::D, {1, 0}},
                    {rt::Key::Up, rt::Key::W, {0, 1}},
                    {rt::Key::Down, rt::Key::S, {0, -1}}};
        for (const auto& m : maps) {
            if (keys.keysDown & (rt::KeyBit(m.a) | rt::KeyBit(m.b))) {
                const Vector2 at(screen.width * 0.5f, screen.height * 0.3f);
                rt::InputFrame down, move, up;
                down.mouseDown = down.mouseHeld = true;
                down.mousePosition = at;
                move.mouseHeld = true;
                move.mousePosition = at + m.dir * 80.0f;
                up.mouseUp = true;
                up.mousePosition = move.mousePosition;
                queued_.push_back(down);
                queued_.push_back(move);
                queued_.push_back(up);
            }
        }
    }
    // Merges a queued drag into the frame when the real pointer is idle.
    void Apply(rt::InputFrame& f) {
        if (queued_.empty() || f.mouseHeld || f.mouseDown || f.mouseUp || !f.touches.empty())
            return;
        const rt::InputFrame& q = queued_.front();
        f.mouseDown = q.mouseDown;
        f.mouseHeld = q.mouseHeld;
        f.mouseUp = q.mouseUp;
        f.mousePosition = q.mousePosition;
        queued_.pop_front();
    }

private:
    std::deque<rt::InputFrame> queued_;
};

// Clicks the first of the named buttons that can be pressed now, through the same handler as
// a tap; false when none can.
inline bool PressFirstButton(rt::Scene& scene, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        rt::GameObject* o = scene.Find(name);
        if (o == nullptr) continue;
        if (auto* b = o->GetComponent<rt::Button>(); b && b->interactable()) {
            b->Click();
            return true;
        }
    }
    return false;
}

// Escape and P press the pause button, or the resume control while paused; not behind a
// full-screen ad (resuming there would run the game under it).
inline void PressPauseOrResume(rt::Runtime& runtime) {
    const rt::AdService* ads = runtime.service<rt::AdService>();
    if (ads && ads->showingFullScreen()) return;
    PressFirstButton(runtime.scene(), {"PauseButton", "Resume"});
}

}  // namespace app
