#pragma once
// A coin on the road: spins, and the runner's touch collects it.
#include "platform/object.h"

namespace rt {
class Collider;
}
class PlayerMovement;
class Sound_GameScene;

class Coin : public rt::Component {
public:
    void Start() override;   // finds the runner, the cue player and its model; draws its spin
    void Update() override;  // spins the model
    // The runner's touch: a coin more, the cue, and the coin goes at the end of the frame.
    void OnTriggerEnter(rt::Collider& other) override;

private:
    PlayerMovement* player = nullptr;     // whose count the coin adds to
    rt::GameObject* coinModel = nullptr;  // child 0, spun about its own z
    float rotationSpeed = 0.0f;           // degrees per second, 90 to 149
    Sound_GameScene* sound_game = nullptr;
    friend struct CoinProbe;
};

// A flight coin: sets itself up each time it becomes active and grows in three steps.
class CoinFly : public rt::Component {
public:
    // As Coin's start, again at each activation: a recycled block's coins grow in anew.
    void OnActivate() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    rt::Seq CoinScale();  // to its full size in three steps, a quarter second apart
    PlayerMovement* player = nullptr;
    rt::GameObject* coinModel = nullptr;
    float rotationSpeed = 0.0f;
    Sound_GameScene* sound_game = nullptr;
    friend struct CoinProbe;
};
