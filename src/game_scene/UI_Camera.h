#pragma once
// HUD helpers: a pop-in after a delay, and switching a canvas to a camera of its own.
#include <cstdint>

#include "platform/object.h"

namespace rt {
class Camera;
}

class UI_ScoreScale : public rt::Component {
public:
    void OnActivate() override;
    float delayScale = 0.0f;  // seconds of game time before growing
    float speedScale = 0.0f;  // growth time in hundredths of a second

private:
    rt::Seq UIScale();
};

class UI_Camera : public rt::Component {
public:
    void ActiveUICamera();
    rt::Camera* UIcamera = nullptr;
    uint32_t uiLayer = 0;
};
