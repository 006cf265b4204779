#include "menu/SpriteSpin.h"

#include <cmath>

#include "platform/ui.h"

void SpriteSpin::Update() {
    auto* image = GetComponent<rt::Image>();
    if (!image || !frames) return;
    const Quaternion q = gameObject().localRotation();
    // The turn about z of a rotation that only turns about z.
    const float degrees = glm::degrees(2.0f * std::atan2(q.z, q.w));
    image->sprite = frames(degrees);
}
