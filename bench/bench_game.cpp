// The whole game scene with the autoplay bot playing, at a fixed step, for minutes of game time:
// per-frame wall time (median, 99th percentile), resident memory at the start and the end, and
// the runs the bot played. A lost run is restarted from the results panel, as a player would.
//
//   bench_game [--minutes M] [--dt D] [--seed N] [--warmup F] [--no-draw] [--census-every M]
//              [--bot-quits-after S] [--restart-delay S]
//
// By default every frame is also worked out by the null renderer (culling, batching, the UI
// layers), as the GL renderer would before its draw calls; --no-draw runs the frame loop
// exactly as `coopdash --headless` does, with no draw hook. --bot-quits-after S stops the bot's
// swipes S seconds into each run, so that every run ends in a crash and a restart: the path
// through the results panel and the scene reload, many times over. COOPDASH_MALLOC_TRACE=N
// prints the call stacks of the first N malloc calls in steady frames (malloc_count.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bot/autoplay.h"
#include "game_scene/MenuManager.h"
#include "malloc_count.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "run/PlayerMovement.h"
#include "scenes/scenes.h"

// Every heap allocation of the process is counted, so a frame's can be told apart.
namespace heapcount {
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> bytes{0};
void* Allocate(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(n, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(n, std::memory_order_relaxed);
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
}  // namespace heapcount

void* operator new(std::size_t n) {
    return heapcount::Allocate(n);
}
void* operator new[](std::size_t n) {
    return heapcount::Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return heapcount::AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return heapcount::AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

using bench::HeapInUse;
using bench::Kb;
using bench::RssKb;

// Frame times in fixed 0.1 us bins, allocated up front: recording allocates nothing, so the
// memory figures see only the game.
class Histogram {
public:
    static constexpr double kBinUs = 0.1;
    static constexpr size_t kBins = 200000;  // up to 20 ms; slower frames go to the last bin

    Histogram() : bins_(kBins, 0) {}
    void Add(double us) {
        size_t i = static_cast<size_t>(std::max(0.0, us) / kBinUs);
        bins_[std::min(i, kBins - 1)]++;
        ++count_;
        sum_ += us;
        max_ = std::max(max_, us);
    }
    uint64_t count() const { return count_; }
    double mean() const { return count_ ? sum_ / static_cast<double>(count_) : 0.0; }
    double max() const { return max_; }
    // The value at quantile q in [0, 1] (the bin's middle).
    double Quantile(double q) const {
        if (count_ == 0) return 0.0;
        const uint64_t rank = std::min<uint64_t>(
            count_ - 1, static_cast<uint64_t>(q * static_cast<double>(count_ - 1) + 0.5));
        uint64_t seen = 0;
        for (size_t i = 0; i < kBins; ++i) {
            seen += bins_[i];
            if (seen > rank) return std::min((static_cast<double>(i) + 0.5) * kBinUs, max_);
        }
        return max_;
    }

private:
    std::vector<uint32_t> bins_;
    uint64_t count_ = 0;
    double sum_ = 0.0;
    double max_ = 0.0;
};

// The slowest frames with their frame number and game time, to tell spikes from a slow loop.
class Worst {
public:
    struct Item {
        double us;
        uint64_t frame;
        double gameTime;
    };
    void Add(double us, uint64_t frame, double gameTime) {
        if (n_ == kKeep && us <= items_[kKeep - 1].us) return;
        size_t i = n_ < kKeep ? n_++ : kKeep - 1;
        while (i > 0 && items_[i - 1].us < us) {
            items_[i] = items_[i - 1];
            --i;
        }
        items_[i] = {us, frame, gameTime};
    }
    void Print() const {
        std::printf("slowest frames (us @ frame, game s):");
        for (size_t i = 0; i < n_; ++i)
            std::printf("%s %.0f @ %llu, %.1f", i ? ";" : "", items_[i].us,
                        static_cast<unsigned long long>(items_[i].frame), items_[i].gameTime);
        std::printf("\n");
    }

private:
    static constexpr size_t kKeep = 8;
    Item items_[kKeep]{};
    size_t n_ = 0;
};

// Heap allocations made inside frames (scene reloads aside): operator new's, and every call
// to malloc and its kin from any library (operator new's included).
struct FrameAllocations {
    uint64_t frames = 0, allocations = 0, bytes = 0, framesWithAny = 0, most = 0;
    uint64_t mallocs = 0, framesWithMalloc = 0;
    void Add(uint64_t n, uint64_t b, uint64_t m) {
        ++frames;
        allocations += n;
        bytes += b;
        if (n > 0) ++framesWithAny;
        most = std::max(most, n);
        mallocs += m;
        if (m > 0) ++framesWithMalloc;
    }
    double perFrame() const { return frames ? double(allocations) / double(frames) : 0.0; }
    double bytesPerFrame() const { return frames ? double(bytes) / double(frames) : 0.0; }
};

struct Options {
    double minutes = 10.0;
    double dt = 1.0 / 300;
    uint64_t seed = 0x5eed;
    int warmup = 300;
    bool draw = true;
    double censusEvery = 1.0;    // minutes of game time; 0: off
    double botQuitsAfter = 0.0;  // seconds into each run the bot stops swiping; 0: never
    double restartDelay = 1.0;   // game seconds the results panel shows before the tap
};

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--no-draw") {
            o.draw = false;
            continue;
        }
        if (k == "--help" || k == "-h") return false;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_game: %s needs a value\n", k.c_str());
            return false;
        }
        double v = 0.0;
        if (!bench::ReadNumber("bench_game", k, argv[++i], v)) return false;
        if (k == "--minutes") {
            o.minutes = v;
        } else if (k == "--dt") {
            if (v <= 0) {
                std::fprintf(stderr, "bench_game: --dt wants a step > 0\n");
                return false;
            }
            o.dt = v;
        } else if (k == "--seed") {
            o.seed = static_cast<uint64_t>(v);
        } else if (k == "--warmup") {
            o.warmup = static_cast<int>(v);
        } else if (k == "--census-every") {
            o.censusEvery = v;
        } else if (k == "--restart-delay") {
            o.restartDelay = v;
        } else if (k == "--bot-quits-after") {
            o.botQuitsAfter = v;
        } else {
            std::fprintf(stderr, "bench_game: unknown option %s\n", k.c_str());
            return false;
        }
    }
    return true;
}

