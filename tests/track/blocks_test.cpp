// Block files: parsing and its errors, the objects a block builds, what the runner's rays see
// of them, and the spawners of a whole track made from the shipped templates.
#include "track/blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "../support/data_files.h"
#include "../support/runtime_support.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "track/CoinSpawner.h"
#include "track/Obs.h"
#include "track/RoadSpawner.h"

namespace {

using rt::GameObject;
using track::BlockData;
using track::BlockKind;
using track::Piece;
using track::PieceKind;

// ---- parsing ----

TEST(BlockParse, ReadsSettingsRowsAndCells) {
    // The three-cell rows name the lanes from left to right, at x -2, 0 and 2. The seven-cell row
    // alternates wall columns with lanes, so its second, fourth and sixth cells are the lanes: the
    // car falls in the middle lane and the rocket in the right one, while |12 and |4 stand in the
    // outermost wall columns. The comment line and the trailing comment have to vanish without
    // leaving a piece or an error.
    const char* text =
        "# a comment line\n"
        "kind obstacle   # trailing comment\n"
        "variant 3\n"
        "coinstep 1.5\n"
        "-20  L  H  F\n"
        "  0  |12  .  .  C  .  R  |4\n"
        " 10  o3  Kr  .\n";
    BlockData b;
    std::string error;
    ASSERT_TRUE(track::ParseBlock(text, "sample", b, error)) << error;
    EXPECT_EQ(b.name, "sample");
    EXPECT_EQ(b.kind, BlockKind::Obstacle);
    // The text sets no length, so this value is the default that comes with the obstacle kind.
    EXPECT_FLOAT_EQ(b.length, 79.9f);
    EXPECT_EQ(b.variant, 3);

    // A multiset keeps repeats, which the counts of two walls and three coins need; a plain set
    // would give 1 for each kind present.
    std::multiset<PieceKind> kinds;
    for (auto& p : b.pieces) kinds.insert(p.kind);
    EXPECT_EQ(kinds.count(PieceKind::Low), 1u);
    EXPECT_EQ(kinds.count(PieceKind::High), 1u);
    EXPECT_EQ(kinds.count(PieceKind::Full), 1u);
    EXPECT_EQ(kinds.count(PieceKind::Car), 1u);
    EXPECT_EQ(kinds.count(PieceKind::Rocket), 1u);
    EXPECT_EQ(kinds.count(PieceKind::Wall), 2u);
    EXPECT_EQ(kinds.count(PieceKind::Coin), 3u);
    EXPECT_EQ(kinds.count(PieceKind::Chef), 1u);
    EXPECT_EQ(kinds.count(PieceKind::Road), 0u);  // only road blocks carry the road

    // Positions are matched by kind and not by index, so this part does not depend on the order in
    // which the parser adds pieces. Coins fall to the default branch because their z values are
    // gathered and compared as a row further down.
    for (auto& p : b.pieces) {
        switch (p.kind) {
            case PieceKind::Low:
                EXPECT_FLOAT_EQ(p.position.x, -2.0f);
                EXPECT_FLOAT_EQ(p.position.z, -20.0f);
                break;
            case PieceKind::High:
                EXPECT_FLOAT_EQ(p.position.x, 0.0f);
                break;
            case PieceKind::Full:
                EXPECT_FLOAT_EQ(p.position.x, 2.0f);
                break;
            case PieceKind::Car:
                EXPECT_FLOAT_EQ(p.position.x, 0.0f);
                break;
            case PieceKind::Rocket:
                EXPECT_FLOAT_EQ(p.position.x, 2.0f);
                break;
            case PieceKind::Wall:
                // Walls start at the row and run forward.
                EXPECT_FLOAT_EQ(p.MinZ(), 0.0f);
                // The sign of x tells the two walls apart. The left one, |12, runs from z 0 to 12
                // and the right one, |4, from 0 to 4, so a mix-up of their lengths would show.
                if (p.position.x < 0.0f) {
                    EXPECT_FLOAT_EQ(p.position.x, -3.0f);
                    EXPECT_FLOAT_EQ(p.MaxZ(), 12.0f);
                } else {
                    EXPECT_FLOAT_EQ(p.position.x, 3.0f);
                    EXPECT_FLOAT_EQ(p.MaxZ(), 4.0f);
                }
                break;
            case PieceKind::Chef:
                EXPECT_EQ(p.leap, 'r');
                EXPECT_EQ(p.lane, 1);
                break;
            default:
                break;
        }
    }
    // The cell o3 in the row at 10 with a coinstep of 1.5 gives 10, 11.5 and 13. These values are
    // exact in binary floating point, so the vectors can be compared with plain equality. The
    // comparison also fixes the order: coins of a line are stored from near to far.
    std::vector<float> coinZ;
    for (auto& p : b.pieces)
        if (p.kind == PieceKind::Coin) {
            coinZ.push_back(p.position.z);
            EXPECT_FLOAT_EQ(p.position.y, track::kGroundCoinHeight);
        }
    EXPECT_EQ(coinZ, (std::vector<float>{10.0f, 11.5f, 13.0f}));
}

TEST(BlockParse, PiecesGetTheirShapesLayersAndTags) {
    // One cell with the piece it must become. The heights are measured from the block's origin and
    // the depth runs along z.
    struct Case {
        const char* cell;
        PieceKind kind;
        int layer;
        const char* tag;
        bool trigger;
        float minY, maxY, depth;
    };
    // The heights decide how a runner can deal with a piece, so a change here also moves what the
    // forward rays meet in RunnerRaysMeetEachObstacleFaceAtTheRightHeights. The coin's 0.15 to
    // 1.05 is a 0.9 high shape centred on 0.6, the ground coin height in the next test.
    const Case cases[] = {
        {"L", PieceKind::Low, layers::kObstacle, tags::kUntagged, false, 0.0f, 0.6f, 0.4f},
        {"H", PieceKind::High, layers::kObstacle, tags::kUntagged, false, 0.85f, 1.6f, 0.3f},
        {"F", PieceKind::Full, layers::kObstacle, tags::kUntagged, false, 0.0f, 2.5f, 1.5f},
        {"C", PieceKind::Car, layers::kObstacle, tags::kUntagged, false, 0.0f, 1.4f, 3.6f},
        {"o", PieceKind::Coin, layers::kPickup, tags::kCoin, true, 0.15f, 1.05f, 0.9f},
        {"R", PieceKind::Rocket, layers::kPickup, tags::kFlySkill, true, 0.3f, 1.5f, 1.2f},
    };
    for (const Case& c : cases) {
        BlockData b;
        std::string error;
        // The cell stands alone in the middle lane of a row at z 0. With the row at zero, MinZ and
        // MaxZ of a centred piece cancel out, which is what the sum below tests.
        ASSERT_TRUE(
            track::ParseBlock(std::string("kind obstacle\n0 . ") + c.cell + " .\n", "c", b, error))
            << error;
        // This has to be an ASSERT, since the next line takes the first element and would read
        // past the end of an empty vector.
        ASSERT_EQ(b.pieces.size(), 1u) << c.cell;
        const Piece& p = b.pieces[0];
        EXPECT_EQ(p.kind, c.kind) << c.cell;
        EXPECT_EQ(p.layer, c.layer) << c.cell;
        EXPECT_STREQ(p.tag, c.tag) << c.cell;
        EXPECT_EQ(p.trigger, c.trigger) << c.cell;
        EXPECT_NEAR(p.MinY(), c.minY, 1e-4f) << c.cell;
        EXPECT_NEAR(p.MaxY(), c.maxY, 1e-4f) << c.cell;
        EXPECT_NEAR(p.MaxZ() - p.MinZ(), c.depth, 1e-4f) << c.cell;
        EXPECT_NEAR(p.MinZ() + p.MaxZ(), 0.0f, 1e-4f) << c.cell << ": centred on its row";
        // Obstacles must fill their lane from edge to edge, so that none can be passed inside it.
        // Coins and rockets are exempt from the width check.
        if (p.kind != PieceKind::Coin && p.kind != PieceKind::Rocket) {
            EXPECT_NEAR(p.MaxX() - p.MinX(), track::kLaneWidth, 1e-4f) << c.cell;
        }
    }
}

TEST(BlockParse, KindDecidesLengthCoinHeightAndTheRoad) {
    struct Case {
        const char* kind;
        float length;
        float coinY;
        bool road;
    };
    // Two groups show in the table: road, start and obstacle blocks have coins at running height,
    // 0.6, and flight, coins and empty blocks have them at 8.1. Length splits differently, as a
    // flight block is as long as a road block, 79.9, while coins and empty blocks are 40.
    const Case cases[] = {
        {"road", 79.9f, 0.6f, true},      {"start", 79.9f, 0.6f, false},
        {"obstacle", 79.9f, 0.6f, false}, {"flight", 79.9f, 8.1f, false},
        {"coins", 40.0f, 8.1f, false},    {"empty", 40.0f, 8.1f, false},
    };
    for (const Case& c : cases) {
        BlockData b;
        std::string error;
        ASSERT_TRUE(track::ParseBlock(std::string("kind ") + c.kind + "\n0 . o .\n", "c", b, error))
            << error;
        EXPECT_FLOAT_EQ(b.length, c.length) << c.kind;
        bool road = false;
        for (auto& p : b.pieces) {
            if (p.kind == PieceKind::Coin) {
                EXPECT_FLOAT_EQ(p.position.y, c.coinY) << c.kind;
            }
            if (p.kind == PieceKind::Road) road = true;
        }
        EXPECT_EQ(road, c.road) << c.kind;
    }
    // Explicit settings win over the defaults of the kind: a coins block would otherwise be 40
    // long with its coins at 8.1.
    BlockData b;
    std::string error;
    ASSERT_TRUE(track::ParseBlock("kind coins\nlength 30\ncoinheight 7\n0 o . .\n", "c", b, error));
    EXPECT_FLOAT_EQ(b.length, 30.0f);
    EXPECT_FLOAT_EQ(b.pieces[0].position.y, 7.0f);
}

TEST(BlockParse, ADrivingCarComesWithItsReleaseTriggerAndFacesWhereItDrives) {
    BlockData b;
    std::string error;
    ASSERT_TRUE(
        track::ParseBlock("kind obstacle\n-30 L . .\n10 . C<12.5@-20 C>6@-25\n", "cars", b, error))
        << error;
    // The order is the low obstacle, then each car directly followed by its trigger: 0 Low, 1 car,
    // 2 its trigger, 3 car, 4 its trigger. The fixed indexes below rest on this.
    ASSERT_EQ(b.pieces.size(), 5u);
    const Piece& toward = b.pieces[1];
    const Piece& away = b.pieces[3];
    EXPECT_EQ(toward.kind, PieceKind::Car);
    // The sign of the speed carries the direction: '<' drives toward the runner, to lower z, and
    // is stored as -12.5, while '>' drives away and stays positive.
    EXPECT_FLOAT_EQ(toward.speed, -12.5f);
    EXPECT_FLOAT_EQ(toward.releaseZ, -20.0f);
    EXPECT_FLOAT_EQ(away.speed, 6.0f);
    for (int i : {2, 4}) {
        const Piece& t = b.pieces[static_cast<size_t>(i)];
        EXPECT_EQ(t.kind, PieceKind::CarRelease);
        // A trigger names its car by index in the piece list, here the entry just before it.
        // Anything that inserts, drops or reorders pieces after parsing must keep these indexes
        // right, because the built objects are looked up with the same number.
        EXPECT_EQ(t.car, i - 1);
        EXPECT_TRUE(t.trigger);
        EXPECT_EQ(t.layer, layers::kPickup);
        // The near face of the trigger, not its centre, lies at the z written after '@', so the
        // car is released as the runner comes to that point.
        EXPECT_FLOAT_EQ(t.MinZ(), b.pieces[static_cast<size_t>(i - 1)].releaseZ);
        // Across every lane, and higher than a jumping runner's feet.
        EXPECT_LT(t.MinX(), -2.5f);
        EXPECT_GT(t.MaxX(), 2.5f);
        EXPECT_GT(t.MaxY(), 1.6f);
    }

    rt::Runtime runtime(testsupport::RunOptions());
    GameObject& root = runtime.scene().CreateObject("block");
    track::BuildBlock(root, b, {});
    // Release triggers find their car by its child index.
    EXPECT_EQ(root.child(2)->name(), "CarRelease");
    // This works because BuildBlock adds one child per piece in list order, which makes a piece
    // index a child index too.
    EXPECT_EQ(root.child(b.pieces[2].car)->name(), "Car");
    // The oncoming car is turned to face the runner; the other faces ahead.
    EXPECT_NEAR(root.child(1)->forward().z, -1.0f, 1e-5f);
    EXPECT_NEAR(root.child(3)->forward().z, 1.0f, 1e-5f);
}

TEST(BlockParse, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* expect;  // part of the message
    };
    const Case cases[] = {
        {"0 . L .\n", "no 'kind'"},
        {"kind bridge\n", "line 1: unknown kind 'bridge'"},
        {"kind obstacle\nlength -3\n", "line 2: length"},
        {"kind obstacle\nlength lots\n", "line 2: length"},
        {"kind obstacle\nspeed 3\n", "line 2: unknown setting 'speed'"},
        {"kind obstacle\nvariant 1 2\n", "line 2: 'variant' takes one value"},
        {"kind obstacle\n\n0 . L\n", "line 3: a row is z then 3 lane cells"},
        {"kind obstacle\n0 . X .\n", "line 2: unknown cell 'X'"},
        {"kind obstacle\n0 . |4 .\n", "line 2: a wall '|' belongs in a wall column"},
        {"kind obstacle\n0 L . . . . . .\n", "line 2: wall column holds"},
        {"kind obstacle\n0 | . . . . . .\n", "line 2: wall column holds"},
        {"kind obstacle\n0 o0 . .\n", "line 2: coin line 'o0'"},
        {"kind obstacle\n0 oo . .\n", "line 2: coin line 'oo'"},
        {"kind obstacle\n0 Kl . .\n", "line 2: chef 'Kl' would leap off the road"},
        {"kind obstacle\n0 . . Kr\n", "line 2: chef 'Kr' would leap off the road"},
        {"kind obstacle\n0 . Kx .\n", "line 2: chef 'Kx' leaps l, r or u"},
        {"kind obstacle\n0 . C<5 .\n", "line 2: car 'C<5' is C, or C<speed@z"},
        {"kind obstacle\n0 . C^5@-9 .\n", "line 2: car 'C^5@-9' is C"},
        {"kind obstacle\n0 . C<fast@-9 .\n", "line 2: car 'C<fast@-9' is C"},
        {"kind obstacle\n0 . C<0@-9 .\n", "line 2: car 'C<0@-9' wants a speed above 0"},
        {"kind obstacle\n0 . C>41@-9 .\n", "line 2: car 'C>41@-9' wants a speed above 0"},
        {"kind obstacle\n0 . C<5@-2 .\n", "line 2: car 'C<5@-2' must have its release trigger"},
        {"kind obstacle\n0 . C<5@-45 .\n", "line 2: CarRelease reaches z"},
        {"kind obstacle\n39.9 . F .\n", "line 2: Full reaches z"},
        {"kind obstacle\n30 . o10 .\n", "line 2: Coin reaches z"},
        {"kind coins\n-25 . o .\n", "line 2: Coin reaches z"},
        {"kind obstacle\n30 . . . . . . |12\n", "line 2: Wall reaches z"},
    };
    for (const Case& c : cases) {
        BlockData b;
        // The name is set beforehand so that a parser writing into its output before it knows the
        // text is good would be caught; the name passed in the call is a different one.
        b.name = "untouched";
        std::string error;
        EXPECT_FALSE(track::ParseBlock(c.text, "bad", b, error)) << c.text;
        EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error;
        EXPECT_EQ(b.name, "untouched") << "a failed parse leaves the output alone";
    }
}

