#pragma once
// Recycled storage for Bullet: colliders placed again, broadphase leaves and proxies, and the
// scratch of a tree rebuild take blocks freed before instead of going to malloc.
#include "engine/core/block_cache.h"

namespace rt {

// Sends every allocation of Bullet in this process through one shared BlockCache. Called
// before the physics code makes anything of Bullet's; once per process, from any thread.
void UseBlockCacheForBullet();

// The cache Bullet's allocations go through.
BlockCache& BulletBlockCache();

}  // namespace rt
