#include "track/CloudLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"
#include "platform/scene.h"

namespace {
// The most the camera is taken to travel in a second: a jump of the runner back to the start
// of a run is not a journey.
constexpr float kTopSpeed = 40.0f;
}  // namespace

void CloudLayer::Start() {
    if (view == nullptr) view = scene().Find("MainCamera");
    const Vector3 cam = view ? view->position() : gameObject().position();
    baseY_ = cam.y;
    lastZ_ = cam.z;
    gameObject().setPosition(Vector3(cam.x, baseY_, cam.z));
    turned_ = 0.0f;
    gameObject().setRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    const size_t n = static_cast<size_t>(gameObject().childCount());
    places_.assign(n, Place{});
    // Evenly spaced with a little jitter: the drift keeps the spacing, so the view never
    // empties or crowds.
    const float step = 2.0f * spread / static_cast<float>(std::max<size_t>(n, 1));
    for (size_t i = 0; i < n; ++i) {
        places_[i].azimuth =
            -spread + step * (static_cast<float>(i) + 0.5f + 0.6f * (Random() - 0.5f));
        Reshape(i);
        Lay(i);
    }
}

void CloudLayer::Update() {
    if (view == nullptr) return;
    const float dt = runtime().time.deltaTime();
    const Vector3 cam = view->position();
    const float travel = std::clamp(cam.z - lastZ_, 0.0f, kTopSpeed * dt);
    lastZ_ = cam.z;
    gameObject().setPosition(Vector3(cam.x, baseY_, cam.z));
    const float drift = wind * dt + parallax * travel;
    if (drift == 0.0f) return;
    // Every cloud drifts alike, so the layer turns and a cloud is laid again only when it
    // wraps round.
    turned_ += drift;
    const bool relay = std::fabs(turned_) > 360.0f;  // kept small for the float's precision
    if (relay) turned_ -= std::copysign(360.0f, turned_);
    gameObject().setRotation(glm::angleAxis(glm::radians(turned_), Vector3(0, 1, 0)));
    for (size_t i = 0; i < places_.size(); ++i) {
        Place& p = places_[i];
        p.azimuth += drift;
        if (p.azimuth > spread || p.azimuth < -spread) {
            p.azimuth -= std::copysign(2.0f * spread, p.azimuth);
            Reshape(i);
            Lay(i);
        } else if (relay) {
            Lay(i);
        }
    }
}

void CloudLayer::Reshape(size_t i) {
    Place& p = places_[i];
    p.elevation = lowest + (highest - lowest) * Random();
    // Seen from either side, turned a little: one mesh makes many clouds.
    p.turn = (Random() < 0.5f ? 0.0f : 180.0f) + 50.0f * (Random() - 0.5f);
    const float width = distance * glm::radians(minWidth + (maxWidth - minWidth) * Random());
    rt::GameObject* cloud = gameObject().child(static_cast<int>(i));
    cloud->setLocalScale(Vector3(width, width * (0.75f + 0.3f * Random()), width));
}

void CloudLayer::Lay(size_t i) {
    const Place& p = places_[i];
    const float local = p.azimuth - turned_;  // the layer has turned the rest
    const float a = glm::radians(local);
    rt::GameObject* cloud = gameObject().child(static_cast<int>(i));
    cloud->setLocalPosition(Vector3(std::sin(a), std::tan(glm::radians(p.elevation)), std::cos(a)) *
                            distance);
    cloud->setLocalRotation(glm::angleAxis(glm::radians(local + p.turn), Vector3(0, 1, 0)));
}

float CloudLayer::Random() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) / 16777216.0f;
}
