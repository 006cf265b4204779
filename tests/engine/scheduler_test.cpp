// The order in which timed sequences resume: scripted cases with the log they must give, and
// random scripts checked against a plain model of the rules (every frame, scan all sequences in
// start order and resume each one whose wait is over).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../support/runtime_support.h"
#include "platform/runtime.h"

namespace {

// What a sequence does after one of its waits, or what the frame's step does before the
// sequences resume.
enum class Act : uint8_t { None, Start, Stop, Deactivate, Destroy };

// One leg of a script: the wait comes first and `act` runs once it is over, so a script's first
// act cannot happen in the frame it starts.
struct Step {
    bool frame;      // waits one frame; otherwise `seconds`
    // The model clamps a negative wait to zero, and even a zero wait lasts until the next frame.
    double seconds;  // may be zero or negative
    Act act = Act::None;
    int arg = 0;  // Start: script; Stop: start index; Deactivate, Destroy: object
};

// A sequence begins when started, goes through its steps in order and is finished in the same
// frame as its last step's act.
struct Script {
    std::string name;
    // Index of the object that holds the sequence. It must be below the world's `objects`, since
    // it indexes the tables of destroyed objects and actors unchecked.
    int owner;
    std::vector<Step> steps;
};

struct Event {
    Act act;
    int arg;
};

// A run to play: scripts, and the events of each frame's step (frame 0 is before any frame).
struct World {
    double dt;
    int objects;
    std::vector<Script> scripts;
    // Needs at least one entry, because frame 0 is read without a size check. Frames past the last
    // entry simply have no events.
    std::vector<std::vector<Event>> events;
    // Scripts may start each other or themselves, so a run could grow without end. The cap counts
    // starts made so far, finished ones included, and both the model and the harness apply it.
    size_t maxStarts = 400;
};

Step Secs(double s, Act act = Act::None, int arg = 0) {
    return Step{false, s, act, arg};
}
Step Frame(Act act = Act::None, int arg = 0) {
    return Step{true, 0.0, act, arg};
}
// Both logs are built from this one format, so they can be compared as text: Line(2, "A", "0")
// gives "f2 A.0", meaning that A's step 0 ended its wait in frame 2.
std::string Line(uint64_t frame, const std::string& name, const std::string& what) {
    return "f" + std::to_string(frame) + " " + name + "." + what;
}

// The rules as a scan over every sequence in start order; nothing here is clever on purpose.
class Model {
public:
    // `clock` is the runtime's time at frame 0, so that deadlines here and there are counted from
    // the same moment. The world is held by reference and must outlive the model.
    Model(const World& w, double clock)
        : w_(w), clock_(clock), destroyed_(static_cast<size_t>(w.objects), false) {}

