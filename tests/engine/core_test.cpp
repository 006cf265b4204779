// Frame order, life cycle, timed sequences, destruction and lookup of the runtime core.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/runtime_support.h"
#include "platform/runtime.h"

namespace {

using rt::GameObject;
using rt::InputFrame;
using rt::Runtime;
using rt::Seq;

// Runs the runtime one frame at a time with chosen durations and checks what happened and in which
// order. Components write labelled strings through Log into the vector gLog points at; the
// CoreTest fixture aims that pointer at its own log before it installs a scene and clears it when
// it goes. A test builds objects, steps frames, then compares the log or asks the scene, the
// scheduler or the clock. Sequences are coroutines that resume inside later frames, so tests count
// frames or game seconds until they end. The closing tests need no runtime: they write input
// frames as text and read them back.
std::vector<std::string>* gLog = nullptr;
// A null pointer drops the line, so a hook that fires while no fixture owns a log does no harm.
void Log(const std::string& s) {
    if (gLog) gLog->push_back(s);
}

// Logs every hook it gets, tagged with its label.
class Probe : public rt::Component {
public:
    explicit Probe(std::string label) : label_(std::move(label)) {}
    void Start() override { Log(label_ + ".start"); }
    void OnActivate() override { Log(label_ + ".activate"); }
    void OnDeactivate() override { Log(label_ + ".deactivate"); }
    void Update() override { Log(label_ + ".update"); }
    void OnDestroy() override { Log(label_ + ".destroy"); }

    // Logs on both sides of the wait, so a test can tell a sequence that was started from one that
    // was also resumed. The tag is taken by value because a coroutine copies its parameters into
    // its own frame; a reference to a caller's temporary would dangle after the first suspension.
    Seq Waiter(double seconds, std::string tag) {
        Log(label_ + "." + tag + ".begin");
        co_await rt::WaitSeconds(seconds);
        Log(label_ + "." + tag + ".end");
    }
    // Waits before it logs, so nothing is written in the call that starts it. Frames(3, "f") logs
    // f.0, f.1 and f.2 in three later frames, and n = 0 ends without a line.
    Seq Frames(int n, std::string tag) {
        for (int i = 0; i < n; ++i) {
            co_await rt::NextFrame();
            Log(label_ + "." + tag + "." + std::to_string(i));
        }
    }

private:
    std::string label_;
};

class CoreTest : public ::testing::Test {
protected:
    // Options() is static, so it can be called here before any member exists. The log pointer is
    // set before the scene goes in, so hooks are recorded from the first object on.
    CoreTest() : runtime(Options()) {
        gLog = &log;
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Test"));
    }
    // A destructor's body runs before the members are destroyed. Clearing the pointer here means
    // hooks that fire while the runtime goes down are dropped, not written to a log of a finished
    // test.
    ~CoreTest() override { gLog = nullptr; }
    static rt::RuntimeOptions Options() { return testsupport::RunOptions(); }
    rt::Scene& scene() { return runtime.scene(); }
    void Step(double dt = 1.0 / 60.0) { runtime.Frame(dt, InputFrame{}); }
    // Compares whole strings, so "a.w" does not match "a.w.end".
    bool Logged(const std::string& s) const {
        for (auto& l : log)
            if (l == s) return true;
        return false;
    }
    int IndexOf(const std::string& s) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == s) return static_cast<int>(i);
        return -1;
    }

    // Declared before the runtime, so it is built first and destroyed last and outlives the
    // components that write to it.
    std::vector<std::string> log;
    Runtime runtime;
};

