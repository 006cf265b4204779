#pragma once
// Recycled storage for a library that allocates as it works (Bullet, SQLite): blocks freed
// before serve the next requests of their size instead of malloc.
#include <atomic>
#include <bit>
#include <cstddef>
#include <mutex>

namespace rt {

// Free lists of blocks by size class (16-byte steps up to 128 bytes, then powers of two up to
// 1 MiB), each block led by a 16-byte header naming its class, so Free needs no size.
// Thread-safe. In builds checked for memory errors nothing is kept: every block goes back to
// the heap, where a use after free shows.
class BlockCache {
public:
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kHeader = 16;
    // Blocks larger than this (header included) go to the heap and back each time.
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
    static constexpr std::size_t kSteps = 8;  // 16-byte classes up to 128 bytes
    static constexpr int kFirstPower = 8;     // then 256 bytes, doubling
    static constexpr std::size_t kClasses =
        kSteps + static_cast<std::size_t>(std::bit_width(kLargestBlock) - kFirstPower);

    // The class of a block that holds `bytes` (header included); kClasses when none does.
    static constexpr std::size_t ClassOf(std::size_t bytes) {
        if (bytes <= kSteps * kAlign) return bytes == 0 ? 0 : (bytes - 1) / kAlign;
        if (bytes > kLargestBlock) return kClasses;
        return kSteps + static_cast<std::size_t>(std::bit_width(bytes - 1) - kFirstPower);
    }
    // Size of a block of class `c`, header included.
    static constexpr std::size_t ClassBytes(std::size_t c) {
        if (c < kSteps) return (c + 1) * kAlign;
        return std::size_t{1} << (kFirstPower + static_cast<int>(c - kSteps));
    }

    BlockCache() = default;
    ~BlockCache();
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // Zeroed storage for `bytes`, aligned to `alignment` (a power of two); null when the heap
    // has none.
    void* Allocate(std::size_t bytes, std::size_t alignment = kAlign);
    // Takes back a block from Allocate; null is ignored.
    void Free(void* p) noexcept;
    // As realloc: a block of `bytes` (default alignment) holding `p`'s contents up to the smaller
    // size, `p` itself when it has room; null `p` allocates, 0 bytes frees (null). On failure null,
    // and `p` stays as it was.
    void* Reallocate(void* p, std::size_t bytes);
    // The bytes a block from Allocate may hold: at least those asked for; 0 for null.
    static std::size_t Size(const void* p) noexcept;
    // Makes sure at least `count` blocks for requests of `bytes` wait in the free lists.
    void Reserve(std::size_t bytes, std::size_t count);

    // Calls to Allocate so far.
    std::size_t requests() const { return requests_.load(std::memory_order_relaxed); }
    // Blocks taken from the heap so far: a cache in steady use stops counting up.
    std::size_t heapBlocks() const;
    // Bytes waiting in the free lists.
    std::size_t keptBytes() const;

private:
    // Beyond this the cache frees instead of keeping: a scene's colliders need far less.
    static constexpr std::size_t kKeepLimit = std::size_t{8} << 20;

    struct FreeBlock {
        FreeBlock* next;
    };

    mutable std::mutex mu_;
    FreeBlock* heads_[kClasses] = {};
    std::size_t counts_[kClasses] = {};
    std::size_t kept_ = 0;
    std::atomic<std::size_t> requests_{0};
    std::atomic<std::size_t> heapBlocks_{0};
};

}  // namespace rt
