#pragma once
// Keeps the giant chef whole in the game camera's view at every screen shape: it stands at
// its spot beside the road when it fits there, else as little further ahead as it takes.
#include "common/types.h"
#include "platform/object.h"

namespace rt {
class Camera;
}  // namespace rt

class GiantChefFraming : public rt::Component {
public:
    void OnActivate() override;
    void Update() override;

    rt::Camera* camera = nullptr;  // the game camera
    Vector3 home{0.0f};            // its spot on a wide screen, in its parent's space
    // Shares of the view's width and height its standing pose keeps clear of each edge: room
    // for the walk's swing of the arms, the rolling pin and the hat.
    float sideMargin = 0.05f;
    float topMargin = 0.05f;

    // How far ahead of `home` the chef must stand for its standing pose to fit a view of
    // this aspect: 0 when it fits at home, or without a mesh or a camera.
    float AheadFor(float aspect) const;

private:
    void Place();

    float placedAspect_ = 0.0f;
};