// What the bench follows in the running scene; looked up again after each scene change.
struct Game {
    PlayerMovement* runner = nullptr;
    MenuManager* manager = nullptr;
    rt::Button* restart = nullptr;  // the results panel's "play again"

    void Find(rt::Scene& scene) {
        *this = {};
        for (rt::Component* c : scene.allComponents()) {
            if (runner == nullptr) runner = dynamic_cast<PlayerMovement*>(c);
            if (manager == nullptr) manager = dynamic_cast<MenuManager*>(c);
        }
        if (manager && manager->LosePanel) {
            std::vector<rt::Button*> buttons;
            manager->LosePanel->GetComponentsInChildren(buttons, true);
            for (rt::Button* b : buttons)
                if (b->gameObject().name() == "Restart") restart = b;
        }
    }
};

struct Run {
    double start = 0.0;  // game clock at the scene's first frame
    double end = -1.0;   // game clock at the crash (-1: still running)
    int score = 0;
    float timeScale = 1.0f;  // at the crash
};

// Live counts of what a long run could pile up.
void PrintCensus(rt::Runtime& runtime, double minute) {
    rt::Scene& s = runtime.scene();
    size_t comps = 0;
    for (rt::Component* c : s.allComponents())
        if (c) ++comps;
    auto* phys = s.findSystem<rt::PhysicsWorld>();
    auto* tweens = s.findSystem<rt::TweenSystem>();
    auto* anims = s.findSystem<rt::AnimationSystem>();
    auto* rw = s.findSystem<rt::RenderWorld>();
    std::printf(
        "census %6.1f min: rss %s, heap %lld B, objects %zu, components %zu (slots %zu), "
        "sequences %zu, colliders %zu, tweens %zu, animators %zu, renderers %zu, particles %zu\n",
        minute, Kb(RssKb()).c_str(), HeapInUse(), s.objectCount(), comps, s.allComponents().size(),
        s.scheduler().liveCount(), phys ? phys->colliderCount() : 0, tweens ? tweens->count() : 0,
        anims ? anims->animatorCount() : 0, rw ? rw->renderers.size() : 0,
        rw ? rw->particles.size() : 0);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: bench_game [--minutes M] [--dt D] [--seed N] [--warmup F] "
                     "[--no-draw] [--census-every M] [--bot-quits-after S] "
                     "[--restart-delay S]\n");
        return 2;
    }
    const double limit = opt.minutes * 60.0;

    rt::RuntimeOptions ro;
    ro.seed = opt.seed;
    ro.inMemoryStore = true;  // leaves the player's saved progress alone
    ro.synchronousLoads = true;
    rt::Runtime runtime(ro);
    if (opt.draw) bench::DrawWithNullRenderer(runtime);
    bool sceneChanged = false;
    runtime.onSceneChanged = [&sceneChanged](rt::Scene&) { sceneChanged = true; };
    scenes::RegisterAll(runtime.scenes);

    const auto b0 = Clock::now();
    runtime.scenes.LoadNow(scenes::kGame);
    const double buildMs = Us(b0, Clock::now()) / 1000.0;
    sceneChanged = false;  // the first scene is no restart

    Game game;
    game.Find(runtime.scene());
    if (game.runner == nullptr || game.manager == nullptr || game.restart == nullptr) {
        std::fprintf(stderr, "bench_game: the game scene has no runner, manager or restart\n");
        return 1;
    }
    AutoplayBot bot;

    Histogram frames, reloadFrames, botTimes;
    FrameAllocations heap;
    Worst worst;
    std::vector<Run> runs;
    runs.reserve(1 << 14);
    std::vector<double> rebuildMs;
    rebuildMs.reserve(1 << 14);
    runs.push_back({runtime.time.time(), -1.0, 0, 1.0f});

    int reloadLeft = 0;  // frames still counted as the reload's: the install and the first starts
    bool restartAsked = false;
    double panelSince = -1.0;  // game clock when the results panel was first seen open
    uint64_t stallFrames = 0;
    auto step = [&](bool measure) {
        const auto a = Clock::now();
        const bool botPlays =
            opt.botQuitsAfter <= 0 || runtime.time.time() - runs.back().start < opt.botQuitsAfter;
        const rt::InputFrame in = botPlays ? bot.Next(runtime) : rt::InputFrame{};
        const float scaleBefore = runtime.time.timeScale();  // the crash resets it
        const uint64_t allocs0 = heapcount::allocations.load(std::memory_order_relaxed);
        const uint64_t bytes0 = heapcount::bytes.load(std::memory_order_relaxed);
        const bool watched = measure && reloadLeft == 0 && !restartAsked;
        malloccount::Watch(watched);
        const uint64_t mallocs0 = malloccount::Calls();
        const auto b = Clock::now();
        runtime.Frame(opt.dt, in);
        const auto c = Clock::now();
        const uint64_t mallocs = malloccount::Calls() - mallocs0;
        malloccount::Watch(false);
        const uint64_t allocs = heapcount::allocations.load(std::memory_order_relaxed) - allocs0;
        const uint64_t allocBytes = heapcount::bytes.load(std::memory_order_relaxed) - bytes0;
        if (sceneChanged) {
            sceneChanged = false;
            restartAsked = false;
            panelSince = -1.0;
            reloadLeft = 2;
            if (watched) malloccount::Disown();
            game.Find(runtime.scene());
            runs.push_back({runtime.time.time(), -1.0, 0, runtime.time.timeScale()});
        }
        if (measure) {
            botTimes.Add(Us(a, b));
            if (reloadLeft > 0)
                reloadFrames.Add(Us(b, c));
            else
                frames.Add(Us(b, c));
            if (reloadLeft == 0) {
                worst.Add(Us(b, c), runtime.time.frameCount(), runtime.time.time());
                heap.Add(allocs, allocBytes, mallocs);
            }
        }
        if (reloadLeft > 0) --reloadLeft;
        Run& run = runs.back();
        if (game.runner) {
            run.score = game.runner->numberOfPlayScore;
            if (game.runner->isSmash && run.end < 0) {
                run.end = runtime.time.time();
                run.timeScale = scaleBefore;
            }
        }
        // Restart a moment after the results panel is up, between frames as a tap's handler
        // would run.
        const bool panelUp =
            game.manager && game.manager->LosePanel && game.manager->LosePanel->activeInHierarchy();
        if (panelUp && panelSince < 0) panelSince = runtime.time.time();
        if (!restartAsked && panelUp && game.restart &&
            runtime.time.time() - panelSince >= opt.restartDelay) {
            restartAsked = true;
            const auto r0 = Clock::now();
            game.restart->Click();  // the load is synchronous: the new scene is built here
            rebuildMs.push_back(Us(r0, Clock::now()) / 1000.0);
        }
        if (runtime.time.deltaTime() <= 0.0f) ++stallFrames;
    };

    for (int i = 0; i < opt.warmup; ++i) step(false);
    const long rssStart = RssKb();
    const long long heapStart = HeapInUse();
    std::printf(
        "bench_game: Game_Scene built in %.1f ms; %s; dt %.6f s; seed %llu; "
        "warm-up %d frames\n",
        buildMs, opt.draw ? "null renderer draws every frame" : "no draw hook", opt.dt,
        static_cast<unsigned long long>(opt.seed), opt.warmup);
    double nextCensus = opt.censusEvery > 0 ? 0.0 : 1e300;
    if (opt.censusEvery > 0) {
        PrintCensus(runtime, runtime.time.time() / 60.0);
        nextCensus = opt.censusEvery * 60.0;
    }
    std::fflush(stdout);

    // One-off caches (road pieces, font sizes) fill within the first minute of play; growth
    // after that is the slope.
    long rssSettled = -1;
    const double settleAt = 60.0;
    // A paused clock never reaches the limit: stop after this many frames anyway.
    const uint64_t maxFrames = static_cast<uint64_t>(limit / opt.dt) * 2 + 1000;
    const auto w0 = Clock::now();
    uint64_t ran = 0;
    while (runtime.time.time() < limit && ran < maxFrames) {
        step(true);
        ++ran;
        if (rssSettled < 0 && runtime.time.time() >= settleAt) rssSettled = RssKb();
        if (runtime.time.time() >= nextCensus) {
            PrintCensus(runtime, runtime.time.time() / 60.0);
            std::fflush(stdout);
            nextCensus += opt.censusEvery * 60.0;
        }
    }
    const double wallS = Us(w0, Clock::now()) / 1e6;
    const long rssEnd = RssKb();
    const long long heapEnd = HeapInUse();

    // Runs: a run that ended in a crash is a loss.
    int losses = 0;
    for (const Run& r : runs)
        if (r.end >= 0) ++losses;
    const int restarts = static_cast<int>(runs.size()) - 1;
    const Run& last = runs.back();
    std::printf("runs (game time of each in s, time scale at the crash):");
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        const double len = (r.end >= 0 ? r.end : runtime.time.time()) - r.start;
        if (r.end >= 0)
            std::printf("%s %.1f x%.3f", i ? "," : "", len, r.timeScale);
        else
            std::printf("%s %.1f (running)", i ? "," : "", len);
    }
    std::printf("\nrun scores:");
    for (size_t i = 0; i < runs.size(); ++i) std::printf("%s %d", i ? "," : "", runs[i].score);
    std::printf("\n");

    const double median = frames.Quantile(0.5), p99 = frames.Quantile(0.99);
    const long growth = rssStart >= 0 && rssEnd >= 0 ? rssEnd - rssStart : 0;
    const bool rssKnown = rssStart >= 0 && rssEnd >= 0;
    std::printf("frames %llu (%llu measured per frame, %llu during scene reloads), wall %.1f s\n",
                static_cast<unsigned long long>(ran),
                static_cast<unsigned long long>(frames.count()),
                static_cast<unsigned long long>(reloadFrames.count()), wallS);
    std::printf(
        "per frame: median %.1f us, p99 %.1f us, p99.9 %.1f us, mean %.1f us, max %.1f us\n",
        median, p99, frames.Quantile(0.999), frames.mean(), frames.max());
    if (reloadFrames.count())
        std::printf("reload frames: %llu, median %.1f us, max %.1f us; scene rebuild on restart: ",
                    static_cast<unsigned long long>(reloadFrames.count()),
                    reloadFrames.Quantile(0.5), reloadFrames.max());
    if (!rebuildMs.empty()) {
        std::vector<double> rb = rebuildMs;
        std::sort(rb.begin(), rb.end());
        std::printf("median %.1f ms, max %.1f ms\n", rb[rb.size() / 2], rb.back());
    } else if (reloadFrames.count()) {
        std::printf("none\n");
    }
    worst.Print();
    std::printf(
        "heap allocations per frame: %.2f (%.0f B), frames with any %llu of %llu, most in one "
        "frame %llu\n",
        heap.perFrame(), heap.bytesPerFrame(), static_cast<unsigned long long>(heap.framesWithAny),
        static_cast<unsigned long long>(heap.frames), static_cast<unsigned long long>(heap.most));
    std::printf("malloc calls per steady frame: %s, frames with any %s of %llu\n",
                malloccount::PerFrame(heap.mallocs, heap.frames).c_str(),
                malloccount::kOn ? std::to_string(heap.framesWithMalloc).c_str() : "n/a",
                static_cast<unsigned long long>(heap.frames));
    std::printf("bot (outside the frame): median %.1f us, p99 %.1f us, max %.1f us\n",
                botTimes.Quantile(0.5), botTimes.Quantile(0.99), botTimes.max());
    std::printf(
        "memory (VmRSS, Linux only): start %s, end %s, growth %s; heap in use %lld -> %lld B\n",
        Kb(rssStart).c_str(), Kb(rssEnd).c_str(),
        rssKnown ? (std::to_string(growth) + " KiB").c_str() : "n/a", heapStart, heapEnd);
    if (rssSettled >= 0 && rssEnd >= 0)
        std::printf("memory after the first minute of game time: %ld KiB, growth since %ld KiB\n",
                    rssSettled, rssEnd - rssSettled);
    std::printf(
        "game time %.1f s, final time scale %.3f, score %d (best %d), losses %d, restarts %d%s\n",
        runtime.time.time(), runtime.time.timeScale(), last.score,
        std::max_element(runs.begin(), runs.end(),
                         [](const Run& a, const Run& b) { return a.score < b.score; })
            ->score,
        losses, restarts, stallFrames ? " (clock stood still on some frames)" : "");
    std::printf(
        "goals: median <= 15 us: %s; p99 <= 40 us: %s; no heap allocation in steady frames: %s; "
        "0 malloc per steady frame: %s; growth < 1 MiB over 60 min of game time: %s\n",
        median <= 15.0 ? "met" : "missed", p99 <= 40.0 ? "met" : "missed",
        heap.allocations == 0 ? "met" : "missed",
        !malloccount::kOn ? "n/a" : (heap.mallocs == 0 ? "met" : "missed"),
        !rssKnown ? "n/a" : (growth < 1024 ? "met" : "missed"));
    std::printf(
        "BENCH_GAME minutes=%.1f draw=%d frames=%llu median_us=%.1f p99_us=%.1f "
        "allocs_per_frame=%.2f alloc_bytes_per_frame=%.0f mallocs_per_frame=%s reload_frames=%llu "
        "rss_start_kb=%s "
        "rss_end_kb=%s rss_growth_kb=%s "
        "rss_growth_after_1min_kb=%s game_s=%.1f "
        "time_scale=%.3f score=%d losses=%d restarts=%d\n",
        opt.minutes, opt.draw ? 1 : 0, static_cast<unsigned long long>(ran), median, p99,
        heap.perFrame(), heap.bytesPerFrame(),
        malloccount::PerFrame(heap.mallocs, heap.frames).c_str(),
        static_cast<unsigned long long>(reloadFrames.count()),
        rssStart >= 0 ? std::to_string(rssStart).c_str() : "n/a",
        rssEnd >= 0 ? std::to_string(rssEnd).c_str() : "n/a",
        rssKnown ? std::to_string(growth).c_str() : "n/a",
        rssSettled >= 0 && rssEnd >= 0 ? std::to_string(rssEnd - rssSettled).c_str() : "n/a",
        runtime.time.time(), runtime.time.timeScale(), last.score, losses, restarts);
    return 0;
}
