#pragma once
// A road chef's trigger: when the runner enters it, shows the chef, roars, fires the leap
// animation and carries the chef (a child of this object) one lane aside or toward the runner.
#include <cstdint>

#include "common/types.h"
#include "platform/object.h"

namespace rt {
class Animator;
class Collider;
}  // namespace rt
class PlayerMovement;
class Sound_GameScene;

class CookActivator : public rt::Component {
public:
    enum class WhereToJump : int32_t { left = 0, right = 1, up = 2 };

    void Start() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;
    // Where the leap ends, leapt or not (the bot foresees the chef there); false before the
    // object has started.
    bool LeapTarget(Vector3& out) const;

    rt::GameObject* Cook = nullptr;
    rt::Animator* cookAnim = nullptr;

private:
    PlayerMovement* player = nullptr;

public:
    WhereToJump whereToJump = WhereToJump::left;

private:
    int32_t chooseJump = 0;  // 1 left, 3 right, 2 up; 0 none
    Vector3 targetJumpLeftPos{0.0f};
    Vector3 targetJumpUpPos{0.0f};
    Vector3 targetJumpRightPos{0.0f};
    float speedLeftRight = 4.0f;
    float speedUp = 2.0f;
    bool move = false;  // the leap has begun; never cleared
    Sound_GameScene* sound_game = nullptr;

    // Each frame: toward the chosen target by at most its speed times the game-time step.
    void CookMoving();

    friend struct CookActivatorProbe;
};
