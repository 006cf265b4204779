// The three block spawners: the window they keep, when it moves, and which templates they use.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>
#include <vector>

#include "../support/runtime_support.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "track/CoinSpawner.h"
#include "track/Obs.h"
#include "track/RoadSpawner.h"

namespace {

using rt::GameObject;

// A template whose copies carry its name and a turned root.
rt::Prefab Template(const std::string& name) {
    return rt::Prefab{
        name, [](GameObject& root) {
            // The half turn stands in for a template with its own rotation.
            // BlocksStandOnTheTrackAxisAsChildrenOfTheSpawner compares copies with the same 180
            // degrees, so change both together.
            root.setLocalRotation(glm::angleAxis(glm::radians(180.0f), Vector3(0.0f, 1.0f, 0.0f)));
            root.CreateChild("Marker");
        }};
}

// Names run from T0 to T(n-1), so the digits after the T are the template's index. The random
// choice test turns them back into a number to compare with OldBlock.
std::vector<rt::Prefab> Templates(int n) {
    std::vector<rt::Prefab> out;
    for (int i = 0; i < n; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'T');  // not "T" + ...: GCC 12 warns of a false overlap there
        out.push_back(Template(name));
    }
    return out;
}

// A runtime with one scene, a runner that tests move by hand and a flyer whose isFlight they set.
// The two pointers refer to things inside that scene, so they are of use only while this World
// lives.
class World {
public:
    World() : runtime(Options()) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Track"));
        runner = &scene().CreateObject("Player");
        // The runner component only lends its flag here: it never starts.
        GameObject& holder = scene().CreateObject("Flyer");
        // The holder is switched off before the component is added, so PlayerMovement is never on
        // an active object.
        holder.SetActive(false);
        flyer = &holder.AddComponent<PlayerMovement>();
    }
    static rt::RuntimeOptions Options() { return testsupport::RunOptions(); }
    rt::Scene& scene() { return runtime.scene(); }
    // One frame of 1/60 second with default input. Tests count block moves by these calls, since a
    // spawner moves its window at most once in each.
    void Step() { runtime.Frame(1.0 / 60.0, rt::InputFrame{}); }
    void RunnerAt(float z) { runner->setPosition(Vector3(0.0f, 0.0f, z)); }

    rt::Runtime runtime;
    GameObject* runner = nullptr;
    PlayerMovement* flyer = nullptr;
};

// What differs between the three spawners, for the tests they share.
template <class S>
struct Kind;

template <>
struct Kind<RoadSpawner> {
    // The start block counts toward the window, so 2 means the start block and one new block
    // behind which the next is laid.
    static constexpr int kWindow = 2;
    static constexpr float kLength = 79.9f;
    static void Randomize(RoadSpawner&, World&) {}
};
template <>
struct Kind<Obs> {
    static constexpr int kWindow = 2;
    static constexpr float kLength = 79.9f;
    // Shared tests leave flightMode alone and so never lay this block. The ObsFlight tests switch
    // the mode on and look for its name.
    static void Randomize(Obs& s, World&) { s.FlightBlock = Template("Flight"); }
};
template <>
struct Kind<CoinSpawner> {
    static constexpr int kWindow = 3;
    static constexpr float kLength = 40.0f;
    // Coin blocks are drawn at random only while the runner flies.
    static void Randomize(CoinSpawner& s, World& w) {
        s.emptyBlock = Template("Empty");
        // Without the flag and the player link the spawner would lay only "Empty", and the shared
        // tests that expect T names would fail.
        w.flyer->isFlight = true;
        s.player = w.flyer;
    }
};

// A spawner on its own object with n random templates and a start block at z0.
template <class S>
S& MakeSpawner(World& w, int n, float z0, GameObject** startOut = nullptr) {
    // The fields are filled in after AddComponent but before the caller's first Step, which is
    // when the window gets built. Anything else a test wants in place for that build, such as the
    // seed or isFlight, must also be set before that Step.
    GameObject& start = w.scene().CreateObject("Start");
    start.setPosition(Vector3(0.0f, 0.0f, z0));
    GameObject& obj = w.scene().CreateObject("Spawner");
    S& s = obj.AddComponent<S>();
    s.RoadBlockPrefabs = Templates(n);
    s.StartBlock = &start;
    s.PlayerTransf = w.runner;
    Kind<S>::Randomize(s, w);
    if (startOut) *startOut = &start;
    return s;
}

std::vector<float> Origins(const rt::ObjectList& blocks) {
    std::vector<float> z;
    for (auto* b : blocks) z.push_back(b->position().z);
    return z;
}

