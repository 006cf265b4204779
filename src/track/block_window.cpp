/*
 * Gives the block spawners their shared steps: choose a random stream, test the window, draw a
 * template, place its copy and drop the oldest. The functions keep no changing state of their own;
 * the spawner passes in its stream, last index and window, which are updated in place.
 */
#include "track/block_window.h"

#include <cstdio>

#include "common/event_log.h"
#include "game_scene/DailyRun.h"
#include "platform/runtime.h"
#include "platform/scene.h"

namespace track {

namespace {
// It has static lifetime because DrawTemplate returns a reference that is used after the call.
const rt::Prefab kNoBlock{"Block", {}};
}  // namespace

void ReportTemplates(const char* spawner, const std::vector<rt::Prefab>& templates) {
    if (templates.empty())
        std::fprintf(stderr, "%s: no block templates; laying empty blocks\n", spawner);
    else if (templates.size() == 1)
        std::fprintf(stderr, "%s: one block template only; every block repeats it\n", spawner);
}

bool WindowShouldMove(float runnerZ, int32_t safeZone, float blockZPos, float blockLength,
                      int32_t blocksCount) {
    // The oldest origin is worked out from the newest: at 80, with length 40 and count 2, it is 0.
    return runnerZ - static_cast<float>(safeZone) >
           blockZPos - blockLength * static_cast<float>(blocksCount);
}

rt::Random* RoadStream(rt::Component& spawner, rt::Random& own, const char* stream) {
    const std::optional<uint64_t>& seed = spawner.runtime().services.roadSeed;
    if (!seed) return nullptr;
    // The seed mixes in the stream's name, so a spawner's sequence repeats for the same road seed
    // whatever the others draw.
    own.Seed(daily::StreamSeed(*seed, stream));
    return &own;
}

rt::Random& Draws(rt::Component& spawner, rt::Random* own) {
    return own ? *own : spawner.runtime().services.random();
}

const rt::Prefab& DrawTemplate(rt::Random& random, const std::vector<rt::Prefab>& templates,
                               int32_t& oldBlock) {
    const int n = static_cast<int>(templates.size());
    if (n == 0) return kNoBlock;
    if (n == 1) {
        oldBlock = 0;
        return templates[0];
    }
    // The redraw can end because n is at least 2 here. An index that starts at 0 keeps template 0
    // out of the first draw.
    int r = random.Range(0, n - 1);
    while (r == oldBlock) r = random.Range(0, n - 1);
    oldBlock = r;
    return templates[static_cast<size_t>(r)];
}

rt::GameObject& PlaceBlock(rt::Component& spawner, const rt::Prefab& prefab, float z,
                           const char* what) {
    rt::GameObject& copy = spawner.scene().Instantiate(prefab, &spawner.gameObject());
    copy.setPosition(Vector3(0.0f, 0.0f, z));
    if (events::Enabled()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %s at %.2f", what, copy.name().c_str(), z);
        events::Emit(buf);
    }
    return copy;
}

void DropOldest(rt::Component& spawner, rt::ObjectList& window, const char* what) {
    if (window.empty()) return;
    if (events::Enabled()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %s dropped at %.2f", what,
                      window.front()->name().c_str(), window.front()->position().z);
        events::Emit(buf);
    }
    // The block is destroyed through the pointer in the list, so this comes before the erase.
    spawner.scene().Destroy(*window.front());
    window.erase(window.begin());
}

}  // namespace track
