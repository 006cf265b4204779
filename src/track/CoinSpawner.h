#pragma once
// Keeps a window of flight coin blocks around the runner while its object is active.
#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/services.h"

class PlayerMovement;

class CoinSpawner : public rt::Component {
public:
    std::vector<rt::Prefab> RoadBlockPrefabs;  // coin blocks, chosen at random during a flight
    rt::GameObject* StartBlock = nullptr;      // first block of the window, already in the scene
    rt::Prefab emptyBlock;                     // every block made while the runner is not flying
    PlayerMovement* player = nullptr;          // whose isFlight selects the template
    rt::GameObject* block = nullptr;           // the copy made last
    int32_t BlocksCount = 2;                   // blocks kept besides the oldest
    float BlockLength = 40.0f;                 // z between consecutive block origins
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
