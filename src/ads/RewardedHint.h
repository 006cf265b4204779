#pragma once
// Tells the player why the rewarded button is greyed: no video was ready when the results
// panel opened. Sits on the button; the hint label is its scene data.
#include "platform/object.h"

namespace rt {
class Button;
}

class RewardedHint : public rt::Component {
public:
    void OnActivate() override;
    void Update() override;

    rt::GameObject* hint = nullptr;

private:
    rt::Button* button = nullptr;
    bool checked = false;
};
