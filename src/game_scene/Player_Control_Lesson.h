#pragma once
// The first run's control lesson: blinks the sideways swipe hint twice, then the up-and-down
// hint twice, on a fixed game-time schedule, and then removes itself. The run goes on
// underneath.
#include "platform/object.h"

class Player_Control_Lesson : public rt::Component {
public:
    void Start() override;

private:
    rt::GameObject* UpDown = nullptr;     // child 0
    rt::GameObject* LeftRight = nullptr;  // child 1

    rt::Seq Lesson();
};
