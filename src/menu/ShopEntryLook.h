#pragma once
// How a shop entry looks: dark while its item is for sale, light once owned, gold with a
// "WORN" mark while the wardrobe wears it (its select control is then locked).
#include "platform/object.h"

namespace rt {
class Button;
class Image;
class Text;
}  // namespace rt

class ShopEntryLook : public rt::Component {
public:
    void Update() override;

    rt::Image* panel = nullptr;
    rt::Button* select = nullptr;  // the entry's select control
    rt::Text* selectLabel = nullptr;
    rt::GameObject* wornMark = nullptr;

private:
    int shown_ = -1;  // 0 for sale, 1 owned, 2 worn
};
