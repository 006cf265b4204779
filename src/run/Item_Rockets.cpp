/*
 * Runs the rocket pick-up and the pack worn in flight. The two share no state: the pick-up works
 * through the store's "CheckRockets" flag, while the pack mirrors PlayerMovement's flags into its
 * animator.
 */
#include "run/Item_Rockets.h"

#include "common/check.h"
#include "common/types.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "track/Sound_GameScene.h"

void Item_Rockets::OnActivate() {
    CheckNumberRocket();
    rockets = gameObject().child(0);
    sunShine = gameObject().child(1);
    COOPDASH_CHECK(rockets && sunShine, "a rocket pick-up lacks its rockets or its shine");
    rt::GameObject* s = scene().Find(names::kSoundGameScene);
    sound_game = s ? s->GetComponent<Sound_GameScene>() : nullptr;
}

void Item_Rockets::CheckNumberRocket() {
    if (runtime().store().GetInt("CheckRockets") == 1) scene().Destroy(gameObject());
}

void Item_Rockets::Update() {
    const float dt = runtime().time.deltaTime();
    // Scaled by dt, so the turn rate doesn't depend on frame rate: a 0.05 s frame turns the
    // rockets by 2.
    if (rockets) rockets->Rotate({0, 1, 0}, 40.0f * dt);
    if (sunShine) sunShine->Rotate({0, 0, 1}, 70.0f * dt);
}

void Item_Rockets::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    if (sound_game) sound_game->PlaySound_CoinAndItem();
    // Any pick-up activated while this is 1 destroys itself in CheckNumberRocket.
    runtime().store().SetInt("CheckRockets", 1);
    scene().Destroy(gameObject());
}

void RocketsControl::Start() {
    anim = GetComponent<rt::Animator>();
    player = GetComponentInParent<PlayerMovement>();
}

void RocketsControl::Update() {
    Animations();
    RocketMoving();
}

void RocketsControl::Animations() {
    if (anim == nullptr) return;
    anim->SetBool("isRocketLeft", isRocketLeft);
    anim->SetBool("isRocketRight", isRocketRight);
    anim->SetBool("isRocketFall", isRocketFall);
}

void RocketsControl::RocketMoving() {
    if (player == nullptr) return;
    isRocketLeft = player->isFlyLeft;
    isRocketRight = player->isFlyRight;
    // PlayerMovement holds isSurprise for the 1.5 s sputter after flight time runs out, then hides
    // the pack as the slow fall starts.
    isRocketFall = player->isSurprise;
}
