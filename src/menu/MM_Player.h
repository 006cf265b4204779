#pragma once
// The menu chicken: every 7 idle seconds it dances one of three dances at random.
#include <cstdint>

#include "platform/object.h"

namespace rt {
class Animator;
}

class MM_Player : public rt::Component {
public:
    void Start() override;

    int32_t randomAnimation = 0;

private:
    rt::Seq Animations();
    rt::Animator* anim_MM = nullptr;

    friend struct MM_PlayerProbe;
};
