/*
 * Draws a road template for each move of the window, lays it one BlockLength beyond the newest
 * block and drops the oldest in the same frame.
 */
#include "track/RoadSpawner.h"

#include "platform/runtime.h"
#include "track/block_window.h"

void RoadSpawner::Start() {
    track::ReportTemplates("RoadSpawner", RoadBlockPrefabs);
    roadDraws = track::RoadStream(*this, ownDraws, "road");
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
    // With the start block at z 0, one further block and a length of 79.9, blockZPos is 79.9 and
    // the oldest origin 0, so the window moves once the runner is past z 43.
    if (track::WindowShouldMove(PlayerTransf->position().z, SafeZone, blockZPos, BlockLength,
                                BlocksCount)) {
        SpawnBlock();
        DestroyBlock();
    }
}

void RoadSpawner::SpawnBlock() {
    const rt::Prefab& prefab =
        track::DrawTemplate(track::Draws(*this, roadDraws), RoadBlockPrefabs, OldBlock);
    blockZPos += BlockLength;
    rt::GameObject& copy = track::PlaceBlock(*this, prefab, blockZPos, "road block");
    CurrentBlocks.push_back(&copy);
}

void RoadSpawner::DestroyBlock() {
    track::DropOldest(*this, CurrentBlocks, "road block");
}