TEST_F(CoreTest, ActivationComesBeforeStartAndStartBeforeTheFirstStep) {
    auto& a = scene().CreateObject("A");
    a.AddComponent<Probe>("a");
    // Adding a component to an active object activates it inside the call; no frame has run yet.
    EXPECT_EQ(log, (std::vector<std::string>{"a.activate"}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a.activate", "a.start", "a.update"}));
    log.clear();
    Step();
    // Start does not come again: the second frame holds the update alone.
    EXPECT_EQ(log, (std::vector<std::string>{"a.update"}));
}

// Made during a frame: activation at once, start and first step in the next frame.
class Spawner : public rt::Component {
public:
    void Update() override {
        // Without this flag the second frame would make another Late, and its activation would
        // appear in the log the test compares.
        if (!made) {
            made = true;
            scene().CreateObject("Late").AddComponent<Probe>("late");
        }
    }
    bool made = false;
};

TEST_F(CoreTest, ObjectsMadeDuringAFrameStartInTheNext) {
    scene().CreateObject("S").AddComponent<Spawner>();
    Step();  // Spawner starts, makes Late
    // Late was made while this frame's updates were running, so it gets neither its start nor an
    // update until the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"late.activate"}));
    log.clear();
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"late.start", "late.update"}));
}

TEST_F(CoreTest, InactiveObjectsNeitherStartNorStepUntilActivated) {
    auto& a = scene().CreateObject("A");
    // Switched off before the component is added, so adding it logs no activation.
    a.SetActive(false);
    a.AddComponent<Probe>("a");
    Step();
    Step();
    EXPECT_TRUE(log.empty());
    a.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a.activate"}));
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a.activate", "a.start", "a.update"}));
    log.clear();
    a.SetActive(false);
    a.SetActive(true);
    Step();
    // Switching off and on repeats the activation hooks but not Start, which a component gets once
    // in its life.
    EXPECT_EQ(log, (std::vector<std::string>{"a.deactivate", "a.activate", "a.update"}));
}

TEST_F(CoreTest, ActivationFollowsTheHierarchy) {
    auto& parent = scene().CreateObject("P");
    auto& child = parent.CreateChild("C");
    child.AddComponent<Probe>("c");
    // Drops the activation logged when the probe was added, so the next comparison sees just what
    // the parent's switch causes.
    log.clear();
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is untouched by the parent's. An object is active in the hierarchy when
    // its own flag and those of its ancestors are all on.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(log, (std::vector<std::string>{"c.deactivate"}));
    child.SetActive(false);
    parent.SetActive(true);
    // The parent is back on, but the child's own flag was turned off meanwhile and still holds it
    // back.
    EXPECT_FALSE(child.activeInHierarchy());
    child.SetActive(true);
    EXPECT_TRUE(child.activeInHierarchy());
}

TEST_F(CoreTest, DisabledComponentSkipsItsStepButKeepsItsSequences) {
    auto& a = scene().CreateObject("A");
    auto& p = a.AddComponent<Probe>("a");
    Step();
    p.StartSequence("Waiter", p.Waiter(0.05, "w"));
    log.clear();
    p.setEnabled(false);
    // Five steps of 0.02 s make 0.1 s, well past the 0.05 s wait, so the sequence has had time to
    // end although the component's updates are off.
    for (int i = 0; i < 5; ++i) Step(0.02);
    EXPECT_FALSE(Logged("a.update"));
    EXPECT_TRUE(Logged("a.w.end"));
    // Disabling the component alone, with its object still active, also calls OnDeactivate.
    EXPECT_TRUE(Logged("a.deactivate"));
}

TEST_F(CoreTest, DeactivatingOrDestroyingTheObjectEndsItsSequences) {
    auto& a = scene().CreateObject("A");
    auto& pa = a.AddComponent<Probe>("a");
    auto& b = scene().CreateObject("B");
    auto& pb = b.AddComponent<Probe>("b");
    Step();
    pa.StartSequence("Waiter", pa.Waiter(0.05, "w"));
    pb.StartSequence("Waiter", pb.Waiter(0.05, "w"));
    // Both sequences ran up to their waits and are now live. This count is the baseline for the
    // zero checked below.
    EXPECT_EQ(scene().scheduler().liveCount(), 2u);
    a.SetActive(false);
    // Destruction is carried out at the end of the frame. The first step below brings 0.02 s, less
    // than the 0.05 s wait, so b is gone before its sequence could resume. Neither b nor pb may be
    // used after that step.
    scene().Destroy(b);
    for (int i = 0; i < 5; ++i) Step(0.02);
    EXPECT_FALSE(Logged("a.w.end"));
    EXPECT_FALSE(Logged("b.w.end"));
    EXPECT_EQ(scene().scheduler().liveCount(), 0u);
    a.SetActive(true);
    // Gives a full 0.1 s after reactivation, so a sequence that had merely been paused would have
    // finished by now.
    for (int i = 0; i < 5; ++i) Step(0.02);
    EXPECT_FALSE(Logged("a.w.end"));  // ended for good, not paused
}

