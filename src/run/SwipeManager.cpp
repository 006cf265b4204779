/*
 * Measures the drag from its press point and raises a swipe flag once it is long enough, without
 * waiting for release; the static flags hold until the next Update.
 */
#include "run/SwipeManager.h"

#include <cmath>

#include "platform/runtime.h"

bool SwipeManager::tap = false;
bool SwipeManager::swipeLeft = false;
bool SwipeManager::swipeRight = false;
bool SwipeManager::swipeUp = false;
bool SwipeManager::swipeDown = false;
float SwipeManager::threshold = SwipeManager::kThreshold;

void SwipeManager::Reset() {
    startTouch = Vector2(0.0f, 0.0f);
    swipeDelta = Vector2(0.0f, 0.0f);
    isDragging = false;
}

void SwipeManager::Update() {
    const rt::Input& input = runtime().input;
    tap = swipeLeft = swipeRight = swipeUp = swipeDown = false;

    if (input.GetMouseButtonDown(0)) {
        tap = true;
        isDragging = true;
        startTouch = input.mousePosition();
    } else if (input.GetMouseButtonUp(0)) {
        isDragging = false;
        Reset();
    }

    // Runs after the mouse block, so if both report a press, the touch position becomes the start.
    if (input.touchCount() > 0) {
        const rt::Touch& t = input.GetTouch(0);
        if (t.phase == rt::TouchPhase::Began) {
            tap = true;
            isDragging = true;
            startTouch = t.position;
        } else if (t.phase == rt::TouchPhase::Ended || t.phase == rt::TouchPhase::Canceled) {
            isDragging = false;
            Reset();
        }
    }

    // A release above has already ended the drag, so movement first seen in that frame raises no
    // swipe.
    swipeDelta = Vector2(0.0f, 0.0f);
    if (isDragging) {
        if (input.touchCount() > 0)
            swipeDelta = input.GetTouch(0).position - startTouch;
        else if (input.GetMouseButton(0))
            swipeDelta = input.mousePosition() - startTouch;
    }

    if (glm::length(swipeDelta) > threshold) {
        const float x = swipeDelta.x;
        const float y = swipeDelta.y;
        // A tie goes to vertical: (20, -20) is about 28.3 long, past the default 28, and gives
        // swipeDown.
        if (std::fabs(x) > std::fabs(y)) {
            if (x < 0)
                swipeLeft = true;
            else
                swipeRight = true;
        } else {
            if (y < 0)
                swipeDown = true;
            else
                swipeUp = true;
        }
        // Without this, a finger still held down would raise a flag again next frame.
        Reset();
    }
}
