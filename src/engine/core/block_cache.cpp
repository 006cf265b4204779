/*
 * Hands out zeroed blocks and takes them back into one free list per size class, so that repeated
 * requests avoid the heap. A header just before each payload records the class, or marks a block
 * that came from the heap on its own; Free, Size and Reallocate all rely on it. One mutex guards
 * the lists, their counts and the kept total, which must change together, while the statistics are
 * relaxed atomics outside it.
 */
#include "engine/core/block_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/pool.h"

namespace rt {

namespace {

// Leads every block; the payload follows it.
struct alignas(BlockCache::kAlign) Header {
    uint32_t cls;       // kDirect: from the heap on its own
    uint32_t offset;    // from the start of the heap's block to the payload
    std::size_t bytes;  // asked for: what a block on its own may hold
};
static_assert(sizeof(Header) == BlockCache::kHeader);
static_assert(BlockCache::ClassBytes(BlockCache::kClasses - 1) == BlockCache::kLargestBlock);
static_assert(BlockCache::ClassOf(BlockCache::ClassBytes(BlockCache::kSteps)) ==
              BlockCache::kSteps);

// Lies far above any class index, so it cannot be mistaken for one.
constexpr uint32_t kDirect = ~uint32_t{0};

Header* HeaderOf(void* payload) {
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(payload) - sizeof(Header));
}

// The header sits right before the payload, not always at the start of the heap's block, so the
// recorded offset is what leads back to the pointer std::free needs.
void* RawOf(Header* h) {
    return reinterpret_cast<unsigned char*>(h) + sizeof(Header) - h->offset;
}

// Storage of its own for what no class holds, or held to a stricter alignment.
void* AllocateDirect(std::size_t bytes, std::size_t alignment) {
    // Keeps the size sum from wrapping around and the offset within its 32 bits.
    if (bytes > SIZE_MAX - sizeof(Header) - alignment || alignment > UINT32_MAX / 2) return nullptr;
    void* raw = std::malloc(bytes + sizeof(Header) + alignment - 1);
    if (raw == nullptr) return nullptr;
    // Rounds up to the alignment after leaving room for the header. With raw at 0x1010 and
    // alignment 64, the sum 0x105F is cut to 0x1040: the offset is 48 and the header starts at
    // 0x1030.
    const auto at = (reinterpret_cast<uintptr_t>(raw) + sizeof(Header) + alignment - 1) &
                    ~uintptr_t{alignment - 1};
    void* p = reinterpret_cast<void*>(at);
    *HeaderOf(p) = {kDirect, static_cast<uint32_t>(at - reinterpret_cast<uintptr_t>(raw)), bytes};
    return std::memset(p, 0, bytes);
}

}  // namespace

// Frees only what waits in the lists; blocks still handed out are not tracked here. No lock is
// taken, so no other thread may be using the cache by now.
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
    // The class must cover the header too: 100 bytes become 116 and take the 128-byte class 7,
    // while 120 become 136 and take the 256-byte class 8. The test before it keeps the addition
    // from wrapping.
    const std::size_t c = bytes > SIZE_MAX - kHeader ? kClasses : ClassOf(bytes + kHeader);
    if (alignment > kAlign || c == kClasses || !pool::Recycles()) {
        void* p = AllocateDirect(bytes, alignment);
        if (p) heapBlocks_.fetch_add(1, std::memory_order_relaxed);
        return p;
    }
    void* block = nullptr;
    {
        // Only the list is touched under the lock; the heap call and the clearing come after it.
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
    *static_cast<Header*>(block) = {static_cast<uint32_t>(c), kHeader, bytes};
    // A recycled block still holds old contents. Only the requested bytes are cleared, not the
    // rest of the class.
    return std::memset(static_cast<unsigned char*>(block) + kHeader, 0, bytes);
}

void BlockCache::Free(void* p) noexcept {
    if (p == nullptr) return;
    Header* h = HeaderOf(p);
    if (h->cls == kDirect) {
        std::free(RawOf(h));
        return;
    }
    // Copied out now, because the list link below is written over the header.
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

std::size_t BlockCache::Size(const void* p) noexcept {
    if (p == nullptr) return 0;
    const Header* h = HeaderOf(const_cast<void*>(p));
    // For a block of a class this is its capacity, not the request: 100 bytes asked for report
    // 112.
    return h->cls == kDirect ? h->bytes : ClassBytes(h->cls) - kHeader;
}

void* BlockCache::Reallocate(void* p, std::size_t bytes) {
    if (p == nullptr) return Allocate(bytes);
    if (bytes == 0) {
        Free(p);
        return nullptr;
    }
    const std::size_t had = Size(p);
    // A block of a class keeps its place while the request still fits it and needs no
    // smaller class; one on its own moves at every change, as it holds no more than asked.
    if (HeaderOf(p)->cls != kDirect && bytes <= had &&
        ClassOf(bytes + kHeader) == HeaderOf(p)->cls) {
        HeaderOf(p)->bytes = bytes;
        return p;
    }
    // The old block is released only after the copy, so a failed allocation leaves it intact.
    void* q = Allocate(bytes);
    if (q == nullptr) return nullptr;
    std::memcpy(q, p, std::min(had, bytes));
    Free(p);
    return q;
}

void BlockCache::Reserve(std::size_t bytes, std::size_t count) {
    const std::size_t c = bytes > SIZE_MAX - kHeader ? kClasses : ClassOf(bytes + kHeader);
    if (c == kClasses || !pool::Recycles()) return;
    std::lock_guard<std::mutex> lock(mu_);
    // Blocks already waiting count towards the goal, and the keep limit may end the loop early: of
    // the 1 MiB class at most 8 fit.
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

}  // namespace rt
