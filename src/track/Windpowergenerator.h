#pragma once
// The turning part of a wind power generator: turns steadily about its own y axis.
#include "platform/object.h"

class Windpowergenerator : public rt::Component {
public:
    void Update() override;

private:
    float rotationSpeed = -30.0f;  // degrees per second

    friend struct WindpowergeneratorProbe;
};
