#pragma once
// Pop-in of a UI element: each time it becomes active it waits, then grows to full size.
#include "platform/object.h"

class UI_ScoreScale : public rt::Component {
public:
    void OnActivate() override;
    float delayScale = 0.0f;  // seconds of game time before growing
    float speedScale = 0.0f;  // growth time in hundredths of a second

private:
    rt::Seq UIScale();
};
