// The recycled storage Bullet and SQLite allocate from: reuse by size class, alignment, zeroed
// blocks, sizes and reallocation as SQLite asks for them, and two threads at once.
#include "engine/physics/block_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/pool.h"

namespace {

using rt::BlockCache;

// True when each of the `n` bytes at `p` is `value`.
bool AllAre(const unsigned char* p, size_t n, unsigned char value) {
    return std::all_of(p, p + n, [value](unsigned char b) { return b == value; });
}

struct Reuse {
    size_t first, second;
    bool same;  // the second request gets the block the first one gave back
};

class BlockCacheReuseTest : public ::testing::TestWithParam<Reuse> {};

TEST_P(BlockCacheReuseTest, AFreedBlockServesTheNextRequestOfItsClassZeroed) {
    if (!rt::pool::Recycles()) GTEST_SKIP() << "every block goes back to the heap in this build";
    const Reuse r = GetParam();
    BlockCache cache;
    auto* a = static_cast<unsigned char*>(cache.Allocate(r.first));
    std::memset(a, 0xAB, r.first);
    cache.Free(a);
    auto* b = static_cast<unsigned char*>(cache.Allocate(r.second));
    EXPECT_EQ(a == b, r.same) << r.first << " then " << r.second;
    EXPECT_TRUE(AllAre(b, r.second, 0));
    cache.Free(b);
    EXPECT_EQ(cache.heapBlocks(), r.same ? 1u : 2u);
}

// A block carries a 16-byte header: 56 and 64 bytes share the 80-byte class, 65 does not;
// past 128 bytes the classes double.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BlockCacheReuseTest,
    ::testing::Values(Reuse{56, 64, true}, Reuse{64, 65, false}, Reuse{0, 0, true},
                      Reuse{120, 240, true}, Reuse{240, 241, false}, Reuse{1500, 2000, true},
                      Reuse{2000, 2100, false},
                      Reuse{BlockCache::kLargestBlock - 16, BlockCache::kLargestBlock - 16, true}));

TEST(BlockCacheTest, LiveBlocksAreDistinctAlignedAndZeroed) {
    BlockCache cache;
    struct Block {
        unsigned char* p;
        size_t n;
    };
    std::vector<Block> blocks;
    const size_t alignments[] = {0, 16, 64, 256};  // 0: Bullet's "any"
    for (unsigned round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 400; ++i) {
            // Some past the largest class, which go to the heap and back each time.
            const size_t n = i == 7 ? BlockCache::kLargestBlock + 1 : (i * 97) % 5000;
            const size_t align = alignments[i % 4];
            auto* p = static_cast<unsigned char*>(cache.Allocate(n, align));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % std::max(align, BlockCache::kAlign), 0u)
                << n << " bytes at " << align;
            EXPECT_TRUE(AllAre(p, n, 0)) << n << " bytes";
            blocks.push_back({p, n});
        }
        // Each block holds its own number: two that overlap show as a wrong number.
        for (size_t i = 0; i < blocks.size(); ++i)
            std::memset(blocks[i].p, static_cast<int>((i + round) & 0xFF), blocks[i].n);
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_TRUE(AllAre(blocks[i].p, blocks[i].n, static_cast<unsigned char>(i + round)))
                << "block " << i;
        std::vector<Block> kept;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 2 == 0)
                cache.Free(blocks[i].p);
            else
                kept.push_back(blocks[i]);
        }
        blocks.swap(kept);
    }
    for (const Block& b : blocks) cache.Free(b.p);
    cache.Free(nullptr);
}

TEST(BlockCacheTest, SteadyUseStopsTakingFromTheHeap) {
    if (!rt::pool::Recycles()) GTEST_SKIP() << "every block goes back to the heap in this build";
    BlockCache cache;
    size_t warm = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<void*> live;
        for (size_t n : {56, 88, 376, 80, 72, 352, 4000, 56, 56}) live.push_back(cache.Allocate(n));
        for (void* p : live) cache.Free(p);
        if (round == 0) warm = cache.heapBlocks();
    }
    EXPECT_EQ(cache.heapBlocks(), warm);
    EXPECT_GT(cache.keptBytes(), 0u);
}

struct Resize {
    size_t from, to;
    bool inPlace;  // when blocks are recycled
};

class BlockCacheResizeTest : public ::testing::TestWithParam<Resize> {};

// A block says how much it holds, and a reallocation keeps the contents up to the smaller
// size, in place while the new size still needs the block's class.
TEST_P(BlockCacheResizeTest, ReallocationKeepsTheContentsAndTheSizeTells) {
    const Resize r = GetParam();
    BlockCache cache;
    auto* p = static_cast<unsigned char*>(cache.Allocate(r.from));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(BlockCache::Size(p), r.from);
    for (size_t i = 0; i < r.from; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
    auto* q = static_cast<unsigned char*>(cache.Reallocate(p, r.to));
    ASSERT_NE(q, nullptr);
    EXPECT_GE(BlockCache::Size(q), r.to);
    if (rt::pool::Recycles()) {
        EXPECT_EQ(q == p, r.inPlace) << r.from << " to " << r.to;
    }
    for (size_t i = 0; i < std::min(r.from, r.to); ++i)
        ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1)) << "byte " << i;
    std::memset(q, 0xCD, BlockCache::Size(q));  // all of what it says it holds is usable
    cache.Free(q);
}

// 16 bytes of header: 56 and 64 bytes share the 80-byte class; 200 bytes need the 256 one.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BlockCacheResizeTest,
    ::testing::Values(Resize{56, 64, true}, Resize{64, 56, true}, Resize{64, 65, false},
                      Resize{200, 60, false}, Resize{3000, 4000, true},
                      Resize{100, BlockCache::kLargestBlock + 10, false},
                      Resize{BlockCache::kLargestBlock + 10, BlockCache::kLargestBlock + 20, false},
                      Resize{BlockCache::kLargestBlock + 10, 100, false}));

TEST(BlockCacheTest, ReallocationOfNothingAllocatesAndToNothingFrees) {
    BlockCache cache;
    void* p = cache.Reallocate(nullptr, 48);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(BlockCache::Size(p), 48u);
    EXPECT_EQ(cache.Reallocate(p, 0), nullptr);
    EXPECT_EQ(BlockCache::Size(nullptr), 0u);
    if (rt::pool::Recycles()) {
        EXPECT_GT(cache.keptBytes(), 0u) << "the freed block is kept";
    }
}

TEST(BlockCacheTest, ThreadsTakeAndGiveBackAtOnce) {
    // A scene's colliders are made on a loader thread while the frame thread drops others.
    BlockCache cache;
    auto work = [&cache](unsigned seed, bool* ok) {
        std::vector<std::pair<unsigned char*, size_t>> blocks;
        for (int round = 0; round < 200; ++round) {
            for (size_t i = 0; i < 30; ++i) {
                const size_t n = 8 + (i * 13 + seed) % 600;
                blocks.emplace_back(static_cast<unsigned char*>(cache.Allocate(n)), n);
                std::memset(blocks.back().first, static_cast<int>(seed), n);
            }
            for (auto& [p, n] : blocks) {
                if (!AllAre(p, n, static_cast<unsigned char>(seed))) *ok = false;
                cache.Free(p);
            }
            blocks.clear();
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(work, 1u, &ok1), t2(work, 2u, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
