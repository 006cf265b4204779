#include "track/RoadSpawner.h"

#include <cstdio>

#include "common/event_log.h"
#include "platform/runtime.h"
#include "platform/scene.h"

namespace {
// Stands in for a missing template so the window keeps its shape.
const rt::Prefab kNoBlock{"Block", {}};
}  // namespace

void RoadSpawner::Start() {
    if (RoadBlockPrefabs.empty())
        std::fprintf(stderr, "RoadSpawner: no block templates; laying empty blocks\n");
    else if (RoadBlockPrefabs.size() == 1)
        std::fprintf(stderr, "RoadSpawner: one block template only; every block repeats it\n");
    if (StartBlock) {
        blockZPos = StartBlock->position().z;
        CurrentBlocks.push_back(StartBlock);
    }
    for (int32_t i = 0; i < BlocksCount; ++i) SpawnBlock();
}

void RoadSpawner::Update() {
    CheckForSpawn();
}

void RoadSpawner::CheckForSpawn() {
    if (!PlayerTransf) return;
    const float z = PlayerTransf->position().z;
    if (z - static_cast<float>(SafeZone) >
        blockZPos - BlockLength * static_cast<float>(BlocksCount)) {
        SpawnBlock();
        DestroyBlock();
    }
}

void RoadSpawner::SpawnBlock() {
    const rt::Prefab* prefab = &kNoBlock;
    const int n = static_cast<int>(RoadBlockPrefabs.size());
    if (n >= 2) {
        rt::Random& random = runtime().services.random();
        int r = random.Range(0, n - 1);
        while (r == OldBlock) r = random.Range(0, n - 1);
        OldBlock = r;
        prefab = &RoadBlockPrefabs[r];
    } else if (n == 1) {
        OldBlock = 0;
        prefab = &RoadBlockPrefabs[0];
    }
    rt::GameObject& copy = scene().Instantiate(*prefab, &gameObject());
    blockZPos += BlockLength;
    copy.setPosition(Vector3(0.0f, 0.0f, blockZPos));
    CurrentBlocks.push_back(&copy);
    if (events::Enabled()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "road block %s at %.2f", copy.name().c_str(), blockZPos);
        events::Emit(buf);
    }
}

void RoadSpawner::DestroyBlock() {
    if (CurrentBlocks.empty()) return;
    scene().Destroy(*CurrentBlocks.front());
    CurrentBlocks.erase(CurrentBlocks.begin());
}