// A folder that lives as long as the object. Its path is made from the random seed and the name of
// the running test, so it needs a running test, and two objects alive at once in one test would
// share a folder, the second wiping the first. Tests that loop therefore create it inside the loop
// body.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("coopdash_blocks_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached the destructor, and its files would otherwise be
        // loaded along with the new ones.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error code overload reports a failed delete in ec, where it is ignored, instead of
        // throwing out of a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode writes the bytes as given, with no line-end conversion. The stream is a
        // temporary, so the file is flushed and closed at the end of the statement, before a test
        // goes on to load the folder.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

TEST(BlockLibrary, ABrokenFileIsReportedAndLeftOutTheRestLoads) {
    TempDir dir;
    // The files are written out of name order, so the order of blocks checked below must come from
    // sorting and not from creation.
    dir.Write("b_good.txt", "kind obstacle\n0 . L .\n");
    dir.Write("a_good.txt", "kind road\nvariant 1\n");
    dir.Write("c_bad.txt", "kind obstacle\n0 . Q .\n");
    dir.Write("notes.md", "not a block\n");
    // The explicit length is needed because the text starts with a zero byte; built from the
    // pointer alone, the string would end there and be empty.
    dir.Write("d_binary.txt", std::string("\x00\xff\x10kind", 7));
    const track::BlockLibrary lib = track::LoadBlockLibrary(dir.str());
    ASSERT_EQ(lib.blocks.size(), 2u);
    EXPECT_EQ(lib.blocks[0]->name, "a_good");  // by file name
    EXPECT_EQ(lib.blocks[1]->name, "b_good");
    // Five files give two blocks and two errors: notes.md counts as neither, as a name without
    // .txt is passed over in silence.
    ASSERT_EQ(lib.errors.size(), 2u);
    EXPECT_NE(lib.errors[0].find("c_bad.txt line 2"), std::string::npos) << lib.errors[0];
    EXPECT_NE(lib.errors[1].find("d_binary.txt"), std::string::npos) << lib.errors[1];
    EXPECT_EQ(lib.Find("b_good"), lib.blocks[1]);
    EXPECT_EQ(lib.Find("c_bad"), nullptr);
    EXPECT_EQ(lib.OfKind(BlockKind::Road).size(), 1u);
}

