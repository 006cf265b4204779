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
    // Goes when this run has had its rockets; finds its children and the cue player.
    void OnActivate() override;
    void Update() override;  // spins the rockets and their shine
    // The runner's touch: the cue, the run's rockets marked taken ("CheckRockets"), and it goes.
    void OnTriggerEnter(rt::Collider& other) override;

private:
    void CheckNumberRocket();
    rt::GameObject* rockets = nullptr;   // child 0
    rt::GameObject* sunShine = nullptr;  // child 1
    Sound_GameScene* sound_game = nullptr;
};

// The rocket pack worn in flight: follows the runner's flight flags, one frame late.
class RocketsControl : public rt::Component {
public:
    void Start() override;
    void Update() override;

private:
    void Animations();    // hands last frame's flags to the pack's animator
    void RocketMoving();  // copies the runner's flight flags
    rt::Animator* anim = nullptr;
    PlayerMovement* player = nullptr;
    bool isRocketLeft = false;
    bool isRocketRight = false;
    bool isRocketFall = false;
};
