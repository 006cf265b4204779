#pragma once
// A release trigger: lets its car go when the runner enters it.
#include "platform/object.h"

namespace rt {
class Collider;
}

class StartCarsGO : public rt::Component {
public:
    void OnTriggerEnter(rt::Collider& other) override;

    rt::GameObject* car = nullptr;  // whose CarsGO this trigger enables
};
