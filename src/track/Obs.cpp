/*
 * Lays obstacle blocks ahead of the runner and removes passed ones, one for one, so the window
 * keeps its size. Start settles the random stream before it spawns anything, because SpawnBlock
 * draws from it. During a flight the fixed flight block takes the place of the drawn template.
 */
#include "track/Obs.h"

#include "platform/runtime.h"
#include "track/block_window.h"

void Obs::Start() {
    track::ReportTemplates("Obs", RoadBlockPrefabs);
    roadDraws = track::RoadStream(*this, ownDraws, "obstacles");
    if (StartBlock) {
        // The first block spawned is placed one BlockLength beyond this origin.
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
    const rt::Prefab* prefab = &FlightBlock;
    // A daily road draws through a flight too, so every later block lies where it would have.
    if (!flightMode || roadDraws) {
        const rt::Prefab& drawn =
            track::DrawTemplate(track::Draws(*this, roadDraws), RoadBlockPrefabs, OldBlock);
        if (!flightMode) prefab = &drawn;
    }
    blockZPos += BlockLength;
    rt::GameObject& copy = track::PlaceBlock(*this, *prefab, blockZPos, "obstacle block");
    CurrentBlocks.push_back(&copy);
}

void Obs::DestroyBlock() {
    track::DropOldest(*this, CurrentBlocks, "obstacle block");
}