template <class S>
class SpawnerTest : public ::testing::Test {
protected:
    // Each test body runs once per spawner type with a fresh World. The fixture is a template, so
    // bodies must reach this member as this->w.
    World w;
};
using Spawners = ::testing::Types<RoadSpawner, Obs, CoinSpawner>;
TYPED_TEST_SUITE(SpawnerTest, Spawners);

TYPED_TEST(SpawnerTest, StartBuildsTheWindowFromTheStartBlock) {
    using S = TypeParam;
    GameObject* start = nullptr;
    S& s = MakeSpawner<S>(this->w, 3, 12.5f, &start);
    // With the runner on the start block's origin the distance is 0, so the first frame builds the
    // window without also moving it.
    this->w.RunnerAt(12.5f);
    this->w.Step();
    const float L = Kind<S>::kLength;
    EXPECT_EQ(s.BlockLength, L);
    EXPECT_EQ(s.SafeZone, 43);
    ASSERT_EQ(static_cast<int>(s.CurrentBlocks.size()), Kind<S>::kWindow);
    EXPECT_EQ(s.CurrentBlocks.front(), start);
    std::vector<float> expected;
    // Origins step by one block length from the start block: 12.5 and 92.4 for the 79.9 spawners,
    // 12.5, 52.5 and 92.5 for coins. blockZPos must equal the last of them.
    for (int i = 0; i < Kind<S>::kWindow; ++i) expected.push_back(12.5f + L * i);
    const auto got = Origins(s.CurrentBlocks);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-3f) << i;
    EXPECT_NEAR(s.blockZPos, expected.back(), 1e-3f);
}

TYPED_TEST(SpawnerTest, WindowMovesOnlyWhenTheRunnerIsStrictlyPastTheSafeZone) {
    using S = TypeParam;
    GameObject* start = nullptr;
    S& s = MakeSpawner<S>(this->w, 3, 0.0f, &start);
    this->w.RunnerAt(43.0f);  // exactly SafeZone past the oldest origin
    // Several frames show that standing exactly on the limit never triggers a move, however long
    // the runner stays there.
    for (int i = 0; i < 5; ++i) this->w.Step();
    EXPECT_EQ(s.CurrentBlocks.front(), start);
    EXPECT_EQ(static_cast<int>(s.CurrentBlocks.size()), Kind<S>::kWindow);

    this->w.RunnerAt(43.01f);
    this->w.Step();
    // The start block went first, at the end of that frame.
    EXPECT_NE(s.CurrentBlocks.front(), start);
    // The old block must leave the scene too, not just the list.
    EXPECT_EQ(this->w.scene().Find("Start"), nullptr);
    EXPECT_EQ(static_cast<int>(s.CurrentBlocks.size()), Kind<S>::kWindow);
    EXPECT_NEAR(s.CurrentBlocks.front()->position().z, Kind<S>::kLength, 1e-3f);
    // The next move waits for the runner to pass the new oldest block in turn.
    const float before = s.blockZPos;
    // The oldest origin is now 79.9 or 40, so a runner at 43.01 is at most 3.01 past it and
    // nothing may move.
    this->w.Step();
    EXPECT_EQ(s.blockZPos, before);
}

TYPED_TEST(SpawnerTest, CatchesUpOneBlockPerFrame) {
    using S = TypeParam;
    S& s = MakeSpawner<S>(this->w, 3, 0.0f);
    this->w.Step();
    const float L = Kind<S>::kLength;
    const float runnerZ = 1000.0f;
    this->w.RunnerAt(runnerZ);
    int moves = 0;
    // The limit of 100 only stops a runaway loop. Covering 957 units takes 12 moves of 79.9 or 24
    // moves of 40, after which the front stays put and the loop breaks.
    for (int frame = 0; frame < 100; ++frame) {
        // The position is read before the Step because that Step may destroy the front block.
        const float oldest = s.CurrentBlocks.front()->position().z;
        this->w.Step();
        const float now = s.CurrentBlocks.front()->position().z;
        ASSERT_EQ(static_cast<int>(s.CurrentBlocks.size()), Kind<S>::kWindow);
        if (now == oldest) break;
        EXPECT_NEAR(now - oldest, L, 1e-2f) << "frame " << frame;
        ++moves;
    }
    // Stops at the first oldest origin no more than SafeZone behind the runner.
    const float oldest = s.CurrentBlocks.front()->position().z;
    EXPECT_LE(runnerZ - 43.0f, oldest + 1e-2f);
    EXPECT_GT(runnerZ - 43.0f, oldest - L);
    EXPECT_EQ(moves, static_cast<int>(std::ceil((runnerZ - 43.0f) / L)));
    // The window stays contiguous.
    const auto z = Origins(s.CurrentBlocks);
    for (size_t i = 1; i < z.size(); ++i) EXPECT_NEAR(z[i] - z[i - 1], L, 1e-2f);
}

