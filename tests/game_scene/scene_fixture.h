#pragma once
// The game scene with no track on a long flat ground, loaded through the scene registry and
// stepped frame by frame. Taps press on-screen buttons; a scene load is built at once and
// the references follow the scene that replaces the old one.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../support/game_support.h"
#include "common/event_log.h"
#include "common/types.h"
#include "game_scene/MenuManager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "run/PlayerMovement.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"

// What the world looked like while the next scene was being built.
struct LoadSnapshot {
    std::string scene;
    float timeScale = -1.0f;
    bool runnerEnabled = false;
    bool canReload = false;
    bool canGoToMM = false;
    bool hasAdsCounter = false;
    int32_t adsCounter = 0;
    int32_t coins = 0;
    bool hasHighScore = false;
    int32_t highScore = 0;
};

class GameSceneFixture : public ::testing::Test {
protected:
    using Progress = std::function<void(float)>;

    GameSceneFixture() : GameSceneFixture({}) {}
    // `setUp` installs what the first scene needs (services) before it is loaded.
    explicit GameSceneFixture(const std::function<void(rt::Runtime&)>& setUp) : runtime(Options()) {
        if (setUp) setUp(runtime);
        events::SetSink([this](const std::string& e) { log.push_back(e); });
        // An offline mixer: the music really starts, pauses and resumes, with no device.
        scenes::SetUpGameMixer(
            runtime.SetService(std::make_unique<rt::AudioMixer>(rt::AudioMixer::Mode::Offline)));
        runtime.scenes.Register(scenes::kGame, [this](rt::Scene& s, const Progress&) {
            Snapshot(s.name());
            next = BuildRun(s);
        });
        runtime.scenes.Register(scenes::kMainMenu, [this](rt::Scene& s, const Progress&) {
            Snapshot(s.name());
            s.CreateObject("MainMenu_Root");
            next = {};
        });
        runtime.onSceneChanged = [this](rt::Scene&) {
            refs = next;
            next = {};
        };
        runtime.scenes.LoadNow(scenes::kGame);
        builds.clear();
    }
    ~GameSceneFixture() override { events::SetSink({}); }

    static rt::RuntimeOptions Options() { return testsupport::RunOptions(11); }

    static scenes::GameSceneRefs BuildRun(rt::Scene& s) {
        scenes::GameSceneOptions opt;
        opt.track = false;
        opt.visuals = false;
        opt.hud = true;
        scenes::GameSceneRefs r = scenes::BuildGameScene(s, opt);
        // Long enough for ten minutes of running at the start speed.
        testsupport::AddGround(s, 10000.0f, 20200.0f);
        return r;
    }

    void Snapshot(const std::string& sceneName) {
        LoadSnapshot s;
        s.scene = sceneName;
        s.timeScale = runtime.time.timeScale();
        if (refs.runner) s.runnerEnabled = refs.runner->enabled();
        if (refs.manager) {
            s.canReload = refs.manager->canReload;
            s.canGoToMM = refs.manager->canGoToMM;
        }
        rt::Store& st = runtime.store();
        s.hasAdsCounter = st.HasKey("NumberForADS");
        s.adsCounter = st.GetInt("NumberForADS");
        s.coins = st.GetInt("numberOfCoins");
        s.hasHighScore = st.HasKey("HighScore");
        s.highScore = st.GetInt("HighScore");
        builds.push_back(s);
    }

    // A full-height obstacle across the middle lane with its front face at z.
    void AddBlock(float z) {
        auto& o = scene().CreateObject("Block");
        o.setLayer(layers::kObstacle);
        o.setPosition({0, 1.25f, z + 0.25f});
        o.AddComponent<rt::Collider>(rt::ColliderShape::Box(Vector3(0), Vector3(1.6f, 2.5f, 0.5f)));
    }

    rt::Scene& scene() { return runtime.scene(); }
    MenuManager& manager() { return *refs.manager; }
    PlayerMovement& runner() { return *refs.runner; }
    float timeSpeed() { return MenuManagerProbe::timeSpeed(manager()); }
    float scale() const { return runtime.time.timeScale(); }
    double clock() const { return runtime.time.time(); }
    bool SequenceLive(const std::string& name) {
        return scene().scheduler().Dump().find(name + " on ") != std::string::npos;
    }

    void Step(double dt = kDt) { driver.Step(dt); }
    void Steps(int n, double dt = kDt) { driver.Steps(n, dt); }
    // Runs until the game clock has advanced by `seconds`.
    void Run(double seconds, double dt = kDt) { driver.Run(seconds, dt); }
    // Presses and releases on the button's centre within one frame; false when it is not on
    // screen.
    bool Tap(const rt::GameObject* button, double dt = kDt) {
        rt::Rect r;
        if (button == nullptr || !scene().system<rt::UiSystem>().ScreenRect(*button, r)) {
            ADD_FAILURE() << "button not on screen";
            return false;
        }
        rt::InputFrame f;
        f.mouseDown = f.mouseUp = true;
        f.mousePosition = r.center();
        queued.push_back(f);
        Step(dt);
        return true;
    }
    static rt::GameObject* Find(rt::GameObject* root, std::string_view name) {
        if (root == nullptr) return nullptr;
        if (root->name() == name) return root;
        for (auto& c : root->children())
            if (rt::GameObject* hit = Find(c.get(), name)) return hit;
        return nullptr;
    }
    rt::GameObject* PauseButton() { return manager().pauseButton; }
    rt::GameObject* PanelButton(rt::GameObject* panel, std::string_view name) {
        return Find(panel, name);
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (auto& e : log)
            if (e.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    static constexpr double kDt = 1.0 / 60.0;
    rt::Runtime runtime;
    scenes::GameSceneRefs refs;
    scenes::GameSceneRefs next;
    std::vector<LoadSnapshot> builds;
    testsupport::FrameDriver driver{runtime, {}};
    std::deque<rt::InputFrame>& queued = driver.queued;
    std::vector<std::string> log;
};
