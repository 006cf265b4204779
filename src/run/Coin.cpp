/*
 * Spins the coins and hands them to the runner on touch. Coin looks up its partners once in Start,
 * CoinFly at each activation, where it also starts the sequence that scales it up. Both end in
 * Collect, which plays the cue, raises the player's count, reports the event if events are on and
 * destroys the coin.
 */
#include "run/Coin.h"

#include "common/check.h"
#include "common/event_log.h"
#include "common/types.h"
#include "game_scene/PlayerSettings.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "track/Sound_GameScene.h"

namespace {
using rt::FindComponentByName;

// A missing player or sound is passed over, and the coin is destroyed all the same.
void Collect(rt::Component& coin, PlayerMovement* player, Sound_GameScene* sound) {
    if (sound) sound->PlaySound_CoinAndItem();
    if (player) player->numberOfCoins = player->numberOfCoins + 1;
    if (events::Enabled()) {
        char buf[96];
        const Vector3 p = coin.gameObject().position();
        std::snprintf(buf, sizeof buf, "coin at z=%.2f x=%.2f", p.z, p.x);
        events::Emit(buf);
    }
    coin.scene().Destroy(coin.gameObject());
}
}  // namespace

void Coin::Start() {
    player = FindComponentByName<PlayerMovement>(scene(), names::kPlayer);
    sound_game = FindComponentByName<Sound_GameScene>(scene(), names::kSoundGameScene);
    coinModel = gameObject().child(0);
    COOPDASH_CHECK(coinModel != nullptr, "a coin has no model to spin (child 0)");
    rotationSpeed = static_cast<float>(runtime().services.random().Range(90, 149));
    // Calmer with reduced motion (drawn all the same: the run's random stream stays as it is).
    if (settings::Current().reducedMotion) rotationSpeed *= 0.35f;
}

void Coin::Update() {
    // Scaled by the frame's time, so the speed holds at any frame rate: 120 degrees per second
    // over 0.02 s turns it 2.4.
    if (coinModel) coinModel->Rotate({0, 0, 1}, rotationSpeed * runtime().time.deltaTime());
}

void Coin::OnTriggerEnter(rt::Collider& other) {
    // Other colliders pass through without collecting the coin.
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    Collect(*this, player, sound_game);
}

void CoinFly::OnActivate() {
    player = FindComponentByName<PlayerMovement>(scene(), names::kPlayer);
    sound_game = FindComponentByName<Sound_GameScene>(scene(), names::kSoundGameScene);
    coinModel = gameObject().child(0);
    COOPDASH_CHECK(coinModel != nullptr, "a flight coin has no model to spin (child 0)");
    rotationSpeed = static_cast<float>(runtime().services.random().Range(90, 149));
    StartSequence("CoinScale", CoinScale());
}

// Counted from activation, the scale becomes 0.04 at 0.25 s, 0.06 at 0.5 s and 0.08 at 0.75 s.
rt::Seq CoinFly::CoinScale() {
    co_await rt::WaitSeconds(0.25);
    gameObject().setLocalScale(Vector3(0.04f));
    co_await rt::WaitSeconds(0.25);
    gameObject().setLocalScale(Vector3(0.06f));
    co_await rt::WaitSeconds(0.25);
    gameObject().setLocalScale(Vector3(0.08f));
}

void CoinFly::Update() {
    if (coinModel) coinModel->Rotate({0, 0, 1}, rotationSpeed * runtime().time.deltaTime());
}

void CoinFly::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    Collect(*this, player, sound_game);
}
