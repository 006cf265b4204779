/*
 * Scales the turn by frame time: one revolution takes twelve seconds.
 */
#include "track/Windpowergenerator.h"

#include "platform/runtime.h"

void Windpowergenerator::Update() {
    gameObject().Rotate(Vector3(0, 1, 0), rotationSpeed * runtime().time.deltaTime());
}
