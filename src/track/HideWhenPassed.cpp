#include "track/HideWhenPassed.h"

#include <cmath>

#include "platform/render.h"
#include "platform/scene.h"

namespace {
// The chicken's own half width plus a little: closer than this it is in the line of sight.
constexpr float kSightHalfWidth = 0.5f;
}  // namespace

void HideWhenPassed::Start() {
    runner = scene().Find(names::kPlayer);
    gameObject().GetComponentsInChildren(renderers, true);
}

void HideWhenPassed::Update() {
    if (runner == nullptr) return;
    const Vector3 p = gameObject().position();
    const Vector3 r = runner->position();
    const bool hide = p.z + halfDepth < r.z && std::fabs(p.x - r.x) < halfWidth + kSightHalfWidth;
    if (hide == hidden) return;
    hidden = hide;
    for (rt::RenderComponent* c : renderers) c->setEnabled(!hide);
}
