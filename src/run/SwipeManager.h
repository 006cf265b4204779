#pragma once
// Turns the primary pointer (first touch or mouse) into five one-frame swipe flags.
#include "common/types.h"
#include "platform/object.h"

class SwipeManager : public rt::Component {
public:
    // Process-wide: true for one detector step.
    static bool tap;
    static bool swipeLeft;
    static bool swipeRight;
    static bool swipeUp;
    static bool swipeDown;

    void Update() override;  // clears the flags, then sets at most one swipe and the tap
    void Reset();            // forgets the drag: the next swipe needs a new press

    // A drag must be longer than `threshold` (pixels, not scaled by screen density); the
    // player's swipe setting chooses it, kThreshold when none is chosen.
    static constexpr float kThreshold = 28.0f;
    static float threshold;

private:
    bool isDragging = false;
    Vector2 startTouch{0.0f, 0.0f};
    Vector2 swipeDelta{0.0f, 0.0f};
};
