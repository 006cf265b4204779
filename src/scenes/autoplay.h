#pragma once
// The autoplay bot: looks down the road with rays and plays by synthesized pointer drags,
// exactly as a finger would; it never touches the runner's state.
#include <cstdint>
#include <string>

#include "platform/driver.h"

class AutoplayBot : public rt::InputSource {
public:
    rt::InputFrame Next(rt::Runtime& runtime) override;

    // How far ahead (units) the bot reacts; larger is safer at high speed.
    float lookAhead = 14.0f;

private:
    enum class Swipe { None, Left, Right, Up, Down };
    Swipe Decide(rt::Runtime& runtime);
    void Begin(Swipe s, const rt::Runtime& runtime);

    Swipe pending_ = Swipe::None;
    int stage_ = 0;  // 0 idle, 1 pressed, 2 dragged
    int cooldown_ = 0;
    Vector2 press_{0.0f};
};
