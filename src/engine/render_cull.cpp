// What a camera can see of a box: the frustum after the world bend, the bend's horizon and
// the far fade.
#include <algorithm>
#include <cmath>

#include "engine/render_internal.h"

namespace rt::detail {

Visibility::Visibility(const SceneLook& look, const Pass& pass)
    : camPos_(pass.camPos), forward_(pass.camForward) {
    const glm::mat4& m = pass.viewProj;
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes_[0] = r3 + r0;
    planes_[1] = r3 - r0;
    planes_[2] = r3 + r1;
    planes_[3] = r3 - r1;
    planes_[4] = r3 + r2;
    planes_[5] = r3 - r2;
    for (auto& p : planes_) p /= glm::length(glm::vec3(p));
    for (int i = 0; i < 6; ++i)
        for (int a = 0; a < 3; ++a) outward_[i][a] = planes_[i][a] > 0 ? 1 : 0;
    // Past the far fade of a camera that clears to the sky a surface is what is behind it; for
    // another camera it is the fog colour, and drawn.
    if (pass.clear == Camera::Clear::Sky && look.farFadeEnd > 0.0f) fadeEnd_ = look.farFadeEnd;
    k_ = look.curvature * 0.0005f;
    d0_ = look.trimming * 100.0f;
    // The line from the camera that touches the ground taken a little under the road,
    // y = -0.1 - k (f - d0)^2.
    const float h = camPos_.y + 0.1f;
    if (!(k_ > 0.0f) || !(h > 0.0f)) return;
    const float u = -d0_ + std::sqrt(d0_ * d0_ + h / k_);
    tangent_ = d0_ + u;
    slope_ = -2.0f * k_ * u;
    horizon_ = true;
}

Visibility::Reach Visibility::ReachOf(const glm::mat4& model) {
    return {glm::abs(glm::vec3(model[0])), glm::abs(glm::vec3(model[1])),
            glm::abs(glm::vec3(model[2]))};
}

bool Visibility::Sees(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi,
                      Surface surface) const {
    return Sees(model, ReachOf(model), lo, hi, surface);
}

bool Visibility::Sees(const glm::mat4& model, const Reach& axes, const glm::vec3& lo,
                      const glm::vec3& hi, Surface surface) const {
    const bool curved = surface.curved;
    // The box in world space, a hair larger for rounding.
    const glm::vec3 c = glm::vec3(model * glm::vec4((lo + hi) * 0.5f, 1.0f));
    const glm::vec3 h = (hi - lo) * 0.5f;
    const glm::vec3 e = axes.x * h.x + axes.y * h.y + axes.z * h.z + glm::vec3(0.05f);
    glm::vec3 bmin = c - e, bmax = c + e;
    // The bend lowers every point by a drop that grows with its distance ahead.
    const float ahead = glm::dot(c - camPos_, forward_);
    const float reach = std::fabs(forward_.x) * e.x + std::fabs(forward_.z) * e.z;
    auto drop = [&](float f) {
        const float d = curved ? std::max(0.0f, f - d0_) : 0.0f;
        return k_ * d * d;
    };
    const float nearest = ahead - reach;
    const float top = bmax.y - drop(nearest);  // the highest point, bent
    // Past the point where the line of sight touches the ground, a box below it stays below
    // it: the ground falls away faster than the line.
    if (curved && horizon_ && nearest > tangent_ && top < camPos_.y + slope_ * nearest)
        return false;
    // All faded out (the fade goes by the distance before the bend).
    if (surface.fades && fadeEnd_ > 0.0f &&
        glm::distance(glm::clamp(camPos_, bmin, bmax), camPos_) >= fadeEnd_)
        return false;
    bmin.y -= drop(ahead + reach);
    bmax.y = top;
    // Each plane's test corner is the box's farthest along its normal.
    const glm::vec3 box[2] = {bmin, bmax};
    for (int i = 0; i < 6; ++i) {
        const glm::vec4& p = planes_[i];
        const uint8_t* out = outward_[i];
        const glm::vec3 corner(box[out[0]].x, box[out[1]].y, box[out[2]].z);
        if (glm::dot(glm::vec3(p), corner) + p.w < 0.0f) return false;
    }
    return true;
}

std::pair<size_t, size_t> Visibility::SeenChunks(const Mesh& mesh, const glm::mat4& model,
                                                 Surface surface) const {
    // Only the ends of the run matter: the first chunk seen from the front, the last from the
    // back, and none of those between is looked at.
    const Reach axes = ReachOf(model);
    auto seen = [&](size_t i) {
        const MeshChunk& ch = mesh.chunks[i];
        return Sees(model, axes, ch.boundsMin, ch.boundsMax, surface);
    };
    const size_t n = mesh.chunks.size();
    size_t first = 0;
    while (first < n && !seen(first)) ++first;
    if (first == n) return {n, 0};
    size_t last = n - 1;
    while (last > first && !seen(last)) --last;
    return {first, last};
}

}  // namespace rt::detail