TEST(BlockLibrary, AMissingFolderGivesAnEmptyLibraryAndOneMessage) {
    const track::BlockLibrary lib = track::LoadBlockLibrary("no/such/folder/anywhere");
    EXPECT_TRUE(lib.blocks.empty());
    ASSERT_EQ(lib.errors.size(), 1u);
    EXPECT_NE(lib.errors[0].find("no/such/folder/anywhere"), std::string::npos);
}

// A block that is no regular file, or too large to be one, is left out in one line; the rest
// of the folder loads, and nothing waits on a pipe or reads an endless device.
TEST(BlockLibrary, AFileThatIsNoRegularFileOrOverTheCapIsLeftOutInOneLine) {
    // Each case puts one odd entry beside a good block, and the message must name the entry and
    // say why it was refused. The huge file is 64 << 20 bytes, or 64 MiB, against a cap of 1 MiB.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* says;
    } cases[] = {
        {"b_pipe.txt",
         [](const std::string& p) { testsupport::MakeNotAFile(testsupport::NotAFile::Fifo, p); },
         "not a regular file"},
        {"b_folder.txt",
         [](const std::string& p) { testsupport::MakeNotAFile(testsupport::NotAFile::Folder, p); },
         "not a regular file"},
        {"b_zero.txt",
         [](const std::string& p) {
             testsupport::MakeNotAFile(testsupport::NotAFile::EndlessDevice, p);
         },
         "not a regular file"},
        {"b_huge.txt", [](const std::string& p) { testsupport::MakeSparseFile(p, 64 << 20); },
         "over 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("a_good.txt", "kind road\n");
        const std::string path = dir.str() + "/" + c.name;
        c.make(path);
        // A fatal failure inside a helper leaves only the helper, not this test. Without this
        // check the loop would go on to load a folder that lacks the entry under test.
        ASSERT_FALSE(HasFatalFailure());
        testsupport::FifoNet net(path);
        testing::internal::CaptureStderr();
        const track::BlockLibrary lib = track::LoadBlockLibrary(dir.str());
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(lib.blocks.size(), 1u);
        ASSERT_EQ(lib.errors.size(), 1u);
        EXPECT_NE(lib.errors[0].find(c.name), std::string::npos) << lib.errors[0];
        EXPECT_NE(lib.errors[0].find(c.says), std::string::npos) << lib.errors[0];
        // The whole of stderr is compared, so one extra line or a second copy of the message fails
        // the case. Capture starts after the entry is made, which keeps the set-up's own output
        // out of it.
        EXPECT_EQ(err, lib.errors[0] + "\n");
    }
}

