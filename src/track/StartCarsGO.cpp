/*
 * Enables the car's CarsGO when the runner enters, and logs the release only if it was still
 * disabled, so a second entry adds no event.
 */
#include "track/StartCarsGO.h"

#include "common/event_log.h"
#include "platform/physics.h"
#include "track/CarsGO.h"

void StartCarsGO::OnTriggerEnter(rt::Collider& other) {
    if (!other.gameObject().CompareTag(tags::kPlayer) || car == nullptr) return;
    CarsGO* go = car->GetComponent<CarsGO>();
    if (go == nullptr) return;
    if (!go->enabled()) {
        const Vector3 p = car->position();
        events::Emitf("car released at z=%.2f x=%.2f", p.z, p.x);
    }
    go->setEnabled(true);
}
