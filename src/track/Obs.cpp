#include "track/Obs.h"

#include "platform/runtime.h"
#include "track/block_window.h"

void Obs::Start() {
    track::ReportTemplates("Obs", RoadBlockPrefabs);
    if (StartBlock) {
        blockZPos = StartBlock->position().z;
        CurrentBlocks.push_back(StartBlock);
    }
    for (int32_t i = 0; i < BlocksCount; ++i) SpawnBlock();
}

void Obs::Update() {
    CheckForSpawn();
}

void Obs::CheckForSpawn() {
    if (!PlayerTransf) return;
    if (track::WindowShouldMove(PlayerTransf->position().z, SafeZone, blockZPos, BlockLength,
                                BlocksCount)) {
        SpawnBlock();
        DestroyBlock();
    }
}

void Obs::SpawnBlock() {
    const rt::Prefab& prefab =
        flightMode ? FlightBlock
                   : track::DrawTemplate(runtime().services.random(), RoadBlockPrefabs, OldBlock);
    blockZPos += BlockLength;
    rt::GameObject& copy = track::PlaceBlock(*this, prefab, blockZPos, "obstacle block");
    CurrentBlocks.push_back(&copy);
}

void Obs::DestroyBlock() {
    track::DropOldest(*this, CurrentBlocks, "obstacle block");
}
