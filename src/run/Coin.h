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
    void Start() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    PlayerMovement* player = nullptr;
    rt::GameObject* coinModel = nullptr;
    float rotationSpeed = 0.0f;
    Sound_GameScene* sound_game = nullptr;
    friend struct CoinProbe;
};

// A flight coin: sets itself up each time it becomes active and grows in three steps.
class CoinFly : public rt::Component {
public:
    void OnActivate() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    rt::Seq CoinScale();
    PlayerMovement* player = nullptr;
    rt::GameObject* coinModel = nullptr;
    float rotationSpeed = 0.0f;
    Sound_GameScene* sound_game = nullptr;
    friend struct CoinProbe;
};
