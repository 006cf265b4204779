#pragma once
// Shows an image turned as far as its object is turned about its own z axis (the interface
// draws upright rectangles): each frame picks the matching pre-turned sprite.
#include <functional>

#include "platform/image.h"
#include "platform/object.h"

class SpriteSpin : public rt::Component {
public:
    void Start() override;  // stands still with reduced motion
    void Update() override;

    std::function<rt::ImagePtr(float degrees)> frames;
    bool still = false;  // shows the unturned sprite whatever the turn
};
