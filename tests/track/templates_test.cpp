// The shipped block templates: they load, fit the spawners, and every obstacle block can be
// passed from any lane, alone and after any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "track/blocks.h"
#include "track/path_search.h"

namespace {

using track::BlockData;
using track::BlockKind;
using track::PieceKind;

// The library is loaded on the first call and shared by the tests. It lives until the program
// ends, so pointers to its blocks stay valid between calls.
const track::BlockLibrary& Library() {
    static const track::BlockLibrary lib = track::LoadBlockLibrary(track::DefaultBlockDir());
    return lib;
}

// A chef counts whatever its layer or trigger flag, while other pieces must be on the obstacle
// layer and not be triggers.
bool IsSolidObstacle(const track::Piece& p) {
    return (p.layer == layers::kObstacle && !p.trigger) || p.kind == PieceKind::Chef;
}

// Writes one sign per lane in array order, so a failed comparison shows which start lanes are
// blocked: "+-+" means only the middle one.
std::string Lanes(const std::array<bool, 3>& a) {
    std::string s;
    for (bool b : a) s += b ? '+' : '-';
    return s;
}

TEST(Templates, AllFilesLoadAndEveryRoleIsFilled) {
    const auto& lib = Library();
    // Every load error is reported, not just the first, because ADD_FAILURE lets the test go on.
    for (const auto& e : lib.errors) ADD_FAILURE() << e;
    EXPECT_GE(lib.OfKind(BlockKind::Road).size(), 6u);
    EXPECT_GE(lib.OfKind(BlockKind::Obstacle).size(), 10u);
    EXPECT_GE(lib.OfKind(BlockKind::Coins).size(), 4u);
    EXPECT_EQ(lib.OfKind(BlockKind::Start).size(), 1u);
    EXPECT_EQ(lib.OfKind(BlockKind::Flight).size(), 1u);
    EXPECT_EQ(lib.OfKind(BlockKind::Empty).size(), 1u);
    // Road blocks differ in their scenery.
    std::vector<int> variants;
    for (auto& b : lib.OfKind(BlockKind::Road)) variants.push_back(b->variant);
    std::sort(variants.begin(), variants.end());
    // Sorting puts equal variants side by side, so finding no equal neighbours proves that all of
    // them differ.
    EXPECT_EQ(std::adjacent_find(variants.begin(), variants.end()), variants.end());
}

TEST(Templates, LengthsMatchTheSpawnersAndNothingReachesPastTheSafeZone) {
    // This must agree with the spawners' SafeZone. A block is removed once the runner is more than
    // 43 past its origin, so a piece reaching further could vanish while the runner is still at
    // it.
    constexpr float kSafeZone = 43.0f;
    for (const auto& b : Library().blocks) {
        const bool coinKind = b->kind == BlockKind::Coins || b->kind == BlockKind::Empty;
        // These lengths must equal the spawners' BlockLength, which sets the distance between
        // origins. A mismatch would open gaps or overlaps.
        EXPECT_FLOAT_EQ(b->length, coinKind ? 40.0f : 79.9f) << b->name;
        // A block without pieces has no extent to measure.
        if (b->pieces.empty()) continue;
        EXPECT_LE(b->MaxZ(), kSafeZone) << b->name;
        // Nor so far back that it overlaps the block before it.
        EXPECT_GE(b->MinZ(), -b->length * 0.5f - 1e-3f) << b->name;
    }
}

TEST(Templates, OnlyObstacleBlocksHoldObstacles) {
    for (const auto& b : Library().blocks) {
        // Road, coin and empty blocks are not in RunBlocks and so never go through the path
        // search. This check is what keeps obstacles out of them.
        if (b->kind == BlockKind::Obstacle) continue;
        for (const auto& p : b->pieces)
            EXPECT_FALSE(IsSolidObstacle(p)) << b->name << ": " << track::PieceName(p.kind);
    }
}

TEST(Templates, ObstacleBlocksLeaveTheirEndsFree) {
    // Runs of free road at both ends make every join at least 16 units long. A driving car
    // counts where the runner meets it, which also keeps it from leaving its block first.
    constexpr float kFreeEnd = 8.0f;
    for (auto& b : Library().OfKind(BlockKind::Obstacle)) {
        int obstacles = 0;
        for (const auto& p : b->pieces) {
            if (!IsSolidObstacle(p)) continue;
            ++obstacles;
            float z0 = p.MinZ(), z1 = p.MaxZ();
            // When CarMeetingBox returns true, the box where the runner meets the car replaces the
            // piece's own range. Otherwise the piece is judged where it stands.
            if (pathsearch::Box met; pathsearch::CarMeetingBox(p, 0.0f, met)) {
                z0 = met.z0;
                z1 = met.z1;
            }
            // For a length of 79.9 the obstacles must lie between -31.95 and 31.95.
            EXPECT_GE(z0, -b->length * 0.5f + kFreeEnd) << b->name;
            EXPECT_LE(z1, b->length * 0.5f - kFreeEnd) << b->name;
        }
        const bool rocket = std::any_of(b->pieces.begin(), b->pieces.end(),
                                        [](auto& p) { return p.kind == PieceKind::Rocket; });
        // A block with a rocket is excused from the minimum, since nothing may start after its
        // rocket and little room is left for obstacles.
        if (!rocket) {
            EXPECT_GE(obstacles, 4) << b->name << " has too little to dodge";
        }
    }
}

TEST(Templates, ChefsLeapEveryWayAndCarsAreLetGo) {
    std::set<char> leaps;
    int blocksWithDrivingCars = 0;
    bool toward = false, away = false;
    for (auto& b : Library().OfKind(BlockKind::Obstacle)) {
        bool driving = false;
        for (const auto& p : b->pieces) {
            if (p.kind == PieceKind::Chef) leaps.insert(p.leap);
            if (p.kind == PieceKind::Car && p.speed != 0.0f) {
                // The conditional picks which flag to set: a negative speed drives toward the
                // runner, a positive one away. Parked cars have speed 0 and were skipped above.
                driving = true;
                (p.speed < 0.0f ? toward : away) = true;
            }
        }
        blocksWithDrivingCars += driving;
    }
    // The sets must match exactly, so a missing direction fails and so does an unknown letter.
    EXPECT_EQ(leaps, (std::set<char>{'l', 'r', 'u'}));
    EXPECT_GE(blocksWithDrivingCars, 4);
    EXPECT_TRUE(toward && away) << "cars drive both toward the runner and away from it";
}

TEST(Templates, RocketsSitNearTheStartWithNothingAfterThem) {
    int blocksWithRockets = 0;
    for (const auto& b : Library().blocks) {
        std::vector<const track::Piece*> rockets;
        for (const auto& p : b->pieces)
            if (p.kind == PieceKind::Rocket) rockets.push_back(&p);
        if (rockets.empty()) continue;
        ++blocksWithRockets;
        EXPECT_EQ(b->kind, BlockKind::Obstacle) << b->name;
        ASSERT_EQ(rockets.size(), 1u) << b->name;
        const track::Piece& r = *rockets.front();
        EXPECT_EQ(r.tag, std::string(tags::kFlySkill));
        // The runner enters at the low z end, so for a length of 79.9 the rocket must lie before
        // -19.975.
        EXPECT_LT(r.position.z, -b->length * 0.25f) << b->name << ": not near the start";
        // Comparing addresses skips the rocket itself. Every other piece has to begin at a lower z
        // than the rocket.
        for (const auto& p : b->pieces)
            if (&p != &r) {
                EXPECT_LT(p.MinZ(), r.position.z) << b->name << ": " << track::PieceName(p.kind);
            }
    }
    EXPECT_GE(blocksWithRockets, 1);
    EXPECT_LE(blocksWithRockets, 2);
}

TEST(Templates, FlightCoinsHangWhereTheFlyingRunnerPasses) {
    // The runner rises to the ceiling at y = 9 and flies with its 1.5-high body under it.
    const float bodyBottom = track::kCeilingY - 1.5f, bodyTop = track::kCeilingY;
    int coins = 0;
    for (auto& b : Library().OfKind(BlockKind::Coins)) {
        for (const auto& p : b->pieces) {
            ASSERT_EQ(p.kind, PieceKind::Coin) << b->name;
            EXPECT_EQ(p.layer, layers::kPickup);
            EXPECT_TRUE(p.trigger);
            EXPECT_LT(p.MinY(), bodyTop) << b->name;
            // The body spans 7.5 to 9, so a coin from 7.0 to 7.8 can be touched, while one that
            // tops out at 7.4 hangs too low.
            EXPECT_GT(p.MaxY(), bodyBottom) << b->name;
            EXPECT_LT(p.MaxY(), track::kCeilingY) << b->name << ": inside the ceiling";
            ++coins;
        }
    }
    EXPECT_GT(coins, 40);
    EXPECT_TRUE(Library().OfKind(BlockKind::Empty).front()->pieces.empty());
}

TEST(Templates, RoadBlocksCarryTheRoadAndTheFlightCeiling) {
    for (auto& b : Library().OfKind(BlockKind::Road)) {
        // The flags make a block that lacks either piece fail, where the checks inside the loop
        // would simply never run.
        bool road = false, ceiling = false;
        for (const auto& p : b->pieces) {
            if (p.kind == PieceKind::Road) {
                road = true;
                EXPECT_EQ(p.layer, layers::kDefault);
                EXPECT_FLOAT_EQ(p.MaxY(), 0.0f);
            }
            if (p.kind == PieceKind::Ceiling) {
                ceiling = true;
                EXPECT_EQ(p.layer, layers::kCeiling);
                EXPECT_FALSE(p.trigger);
                // The underside has to be at the very height the coin test takes as the top of the
                // flying body.
                EXPECT_FLOAT_EQ(p.MinY(), track::kCeilingY);
                EXPECT_LE(p.MinX(), -3.0f);
                EXPECT_GE(p.MaxX(), 3.0f);
            }
            if (p.kind == PieceKind::Road || p.kind == PieceKind::Ceiling) {
                // Whole block long, so consecutive blocks leave no gap.
                EXPECT_NEAR(p.MaxZ() - p.MinZ(), b->length, 1e-3f) << b->name;
            }
        }
        EXPECT_TRUE(road && ceiling) << b->name;
    }
}

// ---- passability ----

BlockData Parse(const std::string& text) {
    // A parse error is reported but does not stop the test, so the caller still gets a block back.
    BlockData b;
    std::string error;
    EXPECT_TRUE(track::ParseBlock(text, "case", b, error)) << error;
    return b;
}

TEST(PathSearch, TellsPassableRowsFromImpassableOnes) {
    struct Case {
        const char* what;
        const char* rows;
        const char* lanes;  // '+' where a start lane gets through
    };
    // A row is its z followed by its columns. Three columns are the lanes; seven also give the
    // places beside and between them, where walls stand. A wall of 50 from -39.9 reaches 10.1,
    // past the row at 0, so the middle lane is trapped. One of 30 ends at -9.9 and leaves room to
    // change lanes. A row at -39 comes within a unit of the block's start at -39.95, too soon for
    // the outer lanes to move over.
    const Case cases[] = {
        {"open road", "", "+++"},
        {"low row: jump", "0 L L L\n", "+++"},
        {"two low rows: two jumps", "0 L L L\n12 L L L\n", "+++"},
        {"high row: slide", "0 H H H\n", "+++"},
        {"full row", "0 F F F\n", "---"},
        {"cars: too high to jump", "0 C C C\n", "---"},
        {"bar over a hurdle: slide and jump at once", "0 L L L\n0.6 H H H\n", "---"},
        {"one free lane", "0 F . F\n", "+++"},
        {"free lane too late to reach", "-39 F . F\n", "-+-"},
        {"walled lanes hold the runner", "-39.9 . . |50 . |50 . .\n0 . . . F . . .\n", "+-+"},
        {"walls that end in time", "-39.9 . . |30 . |30 . .\n0 . . . F . . .\n", "+++"},
        {"chef leaping into the free lane", "0 . Kl F\n", "---"},
        {"chef leaping away from the free lane", "0 F Kr .\n", "---"},
        {"chef leaping up", "0 F Ku .\n", "+++"},
        {"parked car beyond a gap", "-4 F . F\n3 . C .\n", "+++"},
        {"car coming on into the gap", "-4 F . F\n3 . C<4@-20 .\n", "---"},
        {"car coming on, seen in time", "-10 F . F\n10 . C<10@-20 .\n", "+++"},
        {"car caught up between two gaps", "-10 F C>4@-38 F\n2 F . F\n", "---"},
        {"car too fast to catch up", "-10 F C>20@-38 F\n2 F . F\n", "+++"},
    };
    for (const Case& c : cases) {
        BlockData b = Parse(std::string("kind obstacle\n") + c.rows);
        EXPECT_EQ(Lanes(pathsearch::PassableFromEachLane({&b})), c.lanes) << c.what;
    }
}

// Collects the blocks whose passability matters in a run. The raw pointers refer to blocks held by
// the static library, so they outlast this call.
std::vector<const BlockData*> RunBlocks() {
    std::vector<const BlockData*> out;
    for (BlockKind k : {BlockKind::Start, BlockKind::Obstacle, BlockKind::Flight})
        for (auto& b : Library().OfKind(k)) out.push_back(b.get());
    return out;
}

TEST(Templates, EveryRunBlockCanBePassedFromAnyLane) {
    for (const BlockData* b : RunBlocks())
        EXPECT_EQ(Lanes(pathsearch::PassableFromEachLane({b})), "+++") << b->name;
}

TEST(Templates, EveryJoinOfTwoBlocksCanBePassed) {
    // Every ordered pair is tried, a block after itself included, so the work grows with the
    // square of the count: 12 blocks make 144 searches.
    const auto blocks = RunBlocks();
    for (const BlockData* a : blocks)
        for (const BlockData* b : blocks)
            EXPECT_EQ(Lanes(pathsearch::PassableFromEachLane({a, b})), "+++")
                << a->name << " then " << b->name;
}

}  // namespace