TEST(BlockLibrary, AByteOrderMarkIsNoPartOfTheFirstLine) {
    TempDir dir;
    dir.Write("road.txt", "\xEF\xBB\xBFkind road\nvariant 2\n");
    // The mark is tried before a setting and before a row, since both are recognised by how the
    // line begins. The literal is split because a hex escape takes in each hex digit that follows,
    // and the 0 of the row would become part of \xBF. The row may stand before the kind line.
    dir.Write("lane.txt",
              "\xEF\xBB\xBF"
              "0 . L .\nkind obstacle\n");
    const track::BlockLibrary lib = track::LoadBlockLibrary(dir.str());
    EXPECT_TRUE(lib.errors.empty()) << lib.errors.front();
    ASSERT_EQ(lib.blocks.size(), 2u);
    EXPECT_EQ(lib.Find("road")->variant, 2);
    EXPECT_EQ(lib.Find("lane")->pieces.size(), 1u);
}

// Every game scene reads the folder again: the bad file is in each library, on stderr once.
TEST(BlockLibrary, ABadFileIsPrintedOnceHoweverOftenTheFolderIsRead) {
    TempDir dir;
    dir.Write("a_good.txt", "kind road\n");
    dir.Write("c_bad.txt", "kind obstacle\n0 . Q .\n");
    testing::internal::CaptureStderr();
    const track::BlockLibrary first = track::LoadBlockLibrary(dir.str());
    const track::BlockLibrary second = track::LoadBlockLibrary(dir.str());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(first.errors.size(), 1u);
    // Printing once must not thin out the result: the second library still lists the error, though
    // nothing more is written for it.
    EXPECT_EQ(second.errors, first.errors);
    EXPECT_EQ(err, first.errors[0] + "\n");
}

