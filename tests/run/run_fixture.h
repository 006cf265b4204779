/*
 * Gives each test its own runtime with a freshly built game scene, without visuals and by default
 * without a track, and plays it one frame at a time. Tests queue input frames and advance with
 * Step, Steps or Run, which all go through one frame driver. They then check scene objects through
 * refs, or count the event lines gathered in log. The sink that fills log lives outside the
 * fixture, so the constructor sets it and the destructor clears it.
 */
#pragma once
// A game scene with no track on a flat ground, stepped frame by frame with scripted input.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "../support/game_support.h"
#include "common/event_log.h"
#include "game_scene/MenuManager.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "run/SwipeManager.h"
#include "scenes/game_scene.h"

class RunFixture : public ::testing::Test {
protected:
    explicit RunFixture(bool track = false) : runtime(Options()) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Game_Scene"));
        scenes::GameSceneOptions opt;
        opt.track = track;
        opt.visuals = false;
        refs = scenes::BuildGameScene(runtime.scene(), opt);
        if (!track) AddGround();
        // Set after the scene is built, so events sent during building stay out of log and do not
        // disturb the counts.
        events::SetSink([this](const std::string& e) { log.push_back(e); });
    }
    // The sink captures this, so it has to go while log still exists; the destructor body runs
    // before the members are destroyed.
    ~RunFixture() override { events::SetSink({}); }

    static rt::RuntimeOptions Options() { return testsupport::RunOptions(7); }

    void AddGround() { testsupport::AddGround(scene()); }
    // An obstacle box on the obstacle layer, spanning [bottom, top] in y, front face at z.
    rt::GameObject& AddBox(const char* name, float x, float z, float bottom, float top,
                           float depth = 0.5f, float width = 1.6f, const char* tag = nullptr) {
        auto& o = scene().CreateObject(name);
        o.setLayer(layers::kObstacle);
        if (tag) o.setTag(tag);
        // The position is the centre of the box: bottom 0.85, top 1.6, z 14 and the default depth
        // give y 1.225 and z 14.25, which leaves the front face at 14.
        o.setPosition({x, (bottom + top) * 0.5f, z + depth * 0.5f});
        o.AddComponent<rt::Collider>(
            rt::ColliderShape::Box(Vector3(0), Vector3(width, top - bottom, depth)));
        return o;
    }

    rt::Scene& scene() { return runtime.scene(); }
    PlayerMovement& runner() { return *refs.runner; }
    rt::GameObject& player() { return *refs.player; }

    void Step(double dt = kDt) { driver.Step(dt); }
    void Steps(int n, double dt = kDt) { driver.Steps(n, dt); }
    // Runs until the game clock has advanced by `seconds`.
    void Run(double seconds, double dt = kDt) { driver.Run(seconds, dt); }
    // A drag by `delta` pixels: press, move, release on three frames.
    void QueueDrag(Vector2 delta) {
        rt::InputFrame down;
        down.mouseDown = down.mouseHeld = true;
        down.mousePosition = {270, 400};
        rt::InputFrame move;
        move.mouseHeld = true;
        move.mousePosition = down.mousePosition + delta;
        rt::InputFrame up;
        up.mouseUp = true;
        up.mousePosition = move.mousePosition;
        queued.push_back(down);
        queued.push_back(move);
        queued.push_back(up);
    }
    // Three steps use up the press, move and release. A test that has to stop on the frame of the
    // move calls QueueDrag and steps twice instead.
    void Swipe(Vector2 delta) {
        QueueDrag(delta);
        Steps(3);
    }
    // Matches only at the start of an event, so "knocked" also counts "knocked right".
    int Count(const std::string& prefix) const {
        int n = 0;
        for (auto& e : log)
            if (e.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    static constexpr double kDt = 1.0 / 120.0;
    rt::Runtime runtime;
    scenes::GameSceneRefs refs;
    // Takes runtime, so it must stay declared after it; queued refers into this driver and must
    // follow in turn.
    testsupport::FrameDriver driver{runtime, {}};
    std::deque<rt::InputFrame>& queued = driver.queued;
    std::vector<std::string> log;
};
