#include "ads/RewardedHint.h"

#include "platform/ui.h"

void RewardedHint::OnActivate() {
    button = GetComponent<rt::Button>();
    label = GetComponentInChildren<rt::Text>(true);
    checked = false;
}

// The panel decides the button's flag as it opens; a later greying (the reward was granted
// or the video closed) is not a missing video and keeps the label.
void RewardedHint::Update() {
    if (checked || button == nullptr || label == nullptr) return;
    checked = true;
    if (!button->interactable()) label->setText(kNoVideo);
}
