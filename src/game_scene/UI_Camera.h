#pragma once
// Switches the canvas on its object to rendering by a camera of its own.
#include <cstdint>

#include "platform/object.h"

namespace rt {
class Camera;
}

class UI_Camera : public rt::Component {
public:
    void ActiveUICamera();
    rt::Camera* UIcamera = nullptr;
    uint32_t uiLayer = 0;
};
