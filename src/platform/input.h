#pragma once
// Input: the first touch, the primary mouse button and a few keys, one snapshot per frame.
// Positions are in pixels, origin at the bottom-left, y up.
#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"

namespace rt {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key : uint8_t {
    Left,
    Right,
    Up,
    Down,
    W,
    A,
    S,
    D,
    Escape,
    P,
    Space,
    Enter,
    F11,
    F3,
    Tab,
    Shift,  // either shift key (held with Tab: the focus goes back)
    Count
};

// A game controller's controls, as one set whichever pad is plugged in: the face buttons by
// their place (A bottom, B right), Start, and four directions from the d-pad or the left
// stick. A stick direction is pressed once per push, past a dead zone; it must come back
// near the middle before it presses again.
enum class Pad : uint8_t { A, B, Start, Up, Down, Left, Right, Count };

// What the input devices reported for one frame.
struct InputFrame {
    bool mouseDown = false;  // primary button went down this frame
    bool mouseUp = false;    // went up this frame
    bool mouseHeld = false;  // is held now
    Vector2 mousePosition{0.0f};
    std::vector<Touch> touches;
    uint32_t keysHeld = 0;  // bit per Key
    uint32_t keysDown = 0;  // went down this frame
    bool quit = false;      // the window was asked to close
    // The window lost focus or was minimised, or the app went to the background, this frame.
    bool away = false;
    uint32_t padHeld = 0;      // bit per Pad
    uint32_t padDown = 0;      // went down this frame
    bool padAttached = false;  // a game controller is plugged in
    bool padRemoved = false;   // one was pulled out this frame

    bool empty() const {
        return !mouseDown && !mouseUp && !mouseHeld && touches.empty() && keysHeld == 0 &&
               keysDown == 0 && padHeld == 0 && padDown == 0 && !padRemoved;
    }
    // One line of text; Parse reads it back. Used by recordings.
    std::string Serialize() const;
    static bool Parse(const std::string& line, InputFrame& out);
};

class Input {
public:
    bool GetMouseButtonDown(int button) const { return button == 0 && frame_.mouseDown; }
    bool GetMouseButtonUp(int button) const { return button == 0 && frame_.mouseUp; }
    bool GetMouseButton(int button) const { return button == 0 && frame_.mouseHeld; }
    Vector2 mousePosition() const { return frame_.mousePosition; }
    int touchCount() const { return static_cast<int>(frame_.touches.size()); }
    const Touch& GetTouch(int i) const { return frame_.touches.at(static_cast<size_t>(i)); }
    bool GetKey(Key k) const { return (frame_.keysHeld >> static_cast<int>(k)) & 1u; }
    bool GetKeyDown(Key k) const { return (frame_.keysDown >> static_cast<int>(k)) & 1u; }
    bool GetPad(Pad b) const { return (frame_.padHeld >> static_cast<int>(b)) & 1u; }
    bool GetPadDown(Pad b) const { return (frame_.padDown >> static_cast<int>(b)) & 1u; }
    const InputFrame& frame() const { return frame_; }

    // Driver side.
    void SetFrame(const InputFrame& f) { frame_ = f; }

private:
    InputFrame frame_;
};

inline uint32_t KeyBit(Key k) {
    return 1u << static_cast<int>(k);
}
inline uint32_t PadBit(Pad b) {
    return 1u << static_cast<int>(b);
}

// A stick's presses of the four directions, from its place (x right, y up, each -1..1):
// `pressed` keeps the direction pressed until the stick is back near the middle; returns the
// direction's Pad bit this place newly presses, or 0.
uint32_t StickPress(float x, float y, uint32_t& pressed);

}  // namespace rt
