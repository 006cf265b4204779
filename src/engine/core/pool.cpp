#include "platform/pool.h"

#include <algorithm>
#include <mutex>

namespace rt::pool {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define COOPDASH_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COOPDASH_POOL_PASS_THROUGH 1
#endif
#endif

#ifdef COOPDASH_POOL_PASS_THROUGH
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif

constexpr std::size_t kClasses = kLargestBlock / kGranule;
// Beyond this the pool frees instead of keeping: a scene's worth of pieces is far less.
constexpr std::size_t kKeepLimit = 4u << 20;
// An empty size is refilled with about this many bytes of blocks at once, so the first time
// a few more of a kind are alive than ever before (two chefs on the road) finds them ready.
constexpr std::size_t kRefillBytes = 2048;

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    std::mutex mu;
    FreeBlock* heads[kClasses] = {};
    std::size_t kept = 0;
};

// Never destroyed: blocks may come back from static destructors at exit.
Lists& Shared() {
    static Lists* lists = new Lists;
    return *lists;
}

std::size_t ClassOf(std::size_t bytes) {
    return (bytes == 0 ? 0 : (bytes - 1) / kGranule);
}

}  // namespace

void* Allocate(std::size_t bytes) {
    if (!kKeep || bytes > kLargestBlock) return ::operator new(bytes);
    const std::size_t c = ClassOf(bytes);
    const std::size_t size = (c + 1) * kGranule;
    Lists& l = Shared();
    std::lock_guard<std::mutex> lock(l.mu);
    if (l.heads[c] == nullptr) {
        // Blocks one by one from the heap, each of which can go back alone.
        for (std::size_t n = std::max<std::size_t>(1, kRefillBytes / size); n > 0; --n) {
            auto* b = static_cast<FreeBlock*>(::operator new(size));
            b->next = l.heads[c];
            l.heads[c] = b;
            l.kept += size;
        }
    }
    FreeBlock* b = l.heads[c];
    l.heads[c] = b->next;
    l.kept -= size;
    return b;
}

void Free(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    if (!kKeep || bytes > kLargestBlock) {
        ::operator delete(p);
        return;
    }
    const std::size_t c = ClassOf(bytes);
    const std::size_t size = (c + 1) * kGranule;
    {
        Lists& l = Shared();
        std::lock_guard<std::mutex> lock(l.mu);
        if (l.kept + size <= kKeepLimit) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = l.heads[c];
            l.heads[c] = b;
            l.kept += size;
            return;
        }
    }
    ::operator delete(p);
}

bool Recycles() {
    return kKeep;
}

std::size_t KeptBytes() {
    Lists& l = Shared();
    std::lock_guard<std::mutex> lock(l.mu);
    return l.kept;
}

}  // namespace rt::pool
