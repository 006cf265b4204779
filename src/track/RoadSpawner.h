#pragma once
// Keeps a window of road blocks around the runner: one new block ahead, the oldest removed.
#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/services.h"

class RoadSpawner : public rt::Component {
public:
    std::vector<rt::Prefab> RoadBlockPrefabs;  // the random choice never repeats the last one
    rt::GameObject* StartBlock = nullptr;      // first block of the window, already in the scene
    int32_t BlocksCount = 1;                   // blocks kept besides the oldest
    float BlockLength = 79.9f;                 // z between consecutive block origins
    int32_t SafeZone = 43;                     // runner this far past the oldest origin: move on
    float blockZPos = 0.0f;                    // z of the newest block's origin
    rt::GameObject* PlayerTransf = nullptr;    // the runner's object
    rt::ObjectList CurrentBlocks;              // the window, oldest first
    int32_t OldBlock = 0;                      // template index drawn last
    rt::Random* roadDraws = nullptr;           // a daily road's own stream; null: the shared one
    rt::Random ownDraws;

    void Start() override;
    void Update() override;

private:
    void CheckForSpawn();
    void SpawnBlock();
    void DestroyBlock();
};