TYPED_TEST(SpawnerTest, RandomChoiceNeverRepeatsAndReachesEveryTemplate) {
    using S = TypeParam;
    S& s = MakeSpawner<S>(this->w, 3, 0.0f);
    this->w.Step();
    // 3000 blocks of 79.9 cover about 240,000 units, so the runner stays far ahead and every Step
    // makes exactly one block.
    this->w.RunnerAt(1.0e6f);  // catch-up makes one block a frame
    std::map<std::string, int> counts;
    // This is a copy, since the block that owns the name is destroyed as the window moves on.
    std::string last = s.CurrentBlocks.back()->name();
    for (int i = 0; i < 3000; ++i) {
        this->w.Step();
        const std::string& made = s.CurrentBlocks.back()->name();
        ASSERT_NE(made, last) << "block " << i;
        ++counts[made];
        last = made;
    }
    ASSERT_EQ(counts.size(), 3u);
    // An even choice gives about 1000 of each, so 800 leaves room for chance but still catches a
    // clear bias.
    for (auto& [name, n] : counts) EXPECT_GT(n, 800) << name;
    EXPECT_EQ(s.OldBlock, std::stoi(last.substr(1)));
}

TYPED_TEST(SpawnerTest, FirstRandomBlockIsNeverTemplateZero) {
    using S = TypeParam;
    // OldBlock is 0 before the first draw and a draw may not repeat it, so with two templates only
    // T1 is left. Sixty seeds rule out a lucky pass.
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        // Each seed needs its own World, seeded before the first Step makes a draw. It hides
        // nothing the test uses, as the fixture's w stays idle here.
        World w;
        w.runtime.services.random().Seed(seed);
        S& s = MakeSpawner<S>(w, 2, 0.0f);
        w.Step();
        ASSERT_GE(s.CurrentBlocks.size(), 2u);
        EXPECT_EQ(s.CurrentBlocks[1]->name(), "T1") << "seed " << seed;
    }
}