    void Begin() {
        for (const Event& e : w_.events[0]) Do(e.act, e.arg);
    }
    // The order is the rule under test: time moves, the frame's events run, due sequences resume
    // in start order, and last come the deaths of destroyed objects' sequences.
    void Frame() {
        clock_ += w_.dt;
        ++frame_;
        if (frame_ < w_.events.size())
            for (const Event& e : w_.events[frame_]) Do(e.act, e.arg);
        // Taken before the scan, so sequences that a resume appends are not visited in this frame.
        const size_t n = seqs_.size();
        for (size_t i = 0; i < n; ++i) {
            // This reference must not be used after Resume, which can start a sequence and make
            // the vector move its elements.
            const Seq& s = seqs_[i];
            // A wait begun in this frame cannot end in it. A script started by the events of frame
            // 1 has waitFrame 1, is passed over by that frame's scan, and can resume from frame 2
            // on, even with a zero wait.
            if (s.dead || s.waitFrame >= frame_) continue;
            // The small margin absorbs rounding in the summed clock: steps of 0.01 added five
            // times need not give exactly 0.05, and without it such a wait could end a frame late.
            if (s.frameWait || clock_ + 1e-9 >= s.deadline) Resume(i);
        }
        // Destroyed objects lose their sequences after the scan, so one that is due in the frame
        // of the destruction still resumes once more.
        for (int obj : doomed_) KillOwnedBy(obj);
        doomed_.clear();
    }
    bool Live(size_t startIndex) const { return !seqs_[startIndex].dead; }
    size_t LiveCount() const {
        return static_cast<size_t>(
            std::count_if(seqs_.begin(), seqs_.end(), [](const Seq& s) { return !s.dead; }));
    }
    int LiveOwnedBy(int obj) const {
        int n = 0;
        for (const Seq& s : seqs_) n += !s.dead && w_.scripts[s.script].owner == obj;
        return n;
    }
    const std::vector<std::string>& log() const { return log_; }

private:
    // Entries are marked dead but not erased, so an entry's position stays its start index. Stop
    // events and the harness's handles rely on that numbering.
    struct Seq {
        size_t script;
        // The step whose wait is running. It equals the number of steps once the script has
        // nothing left.
        size_t next = 0;
        bool frameWait = false;
        double deadline = 0.0;
        // The frame in which the current wait began.
        uint64_t waitFrame = 0;
        bool dead = false;
    };
    // Applies one act to the model. Harness::Do is its counterpart on the real scene and must
    // refuse the same starts, or the start indices of the two drift apart.
    void Do(Act act, int arg) {
        const size_t a = static_cast<size_t>(arg);
        switch (act) {
            case Act::None:
                break;
            case Act::Start: {
                // An object counts as destroyed from the moment of the act, so it accepts no new
                // starts even while its existing sequences may still resume in this frame.
                if (seqs_.size() >= w_.maxStarts || destroyed_[w_.scripts[a].owner]) return;
                seqs_.push_back(Seq{a});
                // The begin line is logged at the start itself, before the first wait is set up,
                // as the coroutine does in Actor::Run.
                log_.push_back(Line(frame_, w_.scripts[a].name, "begin"));
                Suspend(seqs_.size() - 1);
                break;
            }
            case Act::Stop:
                // A random script may name a start that has not happened yet, and that is ignored.
                // Stopping a finished sequence changes nothing.
                if (a < seqs_.size()) seqs_[a].dead = true;
                break;
            case Act::Deactivate:
                // Unlike a destruction this takes effect at once, so the owner's sequences later
                // in the same scan are skipped although due. The object can start new ones
                // afterwards.
                if (!destroyed_[a]) KillOwnedBy(arg);
                break;
            case Act::Destroy:
                // A second destruction is ignored, which keeps the object in the doomed list once.
                if (!destroyed_[a]) {
                    destroyed_[a] = true;
                    doomed_.push_back(arg);
                }
                break;
        }
    }
    // Sets up the wait for the step at `next`, or marks the sequence dead when none is left. It
    // does not clear `dead`, so a sequence stopped during its own act stays stopped.
    void Suspend(size_t i) {
        Seq& s = seqs_[i];
        const Script& sc = w_.scripts[s.script];
        if (s.next == sc.steps.size()) {
            s.dead = true;
            return;
        }
        const Step& st = sc.steps[s.next];
        s.frameWait = st.frame;
        // Counted from the current clock and not from the previous deadline. With steps of 1/32, a
        // wait of 1.5 steps begun at 0 is due at 0.046875 but ends in frame 2 at 0.0625, and the
        // following wait is measured from 0.0625.
        s.deadline = clock_ + std::max(st.seconds, 0.0);
        s.waitFrame = frame_;
    }
    // Works by index and looks the entry up again, since the act may start another sequence and
    // move the vector's storage.
    void Resume(size_t i) {
        const Script& sc = w_.scripts[seqs_[i].script];
        // Advanced before the act, so Suspend finds the following step; `k` keeps the number of
        // the one just ended for the log.
        const size_t k = seqs_[i].next++;
        log_.push_back(Line(frame_, sc.name, std::to_string(k)));
        Do(sc.steps[k].act, sc.steps[k].arg);
        Suspend(i);  // a sequence stopped while it runs still goes on to its next wait
    }
    void KillOwnedBy(int obj) {
        for (Seq& s : seqs_)
            if (w_.scripts[s.script].owner == obj) s.dead = true;
    }

