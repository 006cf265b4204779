#pragma once
// Keeps a UI group clear of the banner: while a banner shows, the group's top edge sits
// below it. Put it on a group that fills its parent.
#include "platform/object.h"

namespace rt {
class Canvas;
class UiRect;
}  // namespace rt

class BannerInset : public rt::Component {
public:
    void Start() override;
    void Update() override;

private:
    rt::UiRect* rect = nullptr;
    rt::Canvas* canvas = nullptr;
    float applied = -1.0f;  // canvas units last set
};
