#pragma once
// Shared by the test programs that run the game scene: runtime options for reproducible
// runs, a flat ground, and probes into the runner's and the manager's private state.
#include <cstdint>
#include <deque>

#include "common/types.h"
#include "game_scene/MenuManager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "runtime_support.h"

struct PlayerMovementProbe {
    static int32_t& line(PlayerMovement& p) { return p.line; }
    static int32_t& targetLine(PlayerMovement& p) { return p.targetLine; }
    static bool canMove(const PlayerMovement& p) { return p.canMove; }
    static Vector3 direction(const PlayerMovement& p) { return p.direction; }
    static float gravity(const PlayerMovement& p) { return p.gravity; }
    static bool isSliding(const PlayerMovement& p) { return p.isSliding; }
    static bool isHit(const PlayerMovement& p) { return p.isHit; }
    static rt::GameObject* stars(const PlayerMovement& p) { return p.stars; }
    static rt::CharacterBody* body(const PlayerMovement& p) { return p.cc; }
    static bool isLanding(const PlayerMovement& p) { return p.isLanding; }
    static rt::GameObject* rockets(const PlayerMovement& p) { return p.rockets; }
};

struct MenuManagerProbe {
    static float& timeSpeed(MenuManager& m) { return m.timeSpeed; }
    static bool pauseOn(const MenuManager& m) { return m.pauseOn; }
    static int32_t countScore(const MenuManager& m) { return m.countScoreResult; }
    static int32_t countCoins(const MenuManager& m) { return m.countCoinsResult; }
    static rt::AudioSource* music(const MenuManager& m) { return m.music_source; }
};

namespace testsupport {

// A flat ground under the lanes, `length` long and centred on `centreZ`.
inline rt::GameObject& AddGround(rt::Scene& scene, float centreZ = 500.0f, float length = 1200.0f) {
    auto& g = scene.CreateObject("Ground");
    g.setLayer(layers::kDefault);
    g.setPosition({0, -0.5f, centreZ});
    g.AddComponent<rt::Collider>(rt::ColliderShape::Box(Vector3(0), Vector3(20, 1, length)));
    return g;
}

// Steps a runtime one frame at a time, feeding queued input frames first.
struct FrameDriver {
    rt::Runtime& runtime;
    std::deque<rt::InputFrame> queued;

    void Step(double dt) {
        rt::InputFrame f;
        if (!queued.empty()) {
            f = queued.front();
            queued.pop_front();
        }
        runtime.Frame(dt, f);
    }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    // Runs until the game clock has advanced by `seconds`.
    void Run(double seconds, double dt) {
        const double end = runtime.time.time() + seconds;
        for (int i = 0; i < 10000000 && runtime.time.time() + 1e-9 < end; ++i) Step(dt);
    }
};

}  // namespace testsupport
