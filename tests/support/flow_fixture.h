#pragma once
// The loading scene, the intro and the menu in one runtime with an in-memory store and an
// offline mixer, stepped frame by frame. The game scenes are stand-ins that only record
// that they were built; web addresses handed to the browser are recorded, not opened.
// A new launch is the loading scene loaded again over the same store.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game_support.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "runtime_support.h"
#include "scenes/game_scene.h"
#include "scenes/menu_scenes.h"
#include "scenes/scenes.h"
#include "startup/settings.h"

class FlowFixture : public ::testing::Test {
protected:
    using Progress = std::function<void(float)>;

    FlowFixture() : runtime(testsupport::RunOptions(7)) {
        mixer =
            &runtime.SetService(std::make_unique<rt::AudioMixer>(rt::AudioMixer::Mode::Offline));
        scenes::SetUpGameMixer(*mixer);
        startup::UseSettings(runtime, startup::Settings{});
        runtime.services.launcher = [this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return true;
        };
        runtime.scenes.Register(scenes::kLoading, [this](rt::Scene& s, const Progress&) {
            built.push_back(s.name());
            loading = scenes::BuildLoadingScene(s);
        });
        runtime.scenes.Register(scenes::kFirstLaunch, [this](rt::Scene& s, const Progress&) {
            built.push_back(s.name());
            intro = scenes::BuildIntroScene(s, false);
        });
        runtime.scenes.Register(scenes::kMainMenu, [this](rt::Scene& s, const Progress& p) {
            built.push_back(s.name());
            scenes::MainMenuOptions o;
            o.visuals = false;
            o.whenOpenRatePanel = whenOpenRatePanel;
            menu = scenes::BuildMainMenuScene(s, o, p);
        });
        for (const char* game : {scenes::kGame, scenes::kFirstLaunchGame}) {
            runtime.scenes.Register(game, [this](rt::Scene& s, const Progress&) {
                built.push_back(s.name());
                timeScaleAtLoad = runtime.time.timeScale();
                s.CreateObject("Stand-in");
            });
        }
    }

    // Makes "Game_Scene" the real game scene, with no track and no visuals, on a flat ground;
    // `into` follows the one built last.
    void UseBareGameScene(scenes::GameSceneRefs& into) {
        runtime.scenes.Register(scenes::kGame, [&into](rt::Scene& s, const Progress&) {
            scenes::GameSceneOptions o;
            o.track = false;
            o.visuals = false;
            into = scenes::BuildGameScene(s, o);
            testsupport::AddGround(s);
        });
    }

    // A launch of the app: the loading scene, as the platform opens it.
    void Launch() {
        loading = {};
        runtime.scenes.LoadNow(scenes::kLoading);
    }
    void OpenMenu() { runtime.scenes.LoadNow(scenes::kMainMenu); }

    void Step(double dt = kDt) {
        rt::InputFrame f;
        if (!queued.empty()) {
            f = queued.front();
            queued.pop_front();
        }
        runtime.Frame(dt, f);
    }
    void Steps(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    // Steps until the game clock has advanced by `seconds`.
    void Run(double seconds, double dt = kDt) {
        const double end = clock() + seconds;
        while (clock() + 1e-9 < end) Step(dt);
    }
    double clock() const { return runtime.time.time(); }

    rt::Scene& scene() { return runtime.scene(); }
    rt::Store& store() { return runtime.store(); }
    // An active object of the running scene.
    rt::GameObject* Object(std::string_view name) { return scene().Find(name); }
    bool Showing(std::string_view name) { return Object(name) != nullptr; }
    // Presses and releases on the control's centre within one frame, as a finger would.
    bool Tap(std::string_view name) {
        rt::GameObject* o = Object(name);
        rt::Rect r;
        if (o == nullptr || !scene().system<rt::UiSystem>().ScreenRect(*o, r)) {
            ADD_FAILURE() << name << " is not on screen";
            return false;
        }
        rt::InputFrame f;
        f.mouseDown = f.mouseUp = true;
        f.mousePosition = r.center();
        queued.push_back(f);
        Step();
        return true;
    }
    float Volume(const char* param) {
        float dB = 0.0f;
        EXPECT_TRUE(mixer->GetFloat(param, &dB)) << param;
        return dB;
    }

    // A binary fraction: whole seconds fall exactly on frame boundaries.
    static constexpr double kDt = 1.0 / 64.0;
    rt::Runtime runtime;
    rt::AudioMixer* mixer = nullptr;
    int whenOpenRatePanel = 3;
    scenes::LoadingSceneRefs loading;
    scenes::IntroSceneRefs intro;
    scenes::MainMenuRefs menu;
    std::vector<std::string> built;
    std::vector<std::string> opened;
    float timeScaleAtLoad = -1.0f;
    std::deque<rt::InputFrame> queued;
};
