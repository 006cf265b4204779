/*
 * Loops the menu chicken's idle and dance through an animator found under the first child.
 */
#include "menu/MM_Player.h"

#include <string>

#include "platform/animation.h"
#include "platform/runtime.h"

namespace {

// How long each dance's parameter stays set (numbers 2, 3, 4).
constexpr double kDanceSeconds[] = {4.0, 4.0, 2.932};

}  // namespace

void MM_Player::Start() {
    anim_MM = gameObject().child(0)->GetComponentInChildren<rt::Animator>();
    StartSequence("Animations", Animations());
}

rt::Seq MM_Player::Animations() {
    co_await rt::WaitSeconds(7.0);
    randomAnimation = runtime().services.random().Range(2, 4);
    const std::string param = "Dance_" + std::to_string(randomAnimation);
    anim_MM->SetBool(param, true);
    // Dance numbers start at 2, so number 4 reads index 2 and holds for 2.932 s.
    co_await rt::WaitSeconds(kDanceSeconds[randomAnimation - 2]);
    anim_MM->SetBool(param, false);
    // Each round ends by starting the next one.
    StartSequence("Animations", Animations());
}
