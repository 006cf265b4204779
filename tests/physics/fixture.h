#pragma once
// A live scene with a physics world, builders for colliders and bodies, and a component
// that records the physics events it gets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/runtime_support.h"
#include "platform/physics.h"
#include "platform/runtime.h"

namespace physics_test {

// The runner's body values.
inline constexpr float kRadius = 0.12f;
inline constexpr float kSkin = 0.007f;
inline constexpr float kStandHeight = 1.5f;
inline const Vector3 kStandCenter{0.0f, 0.75f, 0.15f};
inline constexpr float kSlideHeight = 0.75f;
inline const Vector3 kSlideCenter{0.0f, 0.375f, 0.15f};

class Recorder : public rt::Component {
public:
    Recorder() : rt::Component(false) {}
    void OnTriggerEnter(rt::Collider& other) override {
        entered.push_back(&other);
        if (onEnter) onEnter(other);
    }
    void OnBump(const rt::BumpHit& hit) override {
        bumps.push_back(hit);
        if (onBump) onBump(hit);
    }
    std::vector<rt::Collider*> entered;
    std::vector<rt::BumpHit> bumps;
    std::function<void(rt::Collider&)> onEnter;
    std::function<void(const rt::BumpHit&)> onBump;
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : runtime(Options()) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Physics"));
    }
    static rt::RuntimeOptions Options() { return testsupport::RunOptions(); }
    rt::Scene& scene() { return runtime.scene(); }
    rt::PhysicsWorld& world() { return scene().system<rt::PhysicsWorld>(); }
    void Frame(double dt = 1.0 / 60) { runtime.Frame(dt, rt::InputFrame{}); }

    // A box of the given full size centred on `position`.
    rt::GameObject& Box(const std::string& name, const Vector3& position, const Vector3& size,
                        int layer = 0, bool trigger = false) {
        rt::GameObject& o = scene().CreateObject(name);
        o.setLayer(layer);
        o.setPosition(position);
        o.AddComponent<rt::Collider>(rt::ColliderShape::Box(Vector3(0.0f), size), trigger);
        return o;
    }
    // The road: a slab whose top is at y = 0.
    rt::GameObject& Ground(float length = 400.0f) {
        return Box("Ground", {0, -0.5f, length / 2 - 20.0f}, {20, 1, length});
    }
    // A body with the runner's standing values, foot at `foot`.
    rt::CharacterBody& Body(const Vector3& foot, rt::GameObject** out = nullptr) {
        rt::GameObject& o = scene().CreateObject("Player");
        o.setTag(tags::kPlayer);
        o.setLayer(layers::kPlayer);
        o.setPosition(foot);
        auto& b = o.AddComponent<rt::CharacterBody>();
        b.radius = kRadius;
        b.skinWidth = kSkin;
        b.height = kStandHeight;
        b.center = kStandCenter;
        o.AddComponent<Recorder>();
        if (out) *out = &o;
        return b;
    }
    static Recorder& Rec(rt::GameObject& o) { return *o.GetComponent<Recorder>(); }
    static Recorder& Rec(rt::Component& c) { return Rec(c.gameObject()); }

    rt::Runtime runtime;
};

// The runner's vertical rule: a small push down while grounded, gravity in the air.
struct Vertical {
    float velocity = 0.0f;
    void Step(const rt::CharacterBody& b, float dt, float gravity = -30.0f) {
        if (b.isGrounded())
            velocity = gravity * dt;
        else
            velocity += gravity * dt;
    }
};

// Depth by which an upright capsule reaches into an axis-aligned box (<= 0: apart).
inline float CapsuleBoxDepth(const Vector3& capCenter, float radius, float height,
                             const Vector3& boxCenter, const Vector3& boxSize) {
    const float half = std::max(height * 0.5f - radius, 0.0f);
    float best = 1e9f;
    for (int i = 0; i <= 64; ++i) {
        const Vector3 p = capCenter + Vector3(0, -half + 2.0f * half * i / 64.0f, 0);
        const Vector3 q = glm::clamp(p, boxCenter - boxSize * 0.5f, boxCenter + boxSize * 0.5f);
        best = std::min(best, glm::length(p - q));
    }
    return radius - best;
}

}  // namespace physics_test
