/*
 * Drives a car along z, stops it short of the runner's body and flashes its lights when the player
 * touches its trigger. Each Update passes the wanted step through StepClearOfRunner before moving.
 * Alongside, CheckPlayerLose polls the player and sets carSpeed to zero after a smash, which ends
 * the movement. SetLook swaps materials for the flashing.
 */
#include "track/CarsGO.h"

#include <algorithm>
#include <cmath>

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
    runnerBody = player ? player->GetComponent<rt::CharacterBody>() : nullptr;
    // With several non-trigger colliders, the last one found is used for keeping clear of the
    // runner.
    for (auto& c : gameObject().components())
        if (auto* col = dynamic_cast<rt::Collider*>(c.get()); col && !col->isTrigger) solid = col;
}

void CarsGO::Update() {
    const float step = carSpeed * runtime().time.deltaTime();
    const float worldZ = gameObject().forward().z;
    // The clearance works in world z, while Translate moves along the car's own axis. For a car
    // facing -z, a step of 0.2 becomes -0.2, may be cut to -0.05, and the second factor turns it
    // back into 0.05 forwards.
    gameObject().Translate(Vector3(0.0f, 0.0f, StepClearOfRunner(step * worldZ) * worldZ));
}

float CarsGO::StepClearOfRunner(float step) const {
    if (step == 0.0f || runnerBody == nullptr || solid == nullptr || !runnerBody->inWorld())
        return step;
    // Cars stand level and face along z, so the box's bounds are its centre plus half its size.
    const rt::ColliderShape& s = solid->shape();
    const Vector3 centre = gameObject().position() + gameObject().rotation() * s.center;
    const Vector3 half = s.size * 0.5f;
    const rt::CharacterBody& b = *runnerBody;
    const Vector3 body = b.gameObject().position() + b.center;
    const float r = b.radius, hh = std::max(b.radius, b.height * 0.5f);
    // The capsule is treated as a box here. Without overlap in both x and y the car passes by,
    // above or below, and keeps its full step.
    if (std::fabs(body.x - centre.x) >= half.x + r || std::fabs(body.y - centre.y) >= half.y + hh)
        return step;
    if (step < 0.0f) {
        const float face = centre.z - half.z, front = body.z + r + b.skinWidth;
        if (front > face) return step;  // the runner is beside or beyond this face
        return std::max(step, front - face);
    }
    const float face = centre.z + half.z, back = body.z - r - b.skinWidth;
    if (back < face) return step;
    // With the face at 10, the runner's back at 10.3 and a step of 0.5, the car moves 0.3. As back
    // is at least face here, the result never reverses the car.
    return std::min(step, back - face);
}

void CarsGO::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer)) return;
    StartSequence("LightON", LightON());
}

void CarsGO::SetLook(size_t index) {
    // A touch before the car was let go finds its renderer here.
    if (rend == nullptr) rend = GetComponent<rt::RenderComponent>();
    // An index beyond the list leaves the current material in place.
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
    // Ends on the second look, so the lights stay on after the flashing.
    SetLook(1);
}

rt::Seq CarsGO::CheckPlayerLose() {
    co_await rt::WaitSeconds(0.2);
    // The speed test makes the stop, and its log line, happen once although the polling goes on.
    if (player && player->isSmash && carSpeed != 0.0f) {
        carSpeed = 0.0f;
        const Vector3 p = gameObject().position();
        events::Emitf("car stops at z=%.2f x=%.2f", p.z, p.x);
    }
    // Starts itself anew instead of looping, which gives a check about every 0.2 seconds of game
    // time.
    StartSequence("CheckPlayerLose", CheckPlayerLose());
}
