/*
 * Takes the game from launch to its first real scene. Start shows the consent panel or goes
 * straight to DefaultLoad, which notes the time and starts ChooseLoading; a second later that
 * picks the intro or the main menu by the stored FirstLaunch flag. The bar has two writers in
 * turn: Update fills the first half during the wait, then LoadWithBar sets loading_ and fills the
 * rest.
 */
#include "startup/Loading_Manager.h"

#include <algorithm>

#include "platform/ads.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "startup/settings.h"

void Loading_Manager::Start() {
    runtime().time.setTargetFrameRate(300);
    // The flow never waits for the advertising service's start.
    if (auto* ads = runtime().service<rt::AdService>()) ads->Initialize([] {});
    runtime().store().SetInt("NumberForADS", 0);
    // The flag is set only after the wait in ChooseLoading, so quitting at the panel brings it up
    // again next time.
    if (runtime().store().GetInt("FirstLaunch") != 0)
        DefaultLoad();
    else
        ShowConditions();
}

void Loading_Manager::DefaultLoad() {
    waitStarted_ = runtime().time.time();
    StartSequence("ChooseLoading", ChooseLoading());
    CheckNumberLaunch();
}

void Loading_Manager::Update() {
    // A negative start means no wait has begun, as while the consent panel is open.
    if (waitStarted_ < 0.0 || loading_ || slider == nullptr) return;
    const double t = std::clamp(runtime().time.time() - waitStarted_, 0.0, 1.0);
    // Halfway through the second the bar stands at 0.375, at its end at 0.5, where the clamp holds
    // it.
    slider->setValue(static_cast<float>(0.5 * t * (2.0 - t)));  // eases out toward the half
}

void Loading_Manager::HideConditions() {
    conditionsPanel->SetActive(false);
}

void Loading_Manager::Open_TermsAndConditions() {
    startup::OpenAddress(runtime().services, startup::SettingsOf(runtime()).termsUrl, "terms_url");
}

void Loading_Manager::Open_PrivacyPolicy() {
    startup::OpenAddress(runtime().services, startup::SettingsOf(runtime()).privacyUrl,
                         "privacy_url");
}

void Loading_Manager::ShowConditions() {
    conditionsPanel->SetActive(true);
}

// Reached through DefaultLoad, so a launch closed at the consent panel is not counted.
void Loading_Manager::CheckNumberLaunch() {
    runtime().store().AddInt("NumberLaunch", 1);  // one transaction: no launch goes uncounted
}

rt::Seq Loading_Manager::ChooseLoading() {
    co_await rt::WaitSeconds(1.0);
    rt::Store& store = runtime().store();
    if (store.GetInt("FirstLaunch") == 0) {
        // Written before the intro loads: a launch that finds it set takes the main menu, even if
        // the intro was left midway.
        store.SetInt("FirstLaunch", 1);
        StartSequence("LoadFirstLaunch", LoadFirstLaunch());
    } else {
        StartSequence("LoadMainMenu", LoadMainMenu());
    }
}

rt::Seq Loading_Manager::LoadFirstLaunch() {
    return LoadWithBar(scenes::kFirstLaunch);
}

rt::Seq Loading_Manager::LoadMainMenu() {
    return LoadWithBar(scenes::kMainMenu);
}

// The coroutine keeps only the pointer, so the name must outlive the call, as the scene constants
// do.
rt::Seq Loading_Manager::LoadWithBar(const char* sceneName) {
    auto op = runtime().scenes.LoadSceneAsync(sceneName);
    if (!op) co_return;
    loading_ = true;
    // Progress runs to 0.9 while building: the bar is full once only the switch remains. The
    // wait before filled its first half.
    while (!op->isDone()) {
        // Progress 0.45 puts the bar at 0.75.
        slider->setValue(0.5f + 0.5f * std::clamp(op->progress() / 0.9f, 0.0f, 1.0f));
        co_await rt::NextFrame();
    }
}
