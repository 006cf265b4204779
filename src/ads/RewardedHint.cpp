#include "ads/RewardedHint.h"

#include "platform/ui.h"

void RewardedHint::OnActivate() {
    button = GetComponent<rt::Button>();
    checked = false;
    if (hint) hint->SetActive(false);
}

// The panel decides the button's flag as it opens; a later greying (the reward was granted
// or the video closed) is not a missing video and leaves the hint off.
void RewardedHint::Update() {
    if (checked || hint == nullptr) return;
    checked = true;
    hint->SetActive(!button->interactable());
}
