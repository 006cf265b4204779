#pragma once
// The loading scene: resets the advertisement counter, asks for consent on the first
// launch, counts launches and loads the intro or the main menu while the bar fills.
#include "platform/object.h"

namespace rt {
class Slider;
}

class Loading_Manager : public rt::Component {
public:
    void Start() override;
    // Fills the first half of the bar over the second before the load.
    void Update() override;

    // Starts the choose-loading sequence, then counts the launch (the accept control).
    void DefaultLoad();
    void HideConditions();
    void Open_TermsAndConditions();
    void Open_PrivacyPolicy();

    rt::Slider* slider = nullptr;
    rt::GameObject* conditionsPanel = nullptr;

private:
    double waitStarted_ = -1.0;  // game time of the wait before the load; -1: none
    bool loading_ = false;
    void ShowConditions();
    void CheckNumberLaunch();
    rt::Seq ChooseLoading();
    rt::Seq LoadFirstLaunch();
    rt::Seq LoadMainMenu();
    // Loads the scene and moves the bar with the load until the scene takes over.
    rt::Seq LoadWithBar(const char* sceneName);
};
