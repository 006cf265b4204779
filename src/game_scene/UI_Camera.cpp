/*
 * Renders the object's canvas through UIcamera and narrows that camera to the layers set in
 * uiLayer.
 */
#include "game_scene/UI_Camera.h"

#include "platform/render.h"
#include "platform/ui.h"

void UI_Camera::ActiveUICamera() {
    if (auto* canvas = GetComponent<rt::Canvas>()) {
        canvas->renderMode = rt::RenderMode::Camera;
        canvas->camera = UIcamera;
    }
    if (UIcamera) UIcamera->cullingMask = uiLayer;
}