// What a file holds, or its name, is quoted with its control bytes shown and cut short.
TEST(BlockLibrary, AMessageQuotingTheFileIsOneBoundedLine) {
    // The cases cover a cell, a setting name, an overlong cell and a file name. An escape byte
    // must appear as the four characters \x1b and a bell as \x07, so that a terminal does not act
    // on them. The second case also shows that the number of values is checked before the
    // setting's name.
    struct Case {
        const char* name;
        std::string text;
        std::string shows;
    } cases[] = {
        {"cell.txt", "kind obstacle\n0 . \x1b[2J .\n", "'\\x1b[2J'"},
        {"key.txt", "\x1b]0;title\a 1 2\n", "'\\x1b]0;title\\x07' takes one value"},
        {"long.txt", "kind obstacle\n0 . Q" + std::string(10000, 'q') + " .\n", "qqq...'"},
        {"new\nline.txt", "kind nonsense\n", "new\\nline.txt line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        TempDir dir;
        dir.Write(c.name, c.text);
        testing::internal::CaptureStderr();
        const track::BlockLibrary lib = track::LoadBlockLibrary(dir.str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::NotOneBoundedLine(err, 200), "");
        ASSERT_EQ(lib.errors.size(), 1u);
        EXPECT_NE(lib.errors[0].find(c.shows), std::string::npos) << lib.errors[0];
    }
}

// ---- built objects ----

class SceneTest : public ::testing::Test {
protected:
    // The scene takes a reference to the runtime, so the runtime is built first and the scene
    // handed over in the body. Options is static and can be called before the members exist.
    SceneTest() : runtime(Options()) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Blocks"));
    }
    static rt::RuntimeOptions Options() { return testsupport::RunOptions(); }
    rt::Scene& scene() { return runtime.scene(); }
    // Advances the game by one frame of a 60 Hz run with no input.
    void Step() { runtime.Frame(1.0 / 60.0, rt::InputFrame{}); }
    // The shipped templates are read at the first call and then shared by the tests of this
    // fixture, so they must stay unchanged.
    static const track::BlockLibrary& Library() {
        static const track::BlockLibrary lib = track::LoadBlockLibrary(track::DefaultBlockDir());
        return lib;
    }
    rt::Runtime runtime;
};