    const World& w_;
    double clock_;
    uint64_t frame_ = 0;
    std::vector<Seq> seqs_;
    std::vector<bool> destroyed_;
    std::vector<int> doomed_;
    std::vector<std::string> log_;
};

class Harness;

// Plays scripts as real sequences; owned by the scripts' objects.
class Actor : public rt::Component {
public:
    explicit Actor(Harness* h) : rt::Component(false), h_(h) {}
    // The script is passed by pointer and read again after each wait, so it must stay in place
    // until the sequence has ended.
    rt::Seq Run(const Script* s);

private:
    Harness* h_;
};

// Plays the frame's events in its per-frame step, before the sequences resume.
class Driver : public rt::Component {
public:
    explicit Driver(Harness* h) : h_(h) {}
    void Update() override;

private:
    Harness* h_;
};

// Plays one world on the real runtime and on the model in step. Its Do is called from the driver's
// update and from inside running sequences, and both write to the same log in the order in which
// things happen.
class Harness {
public:
    explicit Harness(const World& w)
        : w_(w), runtime_(testsupport::RunOptions()), destroyed_(static_cast<size_t>(w.objects)) {
        runtime_.InstallScene(std::make_unique<rt::Scene>(runtime_, "Sequences"));
        // The driver's update is where a frame's events run on the real side; the model plays the
        // same events just before its scan.
        runtime_.scene().CreateObject("Driver").AddComponent<Driver>(this);
        for (int i = 0; i < w.objects; ++i) {
            objects_.push_back(&runtime_.scene().CreateObject("O" + std::to_string(i)));
            actors_.push_back(&objects_.back()->AddComponent<Actor>(this));
        }
        runtime_.Frame(w.dt, {});  // the driver starts
        // Built after the first runtime frame, so it takes over the time already passed. Then both
        // sides play the events of frame 0 outside of any frame.
        model_ = std::make_unique<Model>(w_, runtime_.time.time());
        for (const Event& e : w_.events[0]) Do(e.act, e.arg);
        model_->Begin();
    }

    void Frame() {
        // Raised before the runtime's frame, because the driver picks its events and the log lines
        // take their number from it while that frame runs.
        ++frame_;
        runtime_.Frame(w_.dt, {});
        model_->Frame();
    }
    void RunEvents() {
        // Frame 0 is left out because the constructor plays those events itself; an update during
        // the setup frame must not play them a second time.
        if (frame_ > 0 && frame_ < w_.events.size())
            for (const Event& e : w_.events[frame_]) Do(e.act, e.arg);
    }
    void Do(Act act, int arg) {
        const size_t a = static_cast<size_t>(arg);
        switch (act) {
            case Act::None:
                break;
            case Act::Start: {
                const Script& s = w_.scripts[a];
                // The same two refusals as in the model, so handles_[k] and the model's entry k
                // stand for the same start.
                if (handles_.size() >= w_.maxStarts || destroyed_[s.owner]) return;
                Actor* actor = actors_[s.owner];
                // The coroutine keeps a pointer into the world's scripts, so the world must
                // neither change nor go away while the harness lives.
                handles_.push_back(actor->StartSequence(s.name.c_str(), actor->Run(&s)));
                break;
            }
            case Act::Stop:
                if (a < handles_.size()) scheduler().Stop(handles_[a]);
                break;
            case Act::Deactivate:
                if (!destroyed_[a]) {
                    // Switching off is what ends the sequences; switching on again lets the object
                    // hold later starts, as the model allows.
                    objects_[a]->SetActive(false);
                    objects_[a]->SetActive(true);
                }
                break;
            case Act::Destroy:
                if (!destroyed_[a]) {
                    // From here on the stored object and actor pointers are left alone: later acts
                    // and the comparison with the model check this flag first.
                    destroyed_[a] = true;
                    runtime_.scene().Destroy(*objects_[a]);
                }
                break;
        }
    }
    void Log(const std::string& name, const std::string& what) {
        log_.push_back(Line(frame_, name, what));
    }

