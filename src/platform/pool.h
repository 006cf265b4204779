#pragma once
// Recycled heap blocks for what a running scene makes and drops over and over: objects,
// components, sequence frames and their short lists. A freed block of up to kLargestBlock
// bytes is kept by its size and handed out again, so a frame that lays a road block and drops
// a passed one does not go to the system heap. Thread-safe: scenes are built on a loader thread
// and torn down on the main one.
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace rt::pool {

// Larger blocks go straight to the system heap.
inline constexpr std::size_t kLargestBlock = 1024;
// Blocks are handed out in steps of this size, aligned to it.
inline constexpr std::size_t kGranule = 16;

// Storage for `bytes`, aligned for any type of ordinary alignment; give it back to Free with
// the same size.
void* Allocate(std::size_t bytes);
void Free(void* p, std::size_t bytes) noexcept;
// Bytes held for reuse now, over all sizes.
std::size_t KeptBytes();
// False in builds checked for memory errors: there every block goes back to the heap, where a
// use after free shows.
bool Recycles();

// For the containers of scene objects and components.
template <class T>
struct Allocator {
    static_assert(alignof(T) <= kGranule, "pooled storage is aligned to kGranule only");
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using Vector = std::vector<T, Allocator<T>>;

}  // namespace rt::pool
