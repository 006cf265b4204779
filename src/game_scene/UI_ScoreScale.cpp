/*
 * Each activation starts a sequence that waits, then tweens the scale to 1.
 */
#include "game_scene/UI_ScoreScale.h"

#include "platform/tween.h"

void UI_ScoreScale::OnActivate() {
    StartSequence("UIScale", UIScale());
}

rt::Seq UI_ScoreScale::UIScale() {
    co_await rt::WaitSeconds(delayScale);
    // A speedScale of 50 gives 0.5 s.
    rt::Tween::ScaleTo(gameObject(), Vector3(1.0f), speedScale / 100.0f);
}
