#pragma once
// Hands the menu chicken from the intro timeline back to its own state machine.
#include "platform/animation.h"
#include "platform/object.h"

class TimeLineMM : public rt::Component {
public:
    void OnActivate() override;
    void Update() override;

    bool fix = false;
    rt::Animator* playerAnim = nullptr;
    rt::ControllerPtr playerContr;
    rt::TimelinePlayer* director = nullptr;

private:
    rt::Seq TMoff();
};
