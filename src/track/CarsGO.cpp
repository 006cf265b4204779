#include "track/CarsGO.h"

#include "common/event_log.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"

void CarsGO::Start() {
    player = rt::FindComponentByName<PlayerMovement>(scene(), names::kPlayer);
    StartSequence("CheckPlayerLose", CheckPlayerLose());
    rend = GetComponent<rt::RenderComponent>();
    if (rend) rend->setEnabled(true);
    SetLook(0);
}

void CarsGO::Update() {
    gameObject().Translate(Vector3(0.0f, 0.0f, carSpeed * runtime().time.deltaTime()));
}

void CarsGO::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    StartSequence("LightON", LightON());
}

void CarsGO::SetLook(size_t index) {
    // A touch before the car was let go finds its renderer here.
    if (rend == nullptr) rend = GetComponent<rt::RenderComponent>();
    if (rend && index < material.size()) rend->setMaterial(material[index]);
}

rt::Seq CarsGO::LightON() {
    SetLook(1);
    co_await rt::WaitSeconds(0.2);
    SetLook(0);
    co_await rt::WaitSeconds(0.2);
    SetLook(1);
    co_await rt::WaitSeconds(0.2);
    SetLook(0);
    co_await rt::WaitSeconds(0.2);
    SetLook(1);
}

rt::Seq CarsGO::CheckPlayerLose() {
    co_await rt::WaitSeconds(0.2);
    if (player && player->isSmash && carSpeed != 0.0f) {
        carSpeed = 0.0f;
        const Vector3 p = gameObject().position();
        events::Emitf("car stops at z=%.2f x=%.2f", p.z, p.x);
    }
    StartSequence("CheckPlayerLose", CheckPlayerLose());
}