TEST_F(CoreTest, FrameOrderIsStartsThenStepsThenSequences) {
    auto& a = scene().CreateObject("A");
    auto& p = a.AddComponent<Probe>("a");
    Step();
    // Starting it runs it up to its first wait and logs nothing. In the next frame it resumes
    // after the update, which gives the order checked below.
    p.StartSequence("Frames", p.Frames(1, "f"));
    log.clear();
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "a.f.0"}));
}

// A seconds wait ends in the first frame at or past its deadline; check both sides.
struct WaitCase {
    // Game seconds to wait, and the real seconds each frame lasts.
    double wait;
    double dt;
};
class WaitTest : public CoreTest, public ::testing::WithParamInterface<WaitCase> {};

// Steps until the wait ends and checks that frame from both sides: the clock now is at or past the
// deadline, and the clock one frame earlier was still short of it. For a wait of 0.02 with frames
// of 0.05 the first frame ends it, and the earlier clock is the start time itself.
TEST_P(WaitTest, EndsInTheFirstFrameAtOrPastTheDeadline) {
    const WaitCase c = GetParam();
    auto& p = scene().CreateObject("A").AddComponent<Probe>("a");
    // One frame first, so the probe has started and the deadline is measured from a clock that has
    // already moved.
    Step(c.dt);
    const double start = runtime.time.time();
    p.StartSequence("Waiter", p.Waiter(c.wait, "w"));
    int frames = 0;
    // The cap on frames turns a wait that never ends into a failed check after the loop, not an
    // endless run.
    while (!Logged("a.w.end") && frames < 100000) {
        const double before = runtime.time.time();
        Step(c.dt);
        ++frames;
        if (Logged("a.w.end")) {
            // The small margin absorbs rounding: six frames of 1/60 s add up to 0.1 s only
            // approximately, and such a sum may land a hair below the deadline.
            EXPECT_GE(runtime.time.time() + 1e-9, start + c.wait);
            // Every wait lasts at least one frame, so a zero wait ends in the next one.
            if (c.wait > 0) {
                EXPECT_LT(before + 1e-9, start + c.wait) << "ended a frame late";
            }
        }
    }
    EXPECT_TRUE(Logged("a.w.end"));
}

// The first three waits are whole numbers of frames (6, 15 and 30), where rounding could cost a
// frame. The next two fall between frames: 0.333 s at 1/300 is 99.9 frames and ends in the 100th,
// 6.517 s at 1/144 is about 938.4 and ends in the 939th. The last two are a wait shorter than one
// frame and a wait of zero.
INSTANTIATE_TEST_SUITE_P(Deadlines, WaitTest,
                         ::testing::Values(WaitCase{0.1, 1.0 / 60}, WaitCase{0.25, 1.0 / 60},
                                           WaitCase{1.0, 1.0 / 30}, WaitCase{0.333, 1.0 / 300},
                                           WaitCase{6.517, 1.0 / 144}, WaitCase{0.02, 0.05},
                                           WaitCase{0.0, 1.0 / 60}));

// Repeats a wait by having each sequence start its successor instead of looping, so the next wait
// begins in the frame in which the last one ended. Frame numbers are kept to show where each tick
// fell; the chain stops itself after ten.
class Chain : public rt::Component {
public:
    Seq Tick() {
        co_await rt::WaitSeconds(0.1);
        ++ticks;
        tickFrames.push_back(runtime().time.frameCount());
        if (ticks < 10) StartSequence("Tick", Tick());
    }
    int ticks = 0;
    std::vector<uint64_t> tickFrames;
};

