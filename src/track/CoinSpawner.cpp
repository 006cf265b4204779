/*
 * Lays coin blocks ahead of the runner in step with its progress. Start fills the window from the
 * start block on, and Update then tests the runner's position, adding one block and removing the
 * oldest when a move is due. Whether a block carries coins is settled as it is made, by the
 * runner's flight state at that moment.
 */
#include "track/CoinSpawner.h"

#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "track/block_window.h"

void CoinSpawner::Start() {
    track::ReportTemplates("CoinSpawner", RoadBlockPrefabs);
    roadDraws = track::RoadStream(*this, ownDraws, "coins");
    if (StartBlock) {
        blockZPos = StartBlock->position().z;
        CurrentBlocks.push_back(StartBlock);
    }
    for (int32_t i = 0; i < BlocksCount; ++i) SpawnBlock();
}

void CoinSpawner::Update() {
    CheckForSpawn();
}

void CoinSpawner::CheckForSpawn() {
    if (!PlayerTransf) return;
    if (track::WindowShouldMove(PlayerTransf->position().z, SafeZone, blockZPos, BlockLength,
                                BlocksCount)) {
        SpawnBlock();
        DestroyBlock();
    }
}

// Outside a flight nothing is drawn, so the random stream and OldBlock stay where they were.
void CoinSpawner::SpawnBlock() {
    const bool flying = player && player->isFlight;
    const rt::Prefab& prefab =
        flying ? track::DrawTemplate(track::Draws(*this, roadDraws), RoadBlockPrefabs, OldBlock)
               : emptyBlock;
    blockZPos += BlockLength;
    rt::GameObject& copy = track::PlaceBlock(*this, prefab, blockZPos, "coin block");
    CurrentBlocks.push_back(&copy);
    block = &copy;
}

void CoinSpawner::DestroyBlock() {
    track::DropOldest(*this, CurrentBlocks, "coin block");
}
