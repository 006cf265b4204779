#include "engine/physics/block_cache.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/pool.h"

namespace rt {

namespace {

// Leads every block; the payload follows it.
struct alignas(BlockCache::kAlign) Header {
    uint32_t cls;  // kDirect: from the heap on its own, `raw` is what to free
    void* raw;
};
static_assert(sizeof(Header) == BlockCache::kHeader);
static_assert(BlockCache::ClassBytes(BlockCache::kClasses - 1) == BlockCache::kLargestBlock);
static_assert(BlockCache::ClassOf(BlockCache::ClassBytes(BlockCache::kSteps)) ==
              BlockCache::kSteps);

constexpr uint32_t kDirect = ~uint32_t{0};

Header* HeaderOf(void* payload) {
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(payload) - sizeof(Header));
}

// Storage of its own for what no class holds, or held to a stricter alignment.
void* AllocateDirect(std::size_t bytes, std::size_t alignment) {
    if (bytes > SIZE_MAX - sizeof(Header) - alignment) return nullptr;
    void* raw = std::malloc(bytes + sizeof(Header) + alignment - 1);
    if (raw == nullptr) return nullptr;
    const auto at = (reinterpret_cast<uintptr_t>(raw) + sizeof(Header) + alignment - 1) &
                    ~uintptr_t{alignment - 1};
    void* p = reinterpret_cast<void*>(at);
    *HeaderOf(p) = {kDirect, raw};
    return std::memset(p, 0, bytes);
}

}  // namespace

BlockCache::~BlockCache() {
    for (FreeBlock*& head : heads_) {
        while (head) {
            FreeBlock* next = head->next;
            std::free(head);
            head = next;
        }
    }
}

void* BlockCache::Allocate(std::size_t bytes, std::size_t alignment) {
    requests_.fetch_add(1, std::memory_order_relaxed);
    if (alignment < kAlign) alignment = kAlign;
    const std::size_t c = bytes > SIZE_MAX - kHeader ? kClasses : ClassOf(bytes + kHeader);
    if (alignment > kAlign || c == kClasses || !pool::Recycles()) {
        void* p = AllocateDirect(bytes, alignment);
        if (p) heapBlocks_.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (FreeBlock* b = heads_[c]) {
            heads_[c] = b->next;
            --counts_[c];
            kept_ -= ClassBytes(c);
            block = b;
        }
    }
    if (block == nullptr) {
        block = std::aligned_alloc(kAlign, ClassBytes(c));
        if (block == nullptr) return nullptr;
        heapBlocks_.fetch_add(1, std::memory_order_relaxed);
    }
    *static_cast<Header*>(block) = {static_cast<uint32_t>(c), nullptr};
    return std::memset(static_cast<unsigned char*>(block) + kHeader, 0, bytes);
}

void BlockCache::Free(void* p) noexcept {
    if (p == nullptr) return;
    Header* h = HeaderOf(p);
    if (h->cls == kDirect) {
        std::free(h->raw);
        return;
    }
    const std::size_t c = h->cls;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (kept_ + ClassBytes(c) <= kKeepLimit) {
            auto* b = reinterpret_cast<FreeBlock*>(h);
            b->next = heads_[c];
            heads_[c] = b;
            ++counts_[c];
            kept_ += ClassBytes(c);
            return;
        }
    }
    std::free(h);
}

void BlockCache::Reserve(std::size_t bytes, std::size_t count) {
    const std::size_t c = bytes > SIZE_MAX - kHeader ? kClasses : ClassOf(bytes + kHeader);
    if (c == kClasses || !pool::Recycles()) return;
    std::lock_guard<std::mutex> lock(mu_);
    while (counts_[c] < count && kept_ + ClassBytes(c) <= kKeepLimit) {
        auto* b = static_cast<FreeBlock*>(std::aligned_alloc(kAlign, ClassBytes(c)));
        if (b == nullptr) return;
        heapBlocks_.fetch_add(1, std::memory_order_relaxed);
        b->next = heads_[c];
        heads_[c] = b;
        ++counts_[c];
        kept_ += ClassBytes(c);
    }
}

std::size_t BlockCache::heapBlocks() const {
    return heapBlocks_.load(std::memory_order_relaxed);
}

std::size_t BlockCache::keptBytes() const {
    std::lock_guard<std::mutex> lock(mu_);
    return kept_;
}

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
