// What a camera can see of a box: the frustum after the world bend, the bend's horizon and
// the far fade.
#include <algorithm>
#include <cmath>

#include "engine/render/internal.h"

namespace rt::detail {

Visibility::Visibility(const SceneLook& look, const Pass& pass)
    : camPos_(pass.camPos), forward_(pass.camForward) {
    const glm::mat4& m = pass.viewProj;
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const glm::vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < kLanes; ++i) {
        const glm::vec4 p = i < 6 ? planes[i] / glm::length(glm::vec3(planes[i]))
                                  : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        posX_[i] = p.x > 0 ? p.x : 0.0f;
        negX_[i] = p.x > 0 ? 0.0f : p.x;
        posY_[i] = p.y > 0 ? p.y : 0.0f;
        negY_[i] = p.y > 0 ? 0.0f : p.y;
        posZ_[i] = p.z > 0 ? p.z : 0.0f;
        negZ_[i] = p.z > 0 ? 0.0f : p.z;
        w_[i] = p.w;
        nX_[i] = p.x;
        nY_[i] = p.y;
        nZ_[i] = p.z;
        nW_[i] = i < 6 ? p.w : 1e30f;
    }
    reachX_ = std::fabs(forward_.x);
    reachZ_ = std::fabs(forward_.z);
    slack_ = 1e-3f + 8e-6f * (std::fabs(camPos_.x) + std::fabs(camPos_.y) + std::fabs(camPos_.z));
    // Past the far fade of a camera that clears to the sky a surface is what is behind it; for
    // another camera it is the fog colour, and drawn.
    if (pass.clear == Camera::Clear::Sky && look.farFadeEnd > 0.0f) fadeEnd_ = look.farFadeEnd;
    nearEnd_ = look.nearFadeEnd;
    k_ = look.curvature * kCurveDrop;
    d0_ = look.trimming * kCurveFlat;
    // The line from the camera that touches the ground taken a little under the road,
    // y = -0.1 - k (f - d0)^2.
    const float h = camPos_.y + 0.1f;
    if (!(k_ > 0.0f) || !(h > 0.0f)) return;
    const float u = -d0_ + std::sqrt(d0_ * d0_ + h / k_);
    tangent_ = d0_ + u;
    slope_ = -2.0f * k_ * u;
    horizon_ = true;
}

bool Visibility::SeesExact(const WorldBox& box, Surface surface, bool* near) const {
    if (near) *near = false;
    const bool curved = surface.curved;
    const float cx = box.center.x, cy = box.center.y, cz = box.center.z;
    const float ex = box.extent.x, ey = box.extent.y, ez = box.extent.z;
    const float minX = cx - ex, maxX = cx + ex, minZ = cz - ez, maxZ = cz + ez;
    float minY = cy - ey, maxY = cy + ey;
    // The bend lowers every point by a drop that grows with its distance ahead.
    const float ahead = (cx - camPos_.x) * forward_.x + (cy - camPos_.y) * forward_.y +
                        (cz - camPos_.z) * forward_.z;
    const float reach = reachX_ * ex + reachZ_ * ez;
    const float nearest = ahead - reach;
    const float top = maxY - Drop(nearest, curved);  // the highest point, bent
    // Past the point where the line of sight touches the ground, a box below it stays below
    // it: the ground falls away faster than the line.
    if (curved && horizon_ && nearest > tangent_ && top < camPos_.y + slope_ * nearest)
        return false;
    // All faded out (the fade goes by the distance before the bend), or within the near fade.
    const bool fades = surface.fades && fadeEnd_ > 0.0f, nears = near && nearEnd_ > 0.0f;
    bool inNear = false;
    if (fades || nears) {
        auto gap = [](float p, float lo, float hi) {
            const float q = p < lo ? lo : p;  // as glm::clamp
            return p - (hi < q ? hi : q);
        };
        const float gx = gap(camPos_.x, minX, maxX), gy = gap(camPos_.y, minY, maxY),
                    gz = gap(camPos_.z, minZ, maxZ);
        const float gap2 = gx * gx + gy * gy + gz * gz;
        if (fades && std::sqrt(gap2) >= fadeEnd_) return false;
        inNear = nears && gap2 < nearEnd_ * nearEnd_;
    }
    minY -= Drop(ahead + reach, curved);
    maxY = top;
    // Outside when the box's farthest corner along a plane's normal is behind it.
    int outside = 0;  // a mask per lane, so that the lanes are tested side by side
    for (int i = 0; i < kLanes; ++i) {
        const float d = (posX_[i] * maxX + negX_[i] * minX) + (posY_[i] * maxY + negY_[i] * minY) +
                        (posZ_[i] * maxZ + negZ_[i] * minZ) + w_[i];
        outside |= d < 0.0f ? -1 : 0;
    }
    if (near) *near = inNear;
    return outside == 0;
}

bool Visibility::Sees(const WorldBox& box, Surface surface, bool* near) const {
    if (box.radius <= kSphereRadius) {
        if (near) *near = false;
        const Verdict v = SphereVerdict(box.center, box.radius, surface, near);
        if (v != Verdict::Unsure) return v == Verdict::Seen;
    }
    return SeesExact(box, surface, near);
}

std::pair<size_t, size_t> Visibility::SeenChunks(const WorldBox* chunks, size_t n,
                                                 Surface surface) const {
    // Only the ends of the run matter: the first chunk seen from the front, the last from the
    // back, and none of those between is looked at.
    auto sees = [&](const WorldBox& box) {
        return box.radius > kSphereRadius ? SeesExact(box, surface) : Sees(box, surface);
    };
    size_t first = 0;
    while (first < n && !sees(chunks[first])) ++first;
    if (first == n) return {n, 0};
    size_t last = n - 1;
    while (last > first && !sees(chunks[last])) --last;
    return {first, last};
}

}  // namespace rt::detail
