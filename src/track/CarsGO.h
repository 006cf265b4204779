#pragma once
// A car: drives along its own z axis while enabled, blinks its lights when the runner touches
// it, stops for good once the run is lost.
#include <vector>

#include "platform/object.h"
#include "platform/render.h"

namespace rt {
class Collider;
}
class PlayerMovement;

class CarsGO : public rt::Component {
public:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    PlayerMovement* player = nullptr;

public:
    float carSpeed = 0.0f;                    // along its own z, units per second of game time
    std::vector<rt::MaterialPtr> material;    // 0: plain, 1: lights on

private:
    rt::RenderComponent* rend = nullptr;

    void SetLook(size_t index);
    rt::Seq LightON();
    rt::Seq CheckPlayerLose();

    friend struct CarsGOProbe;
};
