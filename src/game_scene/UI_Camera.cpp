#include "game_scene/UI_Camera.h"

#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

void UI_ScoreScale::OnActivate() { StartSequence("UIScale", UIScale()); }

rt::Seq UI_ScoreScale::UIScale() {
    co_await rt::WaitSeconds(delayScale);
    rt::Tween::ScaleTo(gameObject(), Vector3(1.0f), speedScale / 100.0f);
}

void UI_Camera::ActiveUICamera() {
    if (auto* canvas = GetComponent<rt::Canvas>()) {
        canvas->renderMode = rt::RenderMode::Camera;
        canvas->camera = UIcamera;
    }
    if (UIcamera) UIcamera->cullingMask = uiLayer;
}