// At 0.01 s a frame each wait should take ten frames, so tick 0 falls on f0 + 10 and tick 9 on f0
// + 100. Repeated sums of 0.01 are inexact, and one wait that needed an eleventh frame would shift
// all the later ticks.
TEST_F(CoreTest, TenTenthSecondWaitsDoNotDriftAFrame) {
    auto& c = scene().CreateObject("C").AddComponent<Chain>();
    Step(0.01);
    const uint64_t f0 = runtime.time.frameCount();
    c.StartSequence("Tick", c.Tick());
    for (int i = 0; i < 200 && c.ticks < 10; ++i) Step(0.01);
    // Must stop the test on failure, because the loop below indexes ten entries of tickFrames.
    ASSERT_EQ(c.ticks, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.tickFrames[i], f0 + 10u * (i + 1)) << i;
}

TEST_F(CoreTest, OvershootIsNotCarriedIntoTheNextWait) {
    // 0.1 s waits at 1/60: each wait takes 6 frames (0.1 s exactly with tolerance)...
    // at 1/45 each takes 5 frames (0.111 s), so ten waits take 50 frames, not 45.
    auto& c = scene().CreateObject("C").AddComponent<Chain>();
    Step(1.0 / 45);
    const uint64_t f0 = runtime.time.frameCount();
    c.StartSequence("Tick", c.Tick());
    for (int i = 0; i < 200 && c.ticks < 10; ++i) Step(1.0 / 45);
    // A wait of 0.1 s is 4.5 frames here and rounds up to 5. Were the extra half frame credited to
    // the next wait, ten waits would total 1.0 s and end at frame 45.
    EXPECT_EQ(c.tickFrames.back(), f0 + 50u);
}

TEST_F(CoreTest, TimeScaleZeroFreezesSecondsButNotFrames) {
    auto& p = scene().CreateObject("A").AddComponent<Probe>("a");
    Step();
    p.StartSequence("Waiter", p.Waiter(0.05, "w"));
    // The same probe runs both kinds of wait side by side, so the frozen clock is the one
    // difference between them.
    p.StartSequence("Frames", p.Frames(3, "f"));
    runtime.time.setTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) Step(0.02);
    EXPECT_FALSE(Logged("a.w.end"));
    EXPECT_TRUE(Logged("a.f.2"));
    // An exact comparison is right here, since multiplying by a scale of zero gives exactly zero.
    EXPECT_EQ(runtime.time.deltaTime(), 0.0f);
    runtime.time.setTimeScale(1.0f);
    Step(0.02);  // this step was measured while the scale was 1
    Step(0.02);
    // Two steps at scale 1 have brought 0.04 s of the 0.05 s; the ten frozen frames added nothing.
    // The third step reaches 0.06 s and ends the wait.
    EXPECT_FALSE(Logged("a.w.end"));
    Step(0.02);
    EXPECT_TRUE(Logged("a.w.end"));
}

// The real duration is first held between zero and kMaxFrameDuration, then multiplied by the
// scale. So 0.01 s at scale 2 steps 0.02 s, a 5 s stall steps just the cap, and a negative
// duration steps nothing, so time does not run backwards.
TEST_F(CoreTest, GameStepIsTheCappedRealDurationTimesTheScale) {
    struct Row {
        float scale;
        double real;
        double step;
    } rows[] = {{1.0f, 0.01, 0.01},
                {2.0f, 0.01, 0.02},
                {0.0f, 0.01, 0.0},
                {1.0f, 5.0, rt::Time::kMaxFrameDuration},
                {1.0f, -1.0, 0.0}};
    for (const auto& r : rows) {
        runtime.time.setTimeScale(r.scale);
        // The rows share one runtime whose clock keeps adding up, so the gain of each step is
        // measured, not the clock itself.
        const double before = runtime.time.time();
        Step(r.real);
        EXPECT_NEAR(runtime.time.deltaTimeExact(), r.step, 1e-12);
        EXPECT_NEAR(runtime.time.time() - before, r.step, 1e-12);
    }
}

