#pragma once
// A propeller plane: picks one of three headings when it starts, then flies straight on.
#include <cstdint>

#include "platform/object.h"

class Aircraft_1 : public rt::Component {
public:
    void Start() override;
    void Update() override;

private:
    float forwardSpeed = 20.0f;           // along its own x
    rt::GameObject* propeller = nullptr;  // child 1, made by the look: none without visuals
    float rotationSpeed = 800.0f;         // propeller, degrees per second about its own x
    int32_t randomDirection = 0;          // 1, 2 or 3: turned 110, 90 or 70 degrees about y

    friend struct Aircraft_1Probe;
};
