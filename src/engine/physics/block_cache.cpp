#include "engine/physics/block_cache.h"

#include <LinearMath/btAlignedAllocator.h>

namespace rt {

namespace {

// Never destroyed: Bullet's objects may be freed by static destructors at exit.
BlockCache& Shared() {
    static BlockCache* cache = new BlockCache;
    return *cache;
}

void* BulletAllocate(std::size_t size, int alignment) {
    return Shared().Allocate(size, alignment > 0 ? static_cast<std::size_t>(alignment) : 0);
}

void BulletFree(void* p) {
    Shared().Free(p);
}

}  // namespace

void UseBlockCacheForBullet() {
    // A block Bullet had before the switch would come back here without a header: the switch
    // happens before the physics code makes anything of Bullet's.
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(&BulletAllocate, &BulletFree);
        return true;
    }();
    (void)installed;
}

BlockCache& BulletBlockCache() {
    return Shared();
}

}  // namespace rt
