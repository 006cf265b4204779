#include "run/GiantChefFraming.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render.h"
#include "platform/runtime.h"

namespace {
// Beyond this the chef would be a speck; a view too narrow for it there has it cut.
constexpr float kMostAhead = 60.0f;

float AspectOf(const rt::ScreenInfo& s) {
    return s.height > 0 ? float(s.width) / float(s.height) : 1.0f;
}
}  // namespace

void GiantChefFraming::OnActivate() {
    Place();
}

void GiantChefFraming::Update() {
    // A window resized or a phone turned during the visit.
    if (AspectOf(runtime().screen) != placedAspect_) Place();
}

void GiantChefFraming::Place() {
    placedAspect_ = AspectOf(runtime().screen);
    gameObject().setLocalPosition(home + Vector3(0.0f, 0.0f, AheadFor(placedAspect_)));
}

float GiantChefFraming::AheadFor(float aspect) const {
    const rt::GameObject& self = gameObject();
    const auto* skin = self.GetComponentInChildren<rt::SkinnedMeshRenderer>(true);
    if (camera == nullptr || skin == nullptr || !skin->mesh) return 0.0f;
    const glm::mat4 parent =
        self.parent() != nullptr ? self.parent()->localToWorld() : glm::mat4(1.0f);
    const glm::mat4 viewProj = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
    const glm::mat4 atHome = viewProj * parent * glm::translate(glm::mat4(1.0f), home) *
                             glm::mat4_cast(self.localRotation()) *
                             glm::scale(glm::mat4(1.0f), self.localScale());
    // A unit ahead along the road moves every point by the same step in clip space.
    const glm::vec4 perUnit = viewProj * parent * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    // The view's edges as clip-space rows that must stay at or below 0: right, left, top,
    // bottom. Further ahead every point only nears the road's vanishing point, inside them.
    const float xMax = 1.0f - 2.0f * sideMargin;
    const float yMax = 1.0f - 2.0f * topMargin;
    const glm::vec4 edges[] = {{1.0f, 0.0f, 0.0f, -xMax},
                               {-1.0f, 0.0f, 0.0f, -xMax},
                               {0.0f, 1.0f, 0.0f, -yMax},
                               {0.0f, -1.0f, 0.0f, -yMax}};
    float ahead = 0.0f;
    for (const Vector3& p : skin->mesh->positions) {
        const glm::vec4 clip = atHome * glm::vec4(p, 1.0f);
        for (const glm::vec4& edge : edges) {
            const float over = glm::dot(edge, clip);
            if (over <= 0.0f) continue;
            const float gain = glm::dot(edge, perUnit);
            ahead = std::max(ahead, gain < 0.0f ? over / -gain : kMostAhead);
        }
    }
    return std::min(ahead, kMostAhead);
}
