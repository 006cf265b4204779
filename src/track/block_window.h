#pragma once
// What the three block spawners share: the window test, the template draw, placing a new
// block at the front and dropping the oldest.
#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/services.h"

namespace track {

// One line on stderr when a spawner has too few templates to draw from.
void ReportTemplates(const char* spawner, const std::vector<rt::Prefab>& templates);
// The runner is more than safeZone past the oldest block's origin (strictly).
bool WindowShouldMove(float runnerZ, int32_t safeZone, float blockZPos, float blockLength,
                      int32_t blocksCount);
// Seeds `own` for the spawner's `stream` and returns it in a daily run (the runtime's road
// seed set); returns nullptr, to draw from the runtime's shared stream, otherwise.
rt::Random* RoadStream(rt::Component& spawner, rt::Random& own, const char* stream);
// The stream a spawner draws from: `own` when set, the runtime's shared one otherwise.
rt::Random& Draws(rt::Component& spawner, rt::Random* own);
// Draws a template index other than oldBlock and stores it there. With one template it is
// always that one; with none, an empty stand-in keeps the window's shape.
const rt::Prefab& DrawTemplate(rt::Random& random, const std::vector<rt::Prefab>& templates,
                               int32_t& oldBlock);
// A copy of the template under the spawner's object, its origin at (0, 0, z).
rt::GameObject& PlaceBlock(rt::Component& spawner, const rt::Prefab& prefab, float z,
                           const char* what);
// Destroys the oldest block (end of frame) and takes it out of the window.
void DropOldest(rt::Component& spawner, rt::ObjectList& window, const char* what);

}  // namespace track