TEST_F(CoreTest, StartingASequenceTwiceMakesIndependentCopiesAndAHandleStopsOne) {
    auto& p = scene().CreateObject("A").AddComponent<Probe>("a");
    Step();
    auto h1 = p.StartSequence("Waiter", p.Waiter(0.05, "one"));
    p.StartSequence("Waiter", p.Waiter(0.05, "two"));
    EXPECT_TRUE(Logged("a.one.begin"));  // ran at once up to its wait
    p.StopSequence(h1);
    // Stopping takes effect inside the call, with no frame needed. Both sequences carry the same
    // name, so the handle is what tells them apart.
    EXPECT_FALSE(scene().scheduler().IsLive(h1));
    for (int i = 0; i < 5; ++i) Step(0.02);
    EXPECT_FALSE(Logged("a.one.end"));
    EXPECT_TRUE(Logged("a.two.end"));
}

TEST_F(CoreTest, DumpNamesLiveSequencesAndTheirObjects) {
    auto& p = scene().CreateObject("Runner").AddComponent<Probe>("a");
    Step();
    p.StartSequence("AddScore", p.Waiter(0.1, "w"));
    p.StartSequence("CountScore", p.Frames(5, "f"));
    const std::string dump = scene().scheduler().Dump();
    // The dump uses the name given to StartSequence and the name of the object, not the probe's
    // label. The search ends at "0.1", which leaves the format of the rest open.
    EXPECT_NE(dump.find("AddScore on Runner: waits 0.1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("CountScore on Runner: waits a frame"), std::string::npos) << dump;
}

TEST_F(CoreTest, DestructionWaitsForTheEndOfTheFrame) {
    auto& a = scene().CreateObject("Coin");
    a.AddComponent<Probe>("a");
    auto& killer = scene().CreateObject("K");
    struct Killer : rt::Component {
        GameObject* target = nullptr;
        bool foundAfter = false;
        void Update() override {
            scene().Destroy(*target);
            // Looked up right after the request, inside the same update: the object must still be
            // found until the frame ends.
            foundAfter = scene().Find("Coin") != nullptr;
        }
    };
    auto& k = killer.AddComponent<Killer>();
    // Has to be set before the first frame, since Update dereferences it unchecked.
    k.target = &a;
    Step();
    EXPECT_TRUE(k.foundAfter);
    EXPECT_TRUE(Logged("a.update"));  // still stepped in its last frame
    EXPECT_TRUE(Logged("a.destroy"));
    EXPECT_EQ(scene().Find("Coin"), nullptr);
    // The killer's target pointer now refers to a destroyed object. Switching the killer off keeps
    // its Update from using that pointer in the next frame.
    killer.SetActive(false);
    Step();
}

TEST_F(CoreTest, FindSeesActiveObjectsOnly) {
    auto& root = scene().CreateObject("Root");
    auto& player = root.CreateChild("Player");
    EXPECT_EQ(scene().Find("Player"), &player);
    root.SetActive(false);
    // Player's own flag is still on; an inactive ancestor is enough to hide it.
    EXPECT_EQ(scene().Find("Player"), nullptr);
    root.SetActive(true);
    player.SetActive(false);
    EXPECT_EQ(scene().Find("Player"), nullptr);
    auto& second = scene().CreateObject("Player");
    // The first Player still exists but is inactive, so the lookup passes over it to the active
    // one of the same name.
    EXPECT_EQ(scene().Find("Player"), &second);
}

TEST_F(CoreTest, ComponentLookupInTheSubtreeAndAmongAncestors) {
    auto& root = scene().CreateObject("Root");
    auto& pack = root.CreateChild("Pack");
    auto& flame = pack.CreateChild("Flame");
    auto& probe = flame.AddComponent<Probe>("flame");
    pack.SetActive(false);
    // By default the search down the tree skips inactive objects; passing true includes them.
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(true), &probe);
    auto& top = root.AddComponent<Probe>("root");
    EXPECT_EQ(flame.GetComponentInParent<Probe>(), &probe);  // the object itself first
    // Pack has no probe of its own, so the search climbs to Root. Pack being inactive does not
    // stop a search upwards.
    EXPECT_EQ(pack.GetComponentInParent<Probe>(), &top);
}

TEST_F(CoreTest, TemplatesMakeFreshCopiesWhoseReferencesPointIntoTheCopy) {
    struct Holder : rt::Component {
        GameObject* model = nullptr;
    };
    // A template is a name and a function that builds onto a new root. Holder's pointer is set
    // while that function runs, so it refers to the child made for this very copy and needs no
    // remapping.
    rt::Prefab coin{
        "CoinBlock", [](GameObject& root) {
            auto& model = root.CreateChild("Model");
            root.AddComponent<Holder>().model = &model;
            root.setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
        }};
    auto& parent = scene().CreateObject("Spawner");
    parent.setLocalRotation(glm::angleAxis(glm::radians(30.0f), Vector3(0, 1, 0)));
    auto& c1 = scene().Instantiate(coin, &parent);
    auto& c2 = scene().Instantiate(coin, &parent);
    EXPECT_EQ(c1.parent(), &parent);
    EXPECT_EQ(c1.GetComponent<Holder>()->model, c1.child(0));
    EXPECT_EQ(c2.GetComponent<Holder>()->model, c2.child(0));
    EXPECT_NE(c1.child(0), c2.child(0));
    // The copy keeps its own rotation relative to the parent.
    Quaternion expect = parent.rotation() * glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0));
    // A quaternion and its negative stand for the same rotation, so the absolute value of the dot
    // product is compared with 1. The turns here are 30 and 90 degrees about y, 120 in all.
    EXPECT_NEAR(glm::abs(glm::dot(c1.rotation(), expect)), 1.0f, 1e-5f);
    EXPECT_TRUE(c1.activeInHierarchy());
}

