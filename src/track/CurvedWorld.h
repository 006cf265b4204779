#pragma once
// Hands the world's curvature to the shaders once, when its object starts.
#include "platform/object.h"

class CurvedWorld : public rt::Component {
public:
    void Start() override;
    // Sets "_Curvature" as given and "_Trimming" clamped to 0..1.
    static void SetValues(float curvature, float trimming);

    float curvature = 2.0f;
    float trimming = 0.06f;
};