    // The real run agrees with the model so far: the log, what is live, and who owns it.
    testing::AssertionResult AgreesWithTheModel() {
        const auto& want = model_->log();
        // Runs to the longer of the two logs, so a missing or an extra line at the end is reported
        // too, with "(nothing)" on the other side.
        for (size_t i = 0; i < std::max(log_.size(), want.size()); ++i) {
            const std::string got = i < log_.size() ? log_[i] : "(nothing)";
            const std::string exp = i < want.size() ? want[i] : "(nothing)";
            if (got != exp)
                return testing::AssertionFailure()
                       << "line " << i << ": got " << got << ", the model has " << exp;
        }
        if (scheduler().liveCount() != model_->LiveCount())
            return testing::AssertionFailure()
                   << "frame " << frame_ << ": live " << scheduler().liveCount() << ", model "
                   << model_->LiveCount();
        // The logs have matched by now, begin lines included, so `k` is a valid start in the model
        // as well.
        for (size_t k = 0; k < handles_.size(); ++k)
            if (scheduler().IsLive(handles_[k]) != model_->Live(k))
                return testing::AssertionFailure() << "frame " << frame_ << ": start " << k
                                                   << " live " << scheduler().IsLive(handles_[k]);
        // Destroyed objects are passed over because their actors may be gone.
        for (int o = 0; o < w_.objects; ++o)
            if (!destroyed_[static_cast<size_t>(o)] &&
                actors_[static_cast<size_t>(o)]->liveSequences() != model_->LiveOwnedBy(o))
                return testing::AssertionFailure()
                       << "frame " << frame_ << ": object " << o << " owns "
                       << actors_[static_cast<size_t>(o)]->liveSequences() << ", model "
                       << model_->LiveOwnedBy(o);
        return testing::AssertionSuccess();
    }