TEST_F(CoreTest, WorldAndLocalPlacementStayConsistent) {
    auto& parent = scene().CreateObject("P");
    parent.setLocalPosition({1, 2, 3});
    parent.setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0, 1, 0)));
    parent.setLocalScale({2, 2, 2});
    auto& child = parent.CreateChild("C");
    child.setLocalPosition({0, 0, 1});
    // Parent's +z turned 90 degrees about y points along +x; scale 2.
    EXPECT_NEAR(child.position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child.position().z, 3.0f, 1e-5f);
    // Sets a world position, so the local one must be worked back through the parent's move, turn
    // and scale.
    child.setPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(child.position()), 0.0f, 1e-5f);
    const uint64_t v = child.placementVersion();
    parent.setLocalPosition({5, 0, 0});
    EXPECT_GT(child.placementVersion(), v);  // ancestors' moves count
    child.Rotate({0, 0, 1}, 90.0f);
    // Turning about its own z takes the child's up to its local -x, which the parent's turn maps
    // to world +z, so x is 0. A turn about the world's z would have given -1.
    EXPECT_NEAR(child.up().x, 0.0f, 1e-5f);  // own z under a parent turned about y
    child.Translate({1, 0, 0});
}

TEST_F(CoreTest, SceneLoadReplacesTheSceneWholeAndKeepsTheTimeScale) {
    runtime.scenes.Register("Next", [](rt::Scene& s, const std::function<void(float)>& progress) {
        progress(0.5f);
        s.CreateObject("Fresh").AddComponent<Probe>("fresh");
    });
    auto& old = scene().CreateObject("Old");
    old.AddComponent<Probe>("old");
    Step();
    runtime.time.setTimeScale(0.5f);
    auto op = runtime.scenes.LoadSceneAsync("Next");
    ASSERT_TRUE(op);
    // Even with a synchronous load the switch waits for the next frame, so the caller's scene and
    // its objects stay valid until then.
    EXPECT_FALSE(op->isDone());
    EXPECT_LE(op->progress(), 0.9f);
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(Logged("old.destroy"));
    EXPECT_EQ(scene().Find("Old"), nullptr);
    EXPECT_NE(scene().Find("Fresh"), nullptr);
    // The scale lives in the runtime's clock, not in the scene, so it survives the switch.
    EXPECT_EQ(runtime.time.timeScale(), 0.5f);
    // A name that was not registered gives a null operation, so callers have to check before using
    // it.
    EXPECT_EQ(runtime.scenes.LoadSceneAsync("Nowhere"), nullptr);
}