TEST_F(SceneTest, ABlockBuildsOneObjectPerPieceWithItsColliderAndHooks) {
    BlockData b;
    std::string error;
    ASSERT_TRUE(
        track::ParseBlock("kind road\nvariant 4\n-10 o R Ku\n0 |8 F . . . . .\n", "r", b, error))
        << error;
    int pieceCalls = 0, blockCalls = 0;
    track::BlockHooks hooks;
    // The hooks capture locals by reference, so the prefab may be instantiated only while this
    // test's frame is alive. The piece hook runs for each object after its collider is in place,
    // and the block hook once at the end, when the children are complete.
    hooks.piece = [&](GameObject& obj, const Piece& p, const BlockData& data) {
        ++pieceCalls;
        EXPECT_EQ(data.name, "r");
        EXPECT_EQ(obj.name(), track::PieceName(p.kind));
        EXPECT_NE(obj.GetComponent<rt::Collider>(), nullptr) << "collider made before the hook";
    };
    hooks.block = [&](GameObject& root, const BlockData& data) {
        ++blockCalls;
        EXPECT_EQ(data.variant, 4);
        EXPECT_EQ(root.childCount(), static_cast<int>(data.pieces.size()));
    };
    // The prefab gets its own copy of the data, and b stays here to compare the built objects
    // with.
    rt::Prefab prefab = track::MakePrefab(std::make_shared<BlockData>(b), hooks);
    EXPECT_EQ(prefab.name, "r");
    GameObject& root = scene().Instantiate(prefab);
    EXPECT_EQ(pieceCalls, static_cast<int>(b.pieces.size()));
    EXPECT_EQ(blockCalls, 1);
    ASSERT_EQ(root.childCount(), static_cast<int>(b.pieces.size()));
    for (int i = 0; i < root.childCount(); ++i) {
        GameObject& obj = *root.child(i);
        const Piece& p = b.pieces[static_cast<size_t>(i)];
        EXPECT_EQ(obj.layer(), p.layer) << obj.name();
        EXPECT_EQ(obj.tag(), p.tag) << obj.name();
        // Local positions are compared, so the result does not depend on where the root stands.
        EXPECT_EQ(obj.localPosition(), p.position) << obj.name();
        auto* col = obj.GetComponent<rt::Collider>();
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->isTrigger, p.trigger) << obj.name();
        EXPECT_TRUE(col->inWorld()) << obj.name();
        // Coins, rockets and chefs carry their models as named children, even though the hooks
        // given here add nothing. The other kinds have no children of their own.
        switch (p.kind) {
            case PieceKind::Coin:
                ASSERT_EQ(obj.childCount(), 1);
                EXPECT_EQ(obj.child(0)->name(), "CoinModel");
                break;
            case PieceKind::Rocket:
                ASSERT_EQ(obj.childCount(), 2);
                EXPECT_EQ(obj.child(0)->name(), "Rockets");
                EXPECT_EQ(obj.child(1)->name(), "SunShine");
                break;
            case PieceKind::Chef:
                ASSERT_EQ(obj.childCount(), 1);
                EXPECT_EQ(obj.child(0)->name(), "Cook");
                break;
            default:
                EXPECT_EQ(obj.childCount(), 0) << obj.name();
        }
    }
}

// The runner's three forward rays: 0.02 long from 0.267 ahead of its position, at these
// heights, testing the obstacle layer.
constexpr float kRayHeights[3] = {0.35f, 0.7f, 1.05f};
constexpr float kRayAhead = 0.267f, kRayLength = 0.02f;

