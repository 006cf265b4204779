#pragma once
// The far clouds of the sky: its children, kept in a band of sky beyond everything else and
// around the view. The layer follows the camera across the ground, so the clouds never run
// out, and they drift slowly sideways, faster while the runner travels. A cloud that drifts
// out past one side comes back on the other, where no camera of the game looks.
#include <cstdint>
#include <vector>

#include "platform/object.h"

class CloudLayer : public rt::Component {
public:
    void Start() override;
    void Update() override;

    rt::GameObject* view = nullptr;  // the camera followed; null: the scene's "MainCamera"
    float distance = 200.0f;         // of every cloud from the camera, across the ground
    float spread = 80.0f;            // degrees either side of straight ahead the clouds fill
    // Elevation of a cloud's base, in degrees above the camera's height when the layer starts:
    // low, where a portrait view shows sky under the score.
    float lowest = 2.0f;
    float highest = 5.5f;
    float minWidth = 8.0f;  // a cloud's width as seen, in degrees
    float maxWidth = 14.0f;
    float wind = 0.35f;      // drift in degrees per second
    float parallax = 0.04f;  // further drift in degrees per unit the camera travels ahead

    // Where a cloud stands around the camera, in degrees: its direction (0: straight ahead,
    // positive to the right) and its height above the horizon.
    struct Place {
        float azimuth = 0.0f;
        float elevation = 0.0f;
        float turn = 0.0f;  // about its own y axis, from facing the camera
    };
    const std::vector<Place>& places() const { return places_; }

private:
    void Reshape(size_t i);  // a new height, size and turn for cloud i
    void Lay(size_t i);      // cloud i where its place says
    float Random();          // [0, 1), the layer's own: scenery must not steer the game's draws

    std::vector<Place> places_;
    float baseY_ = 0.0f;
    float lastZ_ = 0.0f;
    float turned_ = 0.0f;  // degrees the layer has turned about y since it started
    uint32_t seed_ = 0x2545f491u;
};
