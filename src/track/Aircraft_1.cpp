/*
 * Turns a plane once about the vertical axis at its start, then flies it along its own x while the
 * propeller spins.
 */
#include "track/Aircraft_1.h"

#include "platform/runtime.h"

void Aircraft_1::Start() {
    // Found by position: the propeller must be the second child.
    propeller = gameObject().child(1);
    randomDirection = runtime().services.random().Range(1, 3);
    const float turn = randomDirection == 1 ? 110.0f : randomDirection == 2 ? 90.0f : 70.0f;
    gameObject().Rotate(Vector3(0, 1, 0), turn);
}

void Aircraft_1::Update() {
    const float dt = runtime().time.deltaTime();
    // Scaled by frame time: a frame of 0.02 s moves the plane 0.4 units and turns the propeller 16
    // degrees.
    gameObject().Translate(Vector3(forwardSpeed * dt, 0.0f, 0.0f));
    if (propeller) propeller->Rotate(Vector3(1, 0, 0), rotationSpeed * dt);
}
