#pragma once
// Keys and game controllers that play as the on-screen controls, for the desktop window and
// the browser.
#include <algorithm>
#include <deque>
#include <initializer_list>

#include "platform/ads.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "run/PlayerMovement.h"

namespace app {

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

// True while a run is being played: the runner moves, and no pause or results panel and no
// full-screen ad is over it.
inline bool RunIsLive(rt::Runtime& runtime) {
    const rt::AdService* ads = runtime.service<rt::AdService>();
    if (ads && ads->showingFullScreen()) return false;
    rt::Scene& scene = runtime.scene();
    rt::GameObject* player = scene.Find("Player");
    const auto* runner = player ? player->GetComponent<PlayerMovement>() : nullptr;
    if (runner == nullptr || !runner->enabled()) return false;
    return scene.Find("PausePanel") == nullptr && scene.Find("LosePanel") == nullptr;
}

// During a run, arrow keys, WASD and a pad's directions play as swipes: a short synthesized
// drag, as a finger would make. A pad's A jumps and B slides. Outside a run they make none
// (there they move the menus' focus, and a drag could press a button under it).
class KeySwipes {
public:
    void Feed(const rt::InputFrame& f, rt::Runtime& runtime) {
        if (!RunIsLive(runtime)) {
            DropUnstarted();
            return;
        }
        struct Map {
            uint32_t keys, pad;
            Vector2 dir;
        } maps[] = {{rt::KeyBit(rt::Key::Left) | rt::KeyBit(rt::Key::A),
                     rt::PadBit(rt::Pad::Left),
                     {-1, 0}},
                    {rt::KeyBit(rt::Key::Right) | rt::KeyBit(rt::Key::D),
                     rt::PadBit(rt::Pad::Right),
                     {1, 0}},
                    {rt::KeyBit(rt::Key::Up) | rt::KeyBit(rt::Key::W),
                     rt::PadBit(rt::Pad::Up) | rt::PadBit(rt::Pad::A),
                     {0, 1}},
                    {rt::KeyBit(rt::Key::Down) | rt::KeyBit(rt::Key::S),
                     rt::PadBit(rt::Pad::Down) | rt::PadBit(rt::Pad::B),
                     {0, -1}}};
        for (const auto& m : maps) {
            if ((f.keysDown & m.keys) == 0 && (f.padDown & m.pad) == 0) continue;
            const Vector2 at(runtime.screen.width * 0.5f, runtime.screen.height * 0.3f);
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
    // Drops the drags not yet begun; one under way ends, so that the pointer is let go.
    void DropUnstarted() {
        auto it = std::find_if(queued_.begin(), queued_.end(),
                               [](const rt::InputFrame& q) { return q.mouseDown; });
        queued_.erase(it, queued_.end());
    }

    std::deque<rt::InputFrame> queued_;
};

// A frame's pause controls: Escape, P and a pad's Start pause or resume; a pad pulled out
// during a run pauses it. A press that paused or resumed is taken out of the frame, so that
// the focus does not take it as "back" too (that would resume the pause at once).
inline void PressPauseKeys(rt::InputFrame& f, rt::Runtime& runtime) {
    if (f.padRemoved && RunIsLive(runtime)) {
        PressFirstButton(runtime.scene(), {"PauseButton"});
        return;
    }
    const uint32_t keys = rt::KeyBit(rt::Key::Escape) | rt::KeyBit(rt::Key::P);
    const uint32_t pads = rt::PadBit(rt::Pad::Start);
    if ((f.keysDown & keys) == 0 && (f.padDown & pads) == 0) return;
    const rt::AdService* ads = runtime.service<rt::AdService>();
    if (ads && ads->showingFullScreen()) return;
    if (!PressFirstButton(runtime.scene(), {"PauseButton", "Resume"})) return;
    f.keysDown &= ~keys;
    f.padDown &= ~pads;
}

}  // namespace app
