// The recycled storage of objects, components and sequence frames.
#include "platform/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

namespace pool = rt::pool;

struct Reuse {
    size_t first, second;
    bool same;  // the second request gets the block the first one gave back
};

class PoolReuseTest : public ::testing::TestWithParam<Reuse> {};

TEST_P(PoolReuseTest, AFreedBlockServesTheNextRequestOfItsSize) {
    if (!pool::Recycles()) GTEST_SKIP() << "every block goes back to the heap in this build";
    const Reuse r = GetParam();
    void* a = pool::Allocate(r.first);
    pool::Free(a, r.first);
    void* b = pool::Allocate(r.second);
    EXPECT_EQ(a == b, r.same) << r.first << " then " << r.second;
    pool::Free(b, r.second);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolReuseTest,
                         ::testing::Values(Reuse{40, 40, true}, Reuse{33, 48, true},
                                           Reuse{0, 16, true}, Reuse{48, 49, false},
                                           Reuse{16, 17, false},
                                           Reuse{pool::kLargestBlock, pool::kLargestBlock, true}));

// Fills each block with its own number and checks every one afterwards: two live blocks that
// overlap, or a block handed out twice, shows as a wrong number.
void FillAndCheck(std::vector<std::pair<unsigned char*, size_t>>& blocks, unsigned seed) {
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].first, static_cast<int>((i + seed) & 0xFF), blocks[i].second);
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].second; ++k)
            ASSERT_EQ(blocks[i].first[k], static_cast<unsigned char>((i + seed) & 0xFF))
                << "block " << i << " byte " << k;
}

TEST(PoolTest, LiveBlocksAreDistinctAndAligned) {
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (unsigned round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 600; ++i) {
            const size_t n = 1 + (i * 37) % (pool::kLargestBlock + 200);  // some pass the cap
            auto* p = static_cast<unsigned char*>(pool::Allocate(n));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % pool::kGranule, 0u) << n;
            blocks.emplace_back(p, n);
        }
        FillAndCheck(blocks, round);
        // Every other block goes back, then the next round takes storage again.
        std::vector<std::pair<unsigned char*, size_t>> kept;
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 2 == 0)
                pool::Free(blocks[i].first, blocks[i].second);
            else
                kept.push_back(blocks[i]);
        }
        blocks.swap(kept);
    }
    for (auto& b : blocks) pool::Free(b.first, b.second);
}

TEST(PoolTest, ThreadsTakeAndGiveBackAtOnce) {
    // A scene is built on a loader thread while the main one runs the old scene.
    auto work = [](unsigned seed, bool* ok) {
        std::vector<std::pair<unsigned char*, size_t>> blocks;
        for (int round = 0; round < 200; ++round) {
            for (size_t i = 0; i < 40; ++i) {
                const size_t n = 8 + (i * 13 + seed) % 300;
                blocks.emplace_back(static_cast<unsigned char*>(pool::Allocate(n)), n);
            }
            for (size_t i = 0; i < blocks.size(); ++i)
                std::memset(blocks[i].first, static_cast<int>(seed), blocks[i].second);
            for (auto& b : blocks) {
                for (size_t k = 0; k < b.second; ++k)
                    if (b.first[k] != static_cast<unsigned char>(seed)) *ok = false;
                pool::Free(b.first, b.second);
            }
            blocks.clear();
        }
    };
    bool ok[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, t + 1, &ok[t]);
    for (auto& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
}

TEST(PoolTest, VectorsKeepTheirElementsAsTheyGrowAndShrink) {
    pool::Vector<int> v;
    for (int i = 0; i < 5000; ++i) v.push_back(i);  // past the largest pooled block, too
    v.resize(10);
    v.shrink_to_fit();
    ASSERT_EQ(v.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], i);
    pool::Vector<int> w = v;
    EXPECT_EQ(w, v);
}

}  // namespace