TEST_F(SceneTest, RunnerRaysMeetEachObstacleFaceAtTheRightHeights) {
    struct Expect {
        PieceKind kind;
        bool hit[3];
    };
    // The results follow from the heights of the pieces. A Low ends at 0.6, so only the ray at
    // 0.35 meets it. A High spans 0.85 to 1.6: the ray at 0.7 passes beneath and the one at 1.05
    // hits. Full and Car rise from the ground past 1.05 and stop all three.
    const Expect expects[] = {
        {PieceKind::Low, {true, false, false}},
        {PieceKind::High, {false, false, true}},
        {PieceKind::Full, {true, true, true}},
        {PieceKind::Car, {true, true, true}},
    };
    auto& physics = scene().system<rt::PhysicsWorld>();
    std::set<PieceKind> seen;
    float origin = 1000.0f;
    for (auto& data : Library().OfKind(BlockKind::Obstacle)) {
        // Earlier blocks stay in the scene, so the step must exceed a block's length for the rays
        // to meet just one block.
        origin += 200.0f;  // one block at a time, far from the others
        GameObject& root = scene().Instantiate(track::MakePrefab(data, {}));
        root.setPosition(Vector3(0.0f, 0.0f, origin));
        for (int i = 0; i < root.childCount(); ++i) {
            GameObject& obj = *root.child(i);
            const Piece& p = data->pieces[static_cast<size_t>(i)];
            const Expect* e = nullptr;
            for (auto& x : expects)
                if (x.kind == p.kind) e = &x;
            // Walls, coins, chefs and other pieces without a row in the table are skipped.
            if (!e) continue;
            seen.insert(p.kind);
            // A runner in the piece's lane, pressed against its front face.
            const Vector3 runner(obj.position().x, 0.0f, origin + p.MinZ() - kRayAhead - 0.01f);
            // The runner stands 0.277 before the face. A ray covers 0.267 to 0.287 ahead of it, so
            // it starts 0.01 short of the face and ends 0.01 inside.
            for (int r = 0; r < 3; ++r) {
                rt::RayHit hit;
                const bool got = physics.Raycast(runner + Vector3(0.0f, kRayHeights[r], kRayAhead),
                                                 Vector3(0.0f, 0.0f, 1.0f), kRayLength,
                                                 layers::Bit(layers::kObstacle), &hit);
                EXPECT_EQ(got, e->hit[r]) << data->name << " " << track::PieceName(p.kind) << " at "
                                          << p.position.z << ", ray " << r;
                if (got) {
                    EXPECT_EQ(hit.gameObject, &obj) << data->name;
                }
            }
            // A step further back the short rays see nothing yet.
            const Vector3 early = runner - Vector3(0.0f, 0.0f, 0.05f);
            // Moved back by 0.05, the face is 0.327 ahead while the ray ends at 0.287, so it stops
            // 0.04 short.
            EXPECT_FALSE(physics.Raycast(early + Vector3(0.0f, kRayHeights[0], kRayAhead),
                                         Vector3(0.0f, 0.0f, 1.0f), kRayLength,
                                         layers::Bit(layers::kObstacle)))
                << data->name;
        }
    }
    // Guards against an empty success: a kind absent from the templates would never have been
    // tested above.
    EXPECT_EQ(seen.size(), 4u) << "the templates use every obstacle kind";
}

TEST_F(SceneTest, CoinsAndPickupsAreTriggersTheRaysPassThrough) {
    auto& physics = scene().system<rt::PhysicsWorld>();
    BlockData b;
    std::string error;
    ASSERT_TRUE(track::ParseBlock("kind obstacle\n0 o R .\n", "p", b, error)) << error;
    scene().Instantiate(track::MakePrefab(std::make_shared<BlockData>(b), {}));
    // The line at height 0.6 from z -5 to 5 runs through both shapes, the coin at x -2 and the
    // rocket at x 0, with no layer left out. A miss can thus come only from their being triggers.
    for (float x : {-2.0f, 0.0f})
        EXPECT_FALSE(physics.Raycast(Vector3(x, 0.6f, -5.0f), Vector3(0.0f, 0.0f, 1.0f), 10.0f,
                                     rt::kAllLayers))
            << x;
}

// ---- a whole track ----

