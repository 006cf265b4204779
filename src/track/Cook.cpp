/*
 * Reacts to two events: the runner's touch sets off a random hit animation at once, while a
 * sequence begun in Start polls for the lost run and then fires one win animation.
 */
#include "track/Cook.h"

#include "common/event_log.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"

void Cook::Start() {
    anim = GetComponent<rt::Animator>();
    player = rt::FindComponentByName<PlayerMovement>(scene(), names::kPlayer);
    StartSequence("CheckPlayerLose", CheckPlayerLose());
}

rt::Seq Cook::CheckPlayerLose() {
    co_await rt::WaitSeconds(0.5);
    // A miss starts a fresh sequence and ends this one; a missing player counts as not lost, so
    // polling goes on.
    if (player == nullptr || !player->isSmash) {
        StartSequence("CheckPlayerLose", CheckPlayerLose());
        co_return;
    }
    co_await rt::WaitSeconds(1.2);
    winAnimation = runtime().services.random().Range(0, 1);
    if (anim) anim->SetTrigger(winAnimation == 0 ? "win_1" : "win_2");
}

void Cook::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    if (anim) anim->SetBool("isHit", true);
    // The bounds must match the entries of kHits below.
    hitAnimation = runtime().services.random().Range(0, 2);
    static const char* const kHits[] = {"hit_1", "hit_2", "hit_3"};
    if (anim) anim->SetTrigger(kHits[hitAnimation]);
    const Vector3 p = gameObject().position();
    events::Emitf("chef hit at z=%.2f x=%.2f", p.z, p.x);
}
