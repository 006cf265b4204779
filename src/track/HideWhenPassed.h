#pragma once
// Hides an object's renderers while the runner has passed it and it stands in the runner's
// line, between the camera behind the runner and the chicken, so it never hides the chicken.
#include <vector>

#include "platform/object.h"

namespace rt {
class RenderComponent;
}

class HideWhenPassed : public rt::Component {
public:
    void Start() override;
    void Update() override;

    float halfWidth = 0.85f;  // across the road, about the object's origin
    float halfDepth = 0.5f;   // along the road

private:
    rt::GameObject* runner = nullptr;
    rt::pool::Vector<rt::RenderComponent*> renderers;
    bool hidden = false;
};
