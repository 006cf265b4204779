// What the store costs in play: once warm, reads and writes make no call to malloc, SQLite's
// own allocations included, also while another store on the same file writes in between.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../bench/malloc_count.h"
#include "platform/pool.h"
#include "platform/store.h"
#include "store_test_util.h"

namespace {

// SQLite takes its allocator before it starts up: a store made before any test sees to that,
// whatever the other tests open first.
const bool kStoreMadeFirst = [] {
    rt::Store::InMemory();
    return true;
}();

struct Play {
    const char* what;
    bool onFile;
    bool shared;  // a second store on the file writes between the game's reads
};

class StoreAllocationTest : public ::testing::TestWithParam<Play> {};

TEST_P(StoreAllocationTest, ReadsAndWritesInPlayMakeNoMallocCalls) {
    if (!malloccount::kOn) GTEST_SKIP() << "malloc is not counted in this build";
    if (!rt::pool::Recycles()) GTEST_SKIP() << "every block goes back to the heap in this build";
    ASSERT_TRUE(kStoreMadeFirst);
    const Play p = GetParam();
    store_test::ScratchDir dir;
    const std::string path = dir / "progress.db";
    std::unique_ptr<rt::Store> game = p.onFile ? rt::Store::Open(path) : rt::Store::InMemory();
    std::unique_ptr<rt::Store> other = p.shared ? rt::Store::Open(path) : nullptr;
    ASSERT_EQ(game->inMemory(), !p.onFile);
    // What a run does with the store: rockets read and spent, coins added, the best score.
    int32_t rockets = 0;
    auto round = [&](int32_t n) {
        if (other) other->SetInt("numberOfRockets", n);
        rockets = game->GetInt("numberOfRockets");
        game->SetInt("numberOfRockets", rockets + 1);
        game->AddInt("numberOfCoins", 1);
        if (game->HasKey("bestScore")) game->SetInt("bestScore", n);
    };
    game->SetInt("bestScore", 1);
    for (int32_t n = 0; n < 30; ++n) round(n);
    const uint64_t before = malloccount::Calls();
    for (int32_t n = 0; n < 200; ++n) round(1000 + n);
    const uint64_t calls = malloccount::Calls() - before;
    EXPECT_EQ(calls, 0u) << p.what;
    EXPECT_EQ(rockets, p.shared ? 1199 : 229) << "a read sees the last write, whoever made it";
    EXPECT_EQ(game->GetInt("numberOfCoins"), 230);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreAllocationTest,
                         ::testing::Values(Play{"in memory", false, false},
                                           Play{"on a file", true, false},
                                           Play{"on a file another store writes to", true, true}),
                         [](const auto& info) {
                             return std::string(info.param.onFile ? "File" : "Memory") +
                                    (info.param.shared ? "Shared" : "");
                         });

}  // namespace
