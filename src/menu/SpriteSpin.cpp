#include "menu/SpriteSpin.h"

#include <cmath>

#include "game_scene/PlayerSettings.h"
#include "platform/runtime.h"
#include "platform/ui.h"

void SpriteSpin::Start() {
    still = settings::ReducedMotion(runtime().store());
}

void SpriteSpin::Update() {
    auto* image = GetComponent<rt::Image>();
    if (!image || !frames) return;
    const Quaternion q = gameObject().localRotation();
    // The turn about z of a rotation that only turns about z.
    const float degrees = still ? 0.0f : glm::degrees(2.0f * std::atan2(q.z, q.w));
    image->sprite = frames(degrees);
}
