/*
 * Handles the rating panel's star choice and its two exits. Both exits raise the launch counter,
 * give the menu its controls back and destroy the panel.
 */
#include "menu/GameRate.h"

#include "menu/MM_Manager.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "startup/settings.h"

namespace {

void ShowLit(rt::Button* star, bool lit) {
    rt::GameObject& o = star->gameObject();
    for (int c = 0; c < o.childCount(); ++c) o.child(c)->SetActive(lit);
}

}  // namespace

void GameRate::RateApplication(int rate) {
    ratedApp = rate;
    const int n = static_cast<int>(starButton.size());
    if (rate >= 1) {
        acceptButton->setInteractable(true);
        for (int i = 0; i < rate && i < n; ++i) ShowLit(starButton[size_t(i)], true);
    }
    // With 5 stars and a rate of 3, indexes 0 to 2 are lit and 3 and 4 go dark. A rate of 0 or
    // less darkens them all.
    for (int i = rate < 0 ? 0 : rate; i < n; ++i) ShowLit(starButton[size_t(i)], false);
}

void GameRate::OpenPlayMarket() {
    CountAnswer();
    startup::OpenAddress(runtime().services, startup::SettingsOf(runtime()).storePageUrl,
                         "store_page_url");
    Dismiss();
}

void GameRate::CloseRatePanel() {
    CountAnswer();
    Dismiss();
}

void GameRate::CountAnswer() {
    runtime().store().AddInt("NumberLaunch", 10);
}

void GameRate::Dismiss() {
    // This call is a toggle that undoes the one made when the panel opened, so it must run once
    // per opening.
    mmManager->Turn_ON_or_OFF_Buttons();
    scene().Destroy(gameObject());
}