TEST_F(CoreTest, BackgroundLoadReportsProgressThenCompletes) {
    runtime.scenes.synchronous = false;
    runtime.scenes.Register("Big", [](rt::Scene& s, const std::function<void(float)>& progress) {
        for (int i = 0; i < 100; ++i) {
            s.CreateObject("Obj" + std::to_string(i));
            progress(i / 100.0f);
        }
    });
    auto op = runtime.scenes.LoadSceneAsync("Big");
    for (int i = 0; i < 5000 && !op->isDone(); ++i) {
        // The builder reports up to 0.99, but the operation shows no more than 0.9 until the new
        // scene is in place.
        EXPECT_LE(op->progress(), 0.9f);
        Step();
        // Gives the loader thread real time to work; the loop allows at least five seconds in all
        // before the check below fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(scene().name(), "Big");
    // The last object the builder makes, so finding it shows that the scene was not installed half
    // built.
    EXPECT_NE(scene().Find("Obj99"), nullptr);
}

TEST(InputFrameTest, SerializedFramesReadBackExactly) {
    rt::InputFrame f;
    f.mouseDown = true;
    f.mouseHeld = true;
    f.mousePosition = {270.123f, 480.5f};
    f.keysHeld = rt::KeyBit(rt::Key::Left);
    f.touches.push_back({3, {10.25f, 20.75f}, rt::TouchPhase::Moved});
    rt::InputFrame g;
    ASSERT_TRUE(rt::InputFrame::Parse(f.Serialize(), g));
    EXPECT_EQ(g.mouseDown, true);
    // Compared exactly, so the text must carry enough digits to restore a float such as 270.123.
    EXPECT_EQ(g.mousePosition, f.mousePosition);
    EXPECT_EQ(g.keysHeld, f.keysHeld);
    ASSERT_EQ(g.touches.size(), 1u);
    EXPECT_EQ(g.touches[0].phase, rt::TouchPhase::Moved);
    EXPECT_FALSE(rt::InputFrame::Parse("garbage", g));
    // Made up entirely of numbers, yet refused: a line is checked for more than being numeric.
    EXPECT_FALSE(rt::InputFrame::Parse("0 0 0 1 1 0 0 1 0 1 1 9", g));
}

// A game controller's state rides after the away mark; lines written before it existed
// still read, and a line naming controls that do not exist is refused.
TEST(InputFrameTest, ControllerStateReadsBackAndOldLinesStillRead) {
    rt::InputFrame f;
    f.away = true;
    // Held and down differ on purpose, so a reader that swapped the two fields would fail.
    f.padHeld = rt::PadBit(rt::Pad::Left) | rt::PadBit(rt::Pad::A);
    f.padDown = rt::PadBit(rt::Pad::A);
    f.padAttached = true;
    f.padRemoved = true;
    rt::InputFrame g;
    ASSERT_TRUE(rt::InputFrame::Parse(f.Serialize(), g));
    EXPECT_TRUE(g.away);
    EXPECT_EQ(g.padHeld, f.padHeld);
    EXPECT_EQ(g.padDown, f.padDown);
    EXPECT_TRUE(g.padAttached);
    EXPECT_TRUE(g.padRemoved);
    // After the eight numbers of a frame without touches the line may end or go on with a known
    // word. The word pad needs exactly four numbers after it: two are too few, a trailing word is
    // too much, and an unknown word such as gamepad refuses the whole line.
    struct Case {
        const char* line;
        bool reads;
    } cases[] = {
        {"1 0 1 145 60 0 0 0", true},  // a recording of before
        {"0 0 0 0 0 0 0 0 away", true},
        {"0 0 0 0 0 0 0 0 pad 8 8 1 0", true},
        {"0 0 0 0 0 0 0 0 pad 128 0 1 0", false},  // no eighth control
        {"0 0 0 0 0 0 0 0 pad 1 1", false},
        {"0 0 0 0 0 0 0 0 pad 1 1 1 0 more", false},
        {"0 0 0 0 0 0 0 0 gamepad 1 1 1 0", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rt::InputFrame::Parse(c.line, g), c.reads) << c.line;
}

}  // namespace
