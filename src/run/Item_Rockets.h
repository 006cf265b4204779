#pragma once
// The rocket pick-up: spins, and the runner's touch collects it (once per run).
#include "platform/object.h"

namespace rt {
class Collider;
class Animator;
}  // namespace rt
class Sound_GameScene;
class PlayerMovement;

class Item_Rockets : public rt::Component {
public:
    void OnActivate() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;

private:
    void CheckNumberRocket();
    rt::GameObject* rockets = nullptr;
    rt::GameObject* sunShine = nullptr;
    Sound_GameScene* sound_game = nullptr;
};

// The rocket pack worn in flight: follows the runner's flight flags, one frame late.
class RocketsControl : public rt::Component {
public:
    void Start() override;
    void Update() override;

private:
    void Animations();
    void RocketMoving();
    rt::Animator* anim = nullptr;
    PlayerMovement* player = nullptr;
    bool isRocketLeft = false;
    bool isRocketRight = false;
    bool isRocketFall = false;
};
