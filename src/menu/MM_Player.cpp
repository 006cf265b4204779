/*
 * Plays the menu chicken's idle dances: Start finds the animator, then a sequence waits, holds one
 * dance parameter on for that dance's length and starts itself anew.
 */
#include "menu/MM_Player.h"

#include <string>

#include "common/check.h"
#include "platform/animation.h"
#include "platform/runtime.h"

namespace {

// How long each dance's parameter stays set (numbers 2, 3, 4).
constexpr double kDanceSeconds[] = {4.0, 4.0, 2.932};

}  // namespace

void MM_Player::Start() {
    rt::GameObject* model = gameObject().child(0);
    COOPDASH_CHECK(model != nullptr, "the menu chicken has no model (child 0)");
    anim_MM = model ? model->GetComponentInChildren<rt::Animator>() : nullptr;
    COOPDASH_CHECK(anim_MM != nullptr, "the menu chicken's model has no animator");
    StartSequence("Animations", Animations());
}

rt::Seq MM_Player::Animations() {
    co_await rt::WaitSeconds(7.0);
    // The draw must stay within 2 to 4, as it both names the parameter and indexes the table: 4
    // sets Dance_4 and waits 2.932 seconds.
    randomAnimation = runtime().services.random().Range(2, 4);
    const std::string param = "Dance_" + std::to_string(randomAnimation);
    if (anim_MM) anim_MM->SetBool(param, true);
    co_await rt::WaitSeconds(kDanceSeconds[randomAnimation - 2]);
    if (anim_MM) anim_MM->SetBool(param, false);
    StartSequence("Animations", Animations());
}