TYPED_TEST(SpawnerTest, BlocksStandOnTheTrackAxisAsChildrenOfTheSpawner) {
    using S = TypeParam;
    S& s = MakeSpawner<S>(this->w, 3, 20.0f);
    GameObject& own = s.gameObject();
    // The spawner is shifted and turned on purpose: blocks placed in its local space would land
    // off the axis and fail the checks on x and y.
    own.setPosition(Vector3(5.0f, 3.0f, 100.0f));
    own.setRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0.0f, 1.0f, 0.0f)));
    this->w.RunnerAt(20.0f);
    this->w.Step();
    this->w.RunnerAt(200.0f);
    for (int i = 0; i < 3; ++i) this->w.Step();
    const Quaternion templateTurn = glm::angleAxis(glm::radians(180.0f), Vector3(0.0f, 1.0f, 0.0f));
    for (size_t i = 1; i < s.CurrentBlocks.size(); ++i) {
        GameObject* b = s.CurrentBlocks[i];
        const Vector3 p = b->position();
        EXPECT_NEAR(p.x, 0.0f, 1e-3f);
        EXPECT_NEAR(p.y, 0.0f, 1e-3f);
        EXPECT_EQ(b->parent(), &own);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1. The local rotation is used because the parent is itself turned.
        EXPECT_NEAR(std::abs(glm::dot(b->localRotation(), templateTurn)), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(s.CurrentBlocks.back()->position().z, s.blockZPos, 1e-3f);
}

TYPED_TEST(SpawnerTest, FewerThanTwoTemplatesStillKeepTheWindow) {
    using S = TypeParam;
    struct Case {
        int templates;
        const char* name;  // what every new block is made from
    };
    // With one template the rule against repeats has to give way, and with none a block named
    // "Block" is still made.
    for (Case c : {Case{1, "T0"}, Case{0, "Block"}}) {
        World w;
        S& s = MakeSpawner<S>(w, c.templates, 0.0f);
        w.Step();
        w.RunnerAt(500.0f);
        // Ten frames give at least six moves, more than any window holds, so the start block is
        // gone and every name can be checked.
        for (int i = 0; i < 10; ++i) w.Step();
        ASSERT_EQ(static_cast<int>(s.CurrentBlocks.size()), Kind<S>::kWindow);
        for (size_t i = 0; i < s.CurrentBlocks.size(); ++i)
            EXPECT_EQ(s.CurrentBlocks[i]->name(), c.name) << c.templates << " templates";
    }
}

// ---- obstacle spawner: flight mode ----

TEST(ObsFlight, FlightModeLaysOnlyFlightBlocksAndLeavesTheDrawAlone) {
    World w;
    Obs& s = MakeSpawner<Obs>(w, 3, 0.0f);
    w.Step();
    w.RunnerAt(1.0e6f);
    for (int round = 0; round < 200; ++round) {
        w.Step();
        const std::string lastRandom = s.CurrentBlocks.back()->name();
        const int oldBlock = s.OldBlock;
        s.flightMode = true;
        for (int i = 0; i < 3; ++i) {
            w.Step();
            ASSERT_EQ(s.CurrentBlocks.back()->name(), "Flight");
        }
        // Flight blocks must not touch OldBlock. The next draw then still avoids the last random
        // block, even with three flight blocks laid between them.
        EXPECT_EQ(s.OldBlock, oldBlock);
        s.flightMode = false;
        w.Step();
        ASSERT_NE(s.CurrentBlocks.back()->name(), lastRandom) << "round " << round;
    }
}

TEST(ObsFlight, BlocksAlreadyMadeStayAsTheyWere) {
    World w;
    Obs& s = MakeSpawner<Obs>(w, 3, 0.0f);
    w.Step();
    const std::string made = s.CurrentBlocks.back()->name();
    s.flightMode = true;
    // The runner is still at 0, so this frame moves nothing and shows that the flag alone does not
    // replace a block.
    w.Step();
    EXPECT_EQ(s.CurrentBlocks.back()->name(), made);
    w.RunnerAt(43.5f);
    w.Step();
    EXPECT_EQ(s.CurrentBlocks.back()->name(), "Flight");
    EXPECT_EQ(s.CurrentBlocks.front()->name(), made);
}

// ---- coin spawner ----

TEST(CoinSpawnerFlight, OutsideAFlightOnlyTheEmptyBlockIsMade) {
    World w;
    CoinSpawner& s = MakeSpawner<CoinSpawner>(w, 3, 0.0f);
    // MakeSpawner switched the flight on, so it is switched off before the first Step or the
    // opening blocks would be drawn at random.
    w.flyer->isFlight = false;
    w.Step();
    w.RunnerAt(1.0e5f);
    for (int i = 0; i < 20; ++i) {
        w.Step();
        ASSERT_EQ(s.CurrentBlocks.back()->name(), "Empty");
        EXPECT_EQ(s.block, s.CurrentBlocks.back());
    }
    // Empty blocks leave OldBlock at 0, which is why the first block drawn in the flight below
    // cannot be T0.
    EXPECT_EQ(s.OldBlock, 0);
    w.flyer->isFlight = true;
    w.Step();
    EXPECT_NE(s.CurrentBlocks.back()->name(), "T0");
    EXPECT_NE(s.CurrentBlocks.back()->name(), "Empty");
    // No runner component at all counts as not flying.
    s.player = nullptr;
    w.Step();
    EXPECT_EQ(s.CurrentBlocks.back()->name(), "Empty");
}

TEST(CoinSpawnerFlight, PausesWhileInactiveAndCatchesUpWhenActivatedAgain) {
    World w;
    CoinSpawner& s = MakeSpawner<CoinSpawner>(w, 3, 0.0f);
    w.Step();
    GameObject& own = s.gameObject();
    own.SetActive(false);
    // The window also holds the start block, which is not a child of the spawner and stays active,
    // so only children are checked.
    for (auto* b : s.CurrentBlocks)
        if (b->parent() == &own) {
            EXPECT_FALSE(b->activeInHierarchy());
        }
    w.RunnerAt(2000.0f);
    const float before = s.blockZPos;
    for (int i = 0; i < 5; ++i) w.Step();
    EXPECT_EQ(s.blockZPos, before);
    own.SetActive(true);
    for (int i = 1; i <= 5; ++i) {
        w.Step();
        // The window ended at 80 before the pause, so it grows to 120, 160 and on to 280, one
        // block a frame with no burst for the missed frames.
        EXPECT_NEAR(s.blockZPos, before + 40.0f * i, 1e-2f);
    }
}

}  // namespace