    const std::vector<std::string>& log() const { return log_; }
    rt::Scheduler& scheduler() { return runtime_.scene().scheduler(); }

private:
    const World& w_;
    rt::Runtime runtime_;
    std::unique_ptr<Model> model_;
    std::vector<rt::GameObject*> objects_;
    std::vector<Actor*> actors_;
    std::vector<bool> destroyed_;
    std::vector<rt::SeqHandle> handles_;
    std::vector<std::string> log_;
    uint64_t frame_ = 0;
};

// The coroutine form of Model::Resume and Suspend: log the begin, then for each step wait, log its
// number and act. If the act stops this very sequence, the code still runs on to the next co_await
// and ends there.
rt::Seq Actor::Run(const Script* s) {
    h_->Log(s->name, "begin");
    for (size_t k = 0; k < s->steps.size(); ++k) {
        const Step& st = s->steps[k];
        if (st.frame)
            co_await rt::NextFrame();
        else
            co_await rt::WaitSeconds(st.seconds);
        // Logged before the act, so a sequence started by it has its begin line after this one, as
        // in "f1 A.0", "f1 Z.begin".
        h_->Log(s->name, std::to_string(k));
        h_->Do(st.act, st.arg);
    }
}

void Driver::Update() {
    h_->RunEvents();
}

// A power of two, so that waits made of whole steps land exactly on a frame.
constexpr double kStep = 1.0 / 32;

// `log` is written out by hand, which catches a mistake that the model and the scheduler would
// share.
struct OrderCase {
    const char* what;
    World world;
    // Frames to play after frame 0.
    int frames;
    std::vector<std::string> log;
};

// Starts scripts 0 to n-1 in order, so for these the start index used by Stop is the same as the
// script's index.
std::vector<Event> StartAll(int n) {
    std::vector<Event> e;
    for (int i = 0; i < n; ++i) e.push_back({Act::Start, i});
    return e;
}

// In the first case A and C are due at 2/32, B at 1.5/32 and D at 1/32. D resumes in frame 1.
// Frame 2 is the first to reach B's deadline, and there A goes before B, because A started earlier
// although B was due earlier.
const OrderCase kOrderCases[] = {
    {"due together, they resume in start order and not by deadline",
     {kStep,
      2,
      {{"A", 0, {Secs(2 * kStep)}},
       {"B", 1, {Secs(1.5 * kStep)}},
       {"C", 0, {Secs(2 * kStep)}},
       {"D", 1, {Secs(kStep)}}},
      {StartAll(4)}},
     3,
     {"f0 A.begin", "f0 B.begin", "f0 C.begin", "f0 D.begin", "f1 D.0", "f2 A.0", "f2 B.0",
      "f2 C.0"}},
    {"one started during a resume waits for the next frame, even for nothing",
     {kStep,
      1,
      {{"A", 0, {Secs(kStep, Act::Start, 1), Secs(0)}}, {"Z", 0, {Secs(0)}}},
      {StartAll(1)}},
     3,
     {"f0 A.begin", "f1 A.0", "f1 Z.begin", "f2 A.1", "f2 Z.0"}},
    {"one stopped during a resume does not run, even when due in the same frame",
     {kStep,
      1,
      {{"A", 0, {Secs(2 * kStep, Act::Stop, 1), Secs(kStep)}},
       {"B", 0, {Secs(2 * kStep)}},
       {"C", 0, {Secs(2 * kStep, Act::Stop, 0)}}},
      {StartAll(3)}},
     4,
     {"f0 A.begin", "f0 B.begin", "f0 C.begin", "f2 A.0", "f2 C.0"}},
    {"zero, negative and one-frame waits end in the next frame, in start order",
     {kStep,
      1,
      {{"S", 0, {Secs(0), Secs(-1)}},
       {"F", 0, {Frame(), Frame()}},
       {"N", 0, {Secs(-1)}},
       {"G", 0, {Secs(kStep)}}},
      {StartAll(4)}},
     3,
     {"f0 S.begin", "f0 F.begin", "f0 N.begin", "f0 G.begin", "f1 S.0", "f1 F.0", "f1 N.0",
      "f1 G.0", "f2 S.1", "f2 F.1"}},
    {"a frame's step starts a sequence whose one-frame wait ends next frame",
     {kStep,
      1,
      {{"A", 0, {Frame()}}, {"L", 0, {Secs(2 * kStep)}}},
      {StartAll(1), {{Act::Start, 1}}, {{Act::Start, 0}}}},
     5,
     {"f0 A.begin", "f1 L.begin", "f1 A.0", "f2 A.begin", "f3 L.0", "f3 A.0"}},
    {"an object destroyed while its sequence waits: it runs on to the frame's end, no further",
     {kStep,
      2,
      {{"A", 1, {Secs(kStep), Secs(kStep)}}, {"B", 0, {Secs(2 * kStep)}}},
      {StartAll(2), {{Act::Destroy, 1}}}},
     4,
     {"f0 A.begin", "f0 B.begin", "f1 A.0", "f2 B.0"}},
    {"deactivating an object ends its sequences at once, due ones too",
     {kStep,
      2,
      {{"A", 1, {Secs(kStep)}}, {"B", 0, {Secs(kStep)}}},
      {StartAll(2), {{Act::Deactivate, 1}}}},
     3,
     {"f0 A.begin", "f0 B.begin", "f1 B.0"}},
    {"a sequence that deactivates its own object goes to its next wait and no further",
     {kStep,
      1,
      {{"A", 0, {Secs(kStep, Act::Deactivate, 0), Secs(kStep)}},
       {"B", 0, {Secs(kStep)}},
       {"C", 0, {Secs(2 * kStep)}}},
      {StartAll(3)}},
     4,
     {"f0 A.begin", "f0 B.begin", "f0 C.begin", "f1 A.0"}},
    {"the handle of a finished sequence stops nothing started after it",
     {kStep,
      1,
      {{"A", 0, {Secs(kStep)}}, {"B", 0, {Secs(kStep)}}},
      {StartAll(1), {}, {{Act::Start, 1}, {Act::Stop, 0}}}},
     4,
     {"f0 A.begin", "f1 A.0", "f2 B.begin", "f3 B.0"}},
    {"a stopped sequence's handle stops nothing started after it",
     {kStep,
      1,
      {{"A", 0, {Secs(4 * kStep)}}, {"B", 0, {Secs(kStep)}}},
      {StartAll(1), {{Act::Stop, 0}}, {{Act::Start, 1}, {Act::Stop, 0}}}},
     6,
     {"f0 A.begin", "f2 B.begin", "f3 B.0"}},
    {"tenth-of-a-second steps end waits of the same steps on time, ties in start order",
     {0.01, 1, {{"A", 0, {Secs(0.05), Secs(0.03)}}, {"B", 0, {Secs(0.08)}}}, {StartAll(2)}},
     10,
     {"f0 A.begin", "f0 B.begin", "f5 A.0", "f8 A.1", "f8 B.0"}},
};

TEST(SchedulerOrder, ResumesAsTheTableSaysFrameByFrame) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.what);
        Harness h(c.world);
        for (int f = 0; f < c.frames; ++f) {
            h.Frame();
            // Checked after each frame, so a failure names the first frame in which the two sides
            // part.
            ASSERT_TRUE(h.AgreesWithTheModel());
        }
        EXPECT_EQ(h.log(), c.log);
    }
}