TEST_F(SceneTest, BuildTrackMakesTheThreeSpawnersWithTheirTemplates) {
    GameObject& runnerObj = scene().CreateObject("Player");
    GameObject& holder = scene().CreateObject("Flyer");
    holder.SetActive(false);
    // The PlayerMovement sits on an inactive object of its own. It is here as the place where
    // BuildTrack stores the spawners, while the position to follow comes from the Player object.
    auto& runner = holder.AddComponent<PlayerMovement>();
    const track::Track t = track::BuildTrack(scene(), Library(), {}, &runnerObj, &runner,
                                             track::TrackOptions{5.0f, false});
    ASSERT_TRUE(t.road && t.obstacles && t.coins);
    EXPECT_EQ(runner.obsSpawner, t.obstacles);
    EXPECT_EQ(runner.coinSpawner, &t.coins->gameObject());
    EXPECT_FALSE(t.coins->gameObject().activeSelf());
    EXPECT_EQ(t.road->gameObject().name(), "RoadSpawner");
    EXPECT_EQ(t.obstacles->gameObject().name(), "Obs");
    EXPECT_EQ(t.coins->gameObject().name(), "CoinSpawner");
    EXPECT_EQ(t.road->RoadBlockPrefabs.size(), Library().OfKind(BlockKind::Road).size());
    EXPECT_EQ(t.obstacles->RoadBlockPrefabs.size(), Library().OfKind(BlockKind::Obstacle).size());
    EXPECT_EQ(t.coins->RoadBlockPrefabs.size(), Library().OfKind(BlockKind::Coins).size());
    EXPECT_EQ(t.obstacles->FlightBlock.name, "flight");
    EXPECT_EQ(t.coins->emptyBlock.name, "empty");
    EXPECT_EQ(t.obstacles->StartBlock->name(), "start");
    for (rt::GameObject* start :
         {t.road->StartBlock, t.obstacles->StartBlock, t.coins->StartBlock}) {
        EXPECT_FLOAT_EQ(start->position().z, 5.0f);
    }
    // Being a child of the spawner's object, the coin start block is inactive along with it until
    // the first flight.
    EXPECT_EQ(t.coins->StartBlock->parent(), &t.coins->gameObject());
    Step();
    EXPECT_EQ(t.road->CurrentBlocks.size(), 2u);
    EXPECT_EQ(t.obstacles->CurrentBlocks.size(), 2u);
    EXPECT_TRUE(t.coins->CurrentBlocks.empty()) << "waits for its first flight";
}

// Runs the track's spawners with a runner moving at run speed and checks that a block leaves
// only once the runner is past everything in it, and that the track ahead is always laid.
TEST_F(SceneTest, ARunNeverLosesABlockUnderTheRunner) {
    GameObject& runnerObj = scene().CreateObject("Player");
    GameObject& holder = scene().CreateObject("Flyer");
    holder.SetActive(false);
    auto& runner = holder.AddComponent<PlayerMovement>();
    const track::Track t =
        track::BuildTrack(scene(), Library(), {}, &runnerObj, &runner, track::TrackOptions{});
    // Flight is set by hand, together with the coin spawner's object, so that the three windows
    // move from the first frame on.
    runner.isFlight = true;
    t.coins->gameObject().SetActive(true);

    struct Watch {
        const rt::ObjectList* window;
        float minAhead;               // the newest block's far end lies at least this far ahead
        GameObject* front = nullptr;  // compared only: it may be gone by the next look
        std::string frontName;
        float frontZ = 0.0f;
    };
    Watch watches[] = {{&t.road->CurrentBlocks, 75.0f, nullptr, {}, 0.0f},
                       {&t.obstacles->CurrentBlocks, 75.0f, nullptr, {}, 0.0f},
                       {&t.coins->CurrentBlocks, 55.0f, nullptr, {}, 0.0f}};
    float z = 0.0f;
    int removed = 0;
    // 9000 frames are 150 seconds of game time. At 16 / 60 * 1.6, about 0.427 a frame, the runner
    // covers some 3840 units.
    for (int frame = 0; frame < 60 * 150; ++frame) {
        runnerObj.setPosition(Vector3(0.0f, 0.0f, z));
        Step();
        for (Watch& w : watches) {
            const auto& blocks = *w.window;
            ASSERT_FALSE(blocks.empty());
            // A new front means the former one has left the window. Its name and z were saved on
            // the previous frame, so the object itself need not exist any more.
            if (w.front && blocks.front() != w.front) {
                ++removed;
                auto data = Library().Find(w.frontName);
                ASSERT_NE(data, nullptr) << w.frontName;
                if (!data->pieces.empty()) {
                    // The saved z plus the template's MaxZ is where the last piece of the block
                    // ended in the world. Blocks without pieces are not checked, as there is
                    // nothing in them to pass.
                    EXPECT_GT(z, w.frontZ + data->MaxZ()) << data->name << " left too early";
                }
            }
            w.front = blocks.front();
            w.frontName = blocks.front()->name();
            w.frontZ = blocks.front()->position().z;
            // Built blocks carry their template's name, which leads back to the length.
            auto newest = Library().Find(blocks.back()->name());
            ASSERT_NE(newest, nullptr);
            // A block's origin is at its middle, so half the length gives its far end. For a 79.9
            // long road block at z 100 that is 139.95, enough for a runner at 60, who needs more
            // than 135.
            EXPECT_GT(blocks.back()->position().z + newest->length * 0.5f, z + w.minAhead);
        }
        z += 16.0f / 60.0f * 1.6f;  // a late-run speed
        // Flight ends halfway, after 75 seconds, so the windows are watched in both states.
        if (frame == 60 * 75) runner.isFlight = false;
    }
    // At lengths of 79.9, 79.9 and 40, the distance holds about 48, 48 and 96 blocks, so 100
    // removals leave a wide margin yet prove that the checks above really ran.
    EXPECT_GT(removed, 100);
}

}  // namespace
