#pragma once
// A car: drives along its own z axis while enabled, blinks its lights when the runner touches
// it, stops for good once the run is lost.
#include <vector>

#include "platform/object.h"
#include "platform/render.h"

namespace rt {
class Collider;
class CharacterBody;
}  // namespace rt
class PlayerMovement;

class CarsGO : public rt::Component {
public:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    PlayerMovement* player = nullptr;

public:
    float carSpeed = 0.0f;                       // along its own z, units per second of game time
    rt::pool::Vector<rt::MaterialPtr> material;  // 0: plain, 1: lights on

private:
    rt::RenderComponent* rend = nullptr;
    rt::CharacterBody* runnerBody = nullptr;
    rt::Collider* solid = nullptr;

    void SetLook(size_t index);
    // The part of a step along z that keeps the car out of the runner's body: a car stops
    // against the runner rather than drive into it, so that the runner's rays see it.
    float StepClearOfRunner(float step) const;
    rt::Seq LightON();
    rt::Seq CheckPlayerLose();

    friend struct CarsGOProbe;
};
