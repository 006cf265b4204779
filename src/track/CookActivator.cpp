/*
 * Fixes three possible landing points at start, then waits for the runner to enter the trigger.
 * That entry shows the chef, starts its animation and sets move, after which Update carries this
 * object to the chosen point. chooseJump selects the point, the speed, the animation and the
 * logged name, so a new direction must be added to each of those switches.
 */
#include "track/CookActivator.h"

#include <glm/geometric.hpp>

#include "common/event_log.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "track/Sound_GameScene.h"

namespace {
const char* LeapName(int32_t code) {
    switch (code) {
        case 1:
            return "left";
        case 3:
            return "right";
        case 2:
            return "up";
    }
    return "none";
}
}  // namespace

void CookActivator::Start() {
    // The codes differ from the enum's values, which begin at 0, because 0 here means that Start
    // has not run.
    switch (whereToJump) {
        case WhereToJump::left:
            chooseJump = 1;
            break;
        case WhereToJump::right:
            chooseJump = 3;
            break;
        case WhereToJump::up:
            chooseJump = 2;
            break;
    }
    // Taken once, in world space, because the leap moves this object and a target measured from
    // its current place would keep receding. From x 2, z 50 the ends are x 0, x 4 or z 48.6.
    const Vector3 p = gameObject().position();
    targetJumpLeftPos = Vector3(p.x - 2.0f, p.y, p.z);
    targetJumpUpPos = Vector3(p.x, p.y, p.z - 1.4f);
    targetJumpRightPos = Vector3(p.x + 2.0f, p.y, p.z);
    player = rt::FindComponentByName<PlayerMovement>(scene(), names::kPlayer);
    sound_game = rt::FindComponentByName<Sound_GameScene>(scene(), names::kSoundGameScene);
}

void CookActivator::Update() {
    CookMoving();
}

bool CookActivator::LeapTarget(Vector3& out) const {
    switch (chooseJump) {
        case 1:
            out = targetJumpLeftPos;
            return true;
        case 3:
            out = targetJumpRightPos;
            return true;
        case 2:
            out = targetJumpUpPos;
            return true;
    }
    return false;
}

void CookActivator::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    if (player == nullptr || player->bigCookOnScene || player->isFlight) return;
    if (Cook) Cook->SetActive(true);
    move = true;
    if (cookAnim) {
        if (chooseJump == 1) cookAnim->SetTrigger("jumpLeft");
        if (chooseJump == 3) cookAnim->SetTrigger("jumpRight");
        if (chooseJump == 2) cookAnim->SetTrigger("jumpUp");
    }
    if (sound_game) sound_game->PlaySound_ShortRoarChef();
    const Vector3 p = gameObject().position();
    events::Emitf("chef leaps %s at z=%.2f x=%.2f", LeapName(chooseJump), p.z, p.x);
}

void CookActivator::CookMoving() {
    if (!move) return;
    Vector3 target;
    float speed;
    switch (chooseJump) {
        case 1:
            target = targetJumpLeftPos;
            speed = speedLeftRight;
            break;
        case 3:
            target = targetJumpRightPos;
            speed = speedLeftRight;
            break;
        case 2:
            target = targetJumpUpPos;
            speed = speedUp;
            break;
        default:
            return;
    }
    const Vector3 p = gameObject().position();
    const Vector3 to = target - p;
    const float distance = glm::length(to);
    const float step = speed * runtime().time.deltaTime();
    // The last step lands exactly on the target, and a zero distance never reaches the division.
    // With 2 units to go at speed 4 and a 0.1 s frame, the step is 0.4, a fifth of the way.
    if (distance <= step || distance == 0.0f)
        gameObject().setPosition(target);
    else
        gameObject().setPosition(p + to * (step / distance));
}
