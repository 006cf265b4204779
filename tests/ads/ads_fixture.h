#pragma once
// The game scene with the advertising service installed: launches with a chosen interstitial
// threshold and counter, runs played to the results panel, and the ad overlay's controls
// tapped as a player would.
#include <functional>
#include <memory>

#include "../game_scene/scene_fixture.h"
#include "ads/AdMobScript_GameScene.h"
#include "platform/ads.h"
#include "startup/settings.h"

// Loads in half a second, a three-second countdown, five-second ads, closed by a tap.
inline rt::AdSettings TestAdSettings() {
    rt::AdSettings s;
    s.loadLatency = 0.5;
    s.interstitialCountdown = 3.0;
    s.interstitialDuration = 5.0;
    s.rewardedDuration = 5.0;
    return s;
}

class AdsFixture : public GameSceneFixture {
protected:
    AdsFixture()
        : GameSceneFixture([](rt::Runtime& r) {
              startup::Settings units;
              units.bannerAdId = "test-banner";
              units.interstitialAdId = "test-interstitial";
              units.rewardedAdId = "test-rewarded";
              startup::UseSettings(r, units);
              r.SetService(std::make_unique<rt::AdService>(r, TestAdSettings()));
          }) {
        runtime.scenes.Register(scenes::kGame, [this](rt::Scene& s, const Progress&) {
            Snapshot(s.name());
            next = BuildRun(s);
            next.ads->whenShowInterstitialAD = threshold;
        });
    }

    rt::AdService& ads() { return *runtime.service<rt::AdService>(); }
    rt::Store& store() { return runtime.store(); }
    int32_t counter() { return store().GetInt("NumberForADS"); }
    AdMobScript_GameScene& adScript() { return *refs.ads; }

    // A fresh launch with an empty store: `counter` runs already counted, threshold `n`.
    void Launch(int32_t n, int32_t startCounter = 0) {
        threshold = n;
        store().DeleteAll();
        store().SetInt("NumberForADS", startCounter);
        runtime.scenes.LoadNow(scenes::kGame);
        builds.clear();
        log.clear();
    }

    // Plays the run into a block and waits until the results panel has opened.
    void PlayToResults(int32_t coins) {
        AddBlock(32.0f);
        Step();
        runner().numberOfCoins = coins;
        for (int i = 0; i < 2000 && !manager().LosePanel->activeSelf(); ++i) Step();
        ASSERT_TRUE(manager().LosePanel->activeSelf());
        Steps(30);
    }

    rt::GameObject* Shown(const char* name) { return scene().Find(name); }
    bool TapShown(const char* name) { return Tap(Shown(name)); }
    bool TapResults(const char* name) { return Tap(PanelButton(manager().LosePanel, name)); }

    // Steps until `done` holds; false when it did not within `maxFrames`.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // Waits for the interstitial's close control and taps it; the leave completes one
    // frame later, when the closed event comes.
    void CloseInterstitial() {
        ASSERT_TRUE(StepUntil([this] { return Shown("AdClose") != nullptr; }));
        ASSERT_TRUE(TapShown("AdClose"));
        Step();
    }

    int32_t threshold = 3;
};
