#pragma once
// Tells the player why the rewarded button is greyed: when no video was ready as the results
// panel opened, the button's label says so. Sits on the button.
#include "platform/object.h"

namespace rt {
class Button;
class Text;
}  // namespace rt

class RewardedHint : public rt::Component {
public:
    void OnActivate() override;
    void Update() override;

    static constexpr const char* kNoVideo = "NO VIDEO RIGHT NOW";

private:
    rt::Button* button = nullptr;
    rt::Text* label = nullptr;
    bool checked = false;
};