// Random scripts with many equal deadlines, starts, stops, deactivations and destructions.
World RandomWorld(uint32_t seed) {
    std::mt19937 rng(seed);
    // A plain remainder of the generator's output, which the standard fixes for a given seed. The
    // standard distributions may give other numbers in another library.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    const double steps[] = {1.0 / 60, 0.01, 0.05};
    World w{steps[seed % 3], 6, {}, {}};
    // A short list on purpose: many sequences share a deadline, and ties are where the start order
    // shows. The pick of a wait below must match its length of nine.
    const double waits[] = {0.0, -0.5, w.dt, 2 * w.dt, 3 * w.dt, 0.05, 0.1, 0.15, 0.3};
    const int kScripts = 40;
    auto randomAct = [&](Act& act, int& arg) {
        // Out of 100 draws about 50 do nothing, 28 start, 12 stop, 8 deactivate and 2 destroy.
        // Destruction is rare because the six objects do not come back and a destroyed one refuses
        // starts.
        const int r = pick(100);
        act = r < 50   ? Act::None
              : r < 78 ? Act::Start
              : r < 90 ? Act::Stop
              : r < 98 ? Act::Deactivate
                       : Act::Destroy;
        // A stop may name any of the first 80 starts, whether waiting, finished or still to come.
        arg = act == Act::Start ? pick(kScripts) : act == Act::Stop ? pick(80) : pick(w.objects);
    };
    for (int i = 0; i < kScripts; ++i) {
        Script s{"s" + std::to_string(i), pick(w.objects), {}};
        const int n = 1 + pick(4);
        for (int k = 0; k < n; ++k) {
            Step st = pick(5) == 0 ? Frame() : Secs(waits[pick(9)]);
            randomAct(st.act, st.arg);
            s.steps.push_back(st);
        }
        w.scripts.push_back(s);
    }
    w.events.push_back(StartAll(8));
    for (int f = 1; f <= 90; ++f) {
        std::vector<Event> es(static_cast<size_t>(pick(4)));
        for (Event& e : es) {
            randomAct(e.act, e.arg);
            // A frame's event that would do nothing becomes a start, which keeps new sequences
            // coming while others end.
            if (e.act == Act::None) e = {Act::Start, pick(kScripts)};
        }
        w.events.push_back(es);
    }
    return w;
}

TEST(SchedulerOrder, RandomScriptsResumeAsTheScanningModelSays) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Must be declared before the harness, which refers to it until its own end.
        const World w = RandomWorld(seed);
        Harness h(w);
        // The world has events for frames 0 to 90, so this plays 100 frames, the last ten without
        // events while remaining waits go on.
        for (size_t f = 1; f < w.events.size() + 10; ++f) {
            h.Frame();
            ASSERT_TRUE(h.AgreesWithTheModel());
        }
    }
}

// Starts a batch of long waits every frame and ends the batch of two frames before, by handle
// on even frames and by switching the holder's object off and on on odd ones.
class Flood : public rt::Component {
public:
    static constexpr int kBatch = 500;
    void Update() override {
        // The parity picks the slot, so the batch found there was started two frames earlier. It
        // is ended and refilled here, which leaves this frame's batch and the previous one live.
        const int frame = ++frames;
        Holder* h = holders[frame % 2];
        if (frame % 2 == 0) {
            for (rt::SeqHandle s : batches[frame % 2]) scheduler().Stop(s);
        } else {
            h->gameObject().SetActive(false);
            h->gameObject().SetActive(true);
        }
        batches[frame % 2].clear();
        for (int i = 0; i < kBatch; ++i)
            batches[frame % 2].push_back(h->StartSequence("Long", h->Long(50.0 + i * kStep)));
        // Measured after the refill, when stopped entries may still be queued beside the new ones.
        largestQueue = std::max(largestQueue, scheduler().queuedCount());
    }
    rt::Scheduler& scheduler() { return scene().scheduler(); }

    struct Holder : rt::Component {
        Holder() : rt::Component(false) {}
        rt::Seq Long(double s) {
            // The shortest of these waits is 50 seconds, while the test plays about two, so
            // `ended` must stay zero.
            co_await rt::WaitSeconds(s);
            ++ended;
        }
        rt::Seq Keeper(double s) {
            co_await rt::WaitSeconds(s);
            keptAt = runtime().time.frameCount();
        }
        int ended = 0;
        // Zero means that the keeper is still waiting.
        uint64_t keptAt = 0;
    };
    Holder* holders[2] = {};
    std::vector<rt::SeqHandle> batches[2];
    int frames = 0;
    size_t largestQueue = 0;
};

