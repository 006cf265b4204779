#pragma once
// A road chef: a hit reaction when the runner runs into it, a celebration once the run is lost.
#include <cstdint>

#include "platform/object.h"

namespace rt {
class Animator;
class Collider;
}  // namespace rt
class PlayerMovement;

class Cook : public rt::Component {
public:
    void Start() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    rt::Animator* anim = nullptr;
    PlayerMovement* player = nullptr;
    int32_t hitAnimation = 0;  // 0..2, chosen last
    int32_t winAnimation = 0;  // 0..1

    // Every 0.5 s until the run is lost; then, 1.2 s later, one win animation.
    rt::Seq CheckPlayerLose();

    friend struct CookProbe;
};
