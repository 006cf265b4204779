#pragma once
// Small tools for writing character clips: periodic swings and held poses, keyed in
// Euler degrees relative to the rest pose.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/animation.h"

namespace anim::detail {

using ClipRef = std::shared_ptr<rt::AnimationClip>;

inline ClipRef NewClip(const std::string& name, float length, bool loop) {
    auto c = std::make_shared<rt::AnimationClip>(name, length, loop);
    c->relative = true;
    return c;
}

// Rotation base + amp * sin(2 pi (cycles * t / length + phase)), sampled densely enough.
inline void Swing(rt::AnimationClip& c, const std::string& bone, Vector3 base, Vector3 amp,
                  float cycles = 1.0f, float phase = 0.0f) {
    const int samples = std::max(8, static_cast<int>(std::ceil(cycles * 12.0f)));
    for (int i = 0; i <= samples; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(samples);
        const float s = std::sin(6.2831853f * (cycles * f + phase));
        c.Euler(bone, f * c.length, base + amp * s);
    }
}

// Position offset base + amp * sin(...), as Swing.
inline void Bob(rt::AnimationClip& c, const std::string& bone, Vector3 base, Vector3 amp,
                float cycles = 1.0f, float phase = 0.0f) {
    const int samples = std::max(8, static_cast<int>(std::ceil(cycles * 12.0f)));
    for (int i = 0; i <= samples; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(samples);
        const float s = std::sin(6.2831853f * (cycles * f + phase));
        c.Pos(bone, f * c.length, base + amp * s);
    }
}

// The same rotation over the whole clip.
inline void Hold(rt::AnimationClip& c, const std::string& bone, Vector3 degrees) {
    c.Euler(bone, 0.0f, degrees);
    c.Euler(bone, c.length, degrees);
}

inline void HoldPos(rt::AnimationClip& c, const std::string& bone, Vector3 offset) {
    c.Pos(bone, 0.0f, offset);
    c.Pos(bone, c.length, offset);
}

// Wing raise for either side: the left wing sits at -x, so it lifts with a negative roll.
inline Vector3 WingL(float raise, float sweep = 0.0f) {
    return Vector3(0.0f, sweep, -raise);
}
inline Vector3 WingR(float raise, float sweep = 0.0f) {
    return Vector3(0.0f, -sweep, raise);
}

}  // namespace anim::detail