TEST(SchedulerStop, SequencesStoppedBeforeTheirWaitEndsDoNotPileUpInTheQueue) {
    rt::Runtime runtime(testsupport::RunOptions());
    runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Flood"));
    auto& flood = runtime.scene().CreateObject("Flood").AddComponent<Flood>();
    // Both holders must be set before the first frame, since the flood's update uses them.
    for (auto*& h : flood.holders)
        h = &runtime.scene().CreateObject("Holder").AddComponent<Flood::Holder>();
    runtime.Frame(kStep, {});
    const uint64_t f0 = runtime.time.frameCount();
    // Placed on holder 0, whose batches are stopped by handle. Holder 1 has its object switched
    // off on odd frames, which would end the keeper as well.
    flood.holders[0]->StartSequence("Keeper", flood.holders[0]->Keeper(8 * kStep));
    for (int f = 1; f <= 60; ++f) {
        runtime.Frame(kStep, {});
        // One frame before the deadline of eight steps.
        if (f == 7) {
            EXPECT_EQ(flood.holders[0]->keptAt, 0u) << "ended before its deadline";
        }
    }
    EXPECT_EQ(flood.holders[0]->keptAt, f0 + 8) << "the keeper ends on time among the stopped";
    EXPECT_EQ(flood.holders[0]->ended + flood.holders[1]->ended, 0);
    // The keeper has finished long before, so the two latest batches are what is left.
    EXPECT_EQ(runtime.scene().scheduler().liveCount(), 2u * Flood::kBatch);
    // Two batches live at most, and no more stopped ones than live ones.
    EXPECT_LE(flood.largestQueue, 5u * Flood::kBatch);
}

}  // namespace

namespace {

// Holds long waits; its owner's sequences are found through the scheduler's table of owners.
struct Waiter : rt::Component {
    Waiter() : rt::Component(false) {}
    rt::Seq Long() { co_await rt::WaitSeconds(1000.0); }
};

// More owners than the table first has room for, ended one at a time in a shuffled order,
// some starting again: ending one owner's sequences never ends or keeps another's.
TEST(SchedulerStop, EndingAnOwnersSequencesEndsThoseAndNoOthersAmongMany) {
    rt::Runtime runtime(testsupport::RunOptions());
    runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Owners"));
    constexpr size_t kOwners = 400;
    std::vector<Waiter*> waiters;
    for (size_t i = 0; i < kOwners; ++i)
        waiters.push_back(
            &runtime.scene().CreateObject("W" + std::to_string(i)).AddComponent<Waiter>());
    runtime.Frame(kStep, {});
    std::vector<std::vector<rt::SeqHandle>> handles(kOwners);
    auto start = [&](size_t i) {
        // Owner i holds i % 3 + 1 sequences, so owners 0, 1 and 2 hold one, two and three, and an
        // owner's list has to be ended whole.
        for (size_t k = 0; k <= i % 3; ++k)
            handles[i].push_back(waiters[i]->StartSequence("Long", waiters[i]->Long()));
    };
    for (size_t i = 0; i < kOwners; ++i) start(i);
    std::vector<size_t> order(kOwners);
    for (size_t i = 0; i < kOwners; ++i) order[i] = i;
    // A fixed seed, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<bool> ended(kOwners, false);
    for (size_t n = 0; n < order.size(); ++n) {
        const size_t i = order[n];
        // No frame is played from here to the check, so the sequences must be ended by the switch
        // itself.
        waiters[i]->gameObject().SetActive(false);
        waiters[i]->gameObject().SetActive(true);
        ended[i] = true;
        // Every third one ended starts again: a fresh entry among the moved ones.
        if (n % 3 == 0) {
            // The old handles are dropped, so from now on the check expects this owner's new
            // sequences to be live.
            handles[i].clear();
            start(i);
            ended[i] = false;
        }
        // Looks at all owners after each ending, so damage to another owner's entry shows at the
        // step that caused it.
        for (size_t j = 0; j < kOwners; ++j)
            for (rt::SeqHandle h : handles[j])
                ASSERT_EQ(runtime.scene().scheduler().IsLive(h), !ended[j])
                    << "owner " << j << " after ending owner " << i << " (" << n << " ended)";
    }
}

}  // namespace
