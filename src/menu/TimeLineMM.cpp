#include "menu/TimeLineMM.h"

void TimeLineMM::OnActivate() {
    // While the intro plays the timeline alone moves the chicken.
    playerContr = playerAnim->controller();
    playerAnim->setController(nullptr);
    StartSequence("TMoff", TMoff());
}

void TimeLineMM::Update() {
    if (director->playing() || fix) return;
    fix = true;
    playerAnim->setController(playerContr);
}

rt::Seq TimeLineMM::TMoff() {
    co_await rt::WaitSeconds(3.0);
    gameObject().SetActive(false);
}
