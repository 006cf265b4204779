// The whole app played by the whole-app bot from a fresh install, at a fixed step, for an hour
// of game time: loading scene, consent, intro, runs, results, menu, round and round. Prints
// the resident memory at the start and the end, the runs played and the scenes passed, and
// the frame times of the loop.
//
//   bench_app [--minutes M] [--dt D] [--seed N] [--bot-quits-after S] [--no-draw]
//             [--window WxH]
//
// Every frame is also worked out by the null renderer (culling, batching, the UI layers) as
// the GL renderer would before its draw calls; --no-draw leaves that out. --bot-quits-after S
// (default 20) lets the bot stop steering S seconds into each run, so an hour holds many runs
// and many scene loads; 0 lets it steer as long as it can. Malloc calls are counted in steady
// frames (kSteadyMeaning); COOPDASH_MALLOC_TRACE=N prints the stacks of the first N.
//
// The five longest frames after the first are printed with what they did (the runtime's frame
// notes). Headless, as `coopdash --headless` and the browser: scenes build in the frame that
// asks for them, and the loading scene makes the art and the sounds a slice a frame. --window WxH
// plays in a window of that size instead (with SDL_VIDEODRIVER=offscreen, none shows) the way the
// windowed game does: the GL renderer, scenes built on the loader thread and put on the GPU a slice
// a frame, the warm-up on its thread.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_stats.h"
#include "app/windowed.h"
#include "bench_support.h"
#include "bot/app_bot.h"
#include "malloc_count.h"
#include "platform/ads.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "scenes/scenes.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double minutes = 60.0;
    double dt = 1.0 / 60;
    uint64_t seed = 0x5eed;
    double botQuitsAfter = 20.0;
    bool draw = true;
    int windowW = 0, windowH = 0;  // 0: headless
};

// "WxH" with both at least 1.
bool ReadSize(const char* text, int& w, int& h) {
    char x = 0;
    char rest = 0;
    return std::sscanf(text, "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X') &&
           w > 0 && h > 0;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    double seed = static_cast<double>(o.seed);
    const struct {
        const char* name;
        double* value;
    } flags[] = {{"--minutes", &o.minutes},
                 {"--dt", &o.dt},
                 {"--seed", &seed},
                 {"--bot-quits-after", &o.botQuitsAfter}};
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--no-draw") {
            o.draw = false;
            continue;
        }
        if (k == "--window" && i + 1 < argc) {
            if (ReadSize(argv[++i], o.windowW, o.windowH)) continue;
            std::fprintf(stderr, "bench_app: --window wants WxH, not \"%s\"\n", argv[i]);
            return false;
        }
        double* target = nullptr;
        for (const auto& f : flags)
            if (k == f.name) target = f.value;
        if (target == nullptr || i + 1 >= argc) return false;
        if (!bench::ReadNumber("bench_app", k, argv[++i], *target)) return false;
    }
    o.seed = static_cast<uint64_t>(seed);
    return o.dt > 0;
}

// Every scene of the graph has been entered at least once.
bool VisitedAll(const AppBot& bot) {
    const auto& seen = bot.scenesPassed();
    for (const char* s : {scenes::kLoading, scenes::kFirstLaunch, scenes::kFirstLaunchGame,
                          scenes::kGame, scenes::kMainMenu})
        if (std::find(seen.begin(), seen.end(), s) == seen.end()) return false;
    return true;
}

// Malloc calls in steady frames, as kSteadyMeaning says; Begin and End go around each frame.
constexpr double kSettleSeconds = 2.0;
constexpr const char* kSteadyMeaning =
    "a frame of Game_Scene from 2 s of game time after it went live, in which no scene load "
    "was under way, begun or finished and the scene did not change";
struct SteadyMallocs {
    const rt::Scene* scene = nullptr;
    double since = 0.0;  // game clock when `scene` was first seen live
    bool steady = false;
    uint64_t before = 0, frames = 0, calls = 0, framesWithAny = 0;

    static bool Loading(const rt::Runtime& r) {
        return r.scenes.pending() && !r.scenes.pending()->isDone();
    }
    void Begin(rt::Runtime& r) {
        if (&r.scene() != scene) {
            scene = &r.scene();
            since = r.time.time();
        }
        steady = scene->name() == scenes::kGame && r.time.time() - since >= kSettleSeconds &&
                 !Loading(r);
        malloccount::Watch(steady);
        before = malloccount::Calls();
    }
    void End(rt::Runtime& r) {
        const uint64_t n = malloccount::Calls() - before;
        malloccount::Watch(false);
        if (!steady) return;
        if (&r.scene() != scene || Loading(r)) {
            malloccount::Disown();
            return;
        }
        ++frames;
        calls += n;
        if (n > 0) ++framesWithAny;
    }
};

// The longest frames after the first drawn one, with what they did. The sounds' synthesis in
// the asset warm-up is being sliced elsewhere: the longest frame is also given without the
// frames the warm-up took most of.
struct LongFrames {
    static constexpr double kBudgetMs = 16.0;
    app::FrameStats stats;
    // The frame thread's own processor time: on a busy machine a software rasterizer's
    // threads wait for a core, and the wall time with them.
    app::FrameStats cpu;
    double firstMs = -1.0;
    double longestOutsideWarmup = 0.0;

    static double ThreadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    }

    static bool MostlyWarmup(double ms, const rt::FrameNotes& notes) {
        for (int i = 0; i < notes.size(); ++i)
            if (std::string_view(notes[i].label) == app::GameWindow::kWarmupNote &&
                notes[i].ms * 2.0 >= ms)
                return true;
        return false;
    }
    void Add(double ms, double cpuMs, const rt::FrameNotes& notes, uint64_t frame) {
        if (firstMs < 0.0) {
            firstMs = ms;
            return;
        }
        stats.Add(ms, {}, &notes, frame);
        cpu.Add(cpuMs, {}, &notes, frame);
        if (!MostlyWarmup(ms, notes)) longestOutsideWarmup = std::max(longestOutsideWarmup, ms);
    }
    void Print() const {
        const double longest = stats.longestCount() ? stats.longest(0).ms : 0.0;
        std::printf(
            "first frame %.2f ms; after it: longest %.2f ms, %.2f ms leaving out the asset "
            "warm-up; median %.3f ms, p99 %.3f ms\n",
            firstMs, longest, longestOutsideWarmup, stats.MedianMs(), stats.P99Ms());
        std::printf("the five longest frames after the first:\n%s", stats.LongestReport().c_str());
        std::printf(
            "the frame thread's processor time after the first: longest %.2f ms, median %.3f "
            "ms; the five longest (notes in wall time):\n%s",
            cpu.longestCount() ? cpu.longest(0).ms : 0.0, cpu.MedianMs(),
            cpu.LongestReport().c_str());
        std::printf("goal: no frame after the first over %.0f ms, the warm-up left out: %s\n",
                    kBudgetMs, longestOutsideWarmup <= kBudgetMs ? "met" : "missed");
    }
};

// Headless: the null renderer works out each frame unless told not to.
void SetUpHeadless(rt::Runtime& runtime, const Options& opt) {
    if (opt.draw) bench::DrawWithNullRenderer(runtime);
    scenes::RegisterAll(runtime.scenes);
    runtime.scenes.LoadNow(scenes::kLoading);
}

// In a window: the windowed game's own set-up, the loading scene built in the background
// while the window opens. False after one line.
bool SetUpWindow(app::GameWindow& game, rt::Runtime& runtime, const Options& opt) {
    scenes::RegisterAll(runtime.scenes);
    game.SetUpAudio(runtime);
    runtime.screen.width = opt.windowW;
    runtime.screen.height = opt.windowH;
    runtime.scenes.LoadSceneAsync(scenes::kLoading);
    rt::WindowOptions wo;
    wo.title = "bench_app";
    wo.width = opt.windowW;
    wo.height = opt.windowH;
    wo.resizable = false;
    std::string err;
    if (game.Open(runtime, wo, rt::BuildUiLayers, &err)) return true;
    std::fprintf(stderr, "bench_app: %s\n", err.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: bench_app [--minutes M] [--dt D] [--seed N] [--bot-quits-after S] "
                     "[--no-draw] [--window WxH]\n");
        return 2;
    }
    rt::RuntimeOptions ro;
    ro.seed = opt.seed;
    ro.inMemoryStore = true;  // a fresh install; the player's saved progress is left alone
    const bool windowed = opt.windowW > 0;
    ro.synchronousLoads = !windowed;
    app::GameWindow game;  // outlives the runtime
    rt::Runtime runtime(ro);
    runtime.SetService(std::make_unique<rt::AdService>(runtime));  // the bot closes its ads
    if (!windowed)
        SetUpHeadless(runtime, opt);
    else if (!SetUpWindow(game, runtime, opt))
        return 1;
    AppBot bot(opt.seed);
    bot.letGoAfter = opt.botQuitsAfter;

    const double limit = opt.minutes * 60.0;
    // Caches (fonts, meshes, sounds) fill on the first visit of each scene; growth after
    // the first round (every scene entered, three runs played) is the slope.
    const long rssStart = bench::RssKb();
    const long long heapStart = bench::HeapInUse();
    long rssSettled = -1;
    long long heapSettled = -1;
    double longestUs = 0.0, sumUs = 0.0;
    uint64_t frames = 0;
    SteadyMallocs steady;
    LongFrames longFrames;
    const uint64_t maxFrames = static_cast<uint64_t>(limit / opt.dt) * 4 + 1000;
    const auto w0 = Clock::now();
    while (runtime.time.time() < limit && frames < maxFrames) {
        if (windowed) game.window().PollEvents();
        const rt::InputFrame in = bot.Next(runtime);
        steady.Begin(runtime);
        const auto a = Clock::now();
        const double cpu0 = LongFrames::ThreadCpuMs();
        runtime.Frame(opt.dt, in);
        if (windowed) game.AfterFrame(runtime);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - a).count();
        steady.End(runtime);
        longFrames.Add(us / 1000.0, LongFrames::ThreadCpuMs() - cpu0, runtime.notes,
                       runtime.time.frameCount());
        longestUs = std::max(longestUs, us);
        sumUs += us;
        ++frames;
        if (rssSettled < 0 && bot.runsEnded() >= 3 && VisitedAll(bot)) {
            rssSettled = bench::RssKb();
            heapSettled = bench::HeapInUse();
        }
    }
    const double wallS = std::chrono::duration<double>(Clock::now() - w0).count();
    const long rssEnd = bench::RssKb();
    const long long heapEnd = bench::HeapInUse();

    std::map<std::string, int> visits;
    for (const std::string& s : bot.scenesPassed()) ++visits[s];
    std::printf(
        "bench_app: %.1f min of game time at dt %.6f s, seed %llu, bot lets go after %.0f s%s\n",
        runtime.time.time() / 60.0, opt.dt, static_cast<unsigned long long>(opt.seed),
        opt.botQuitsAfter,
        windowed ? (", GL in a " + std::to_string(opt.windowW) + "x" + std::to_string(opt.windowH) +
                    " window, scenes built on the loader thread")
                       .c_str()
                 : (opt.draw ? ", null renderer" : ", no draw hook"));
    std::printf("scenes passed %zu:", bot.scenesPassed().size());
    for (const auto& [name, n] : visits) std::printf(" %s %d", name.c_str(), n);
    std::printf("\nruns ended %d; scores:", bot.runsEnded());
    int best = 0;
    long long coins = 0;
    for (const AppBot::RunRecord& r : bot.runs()) {
        best = std::max(best, static_cast<int>(r.score));
        coins += r.coins;
    }
    const size_t shown = std::min<size_t>(bot.runs().size(), 12);
    for (size_t i = 0; i < shown; ++i) std::printf(" %d", bot.runs()[i].score);
    if (shown < bot.runs().size()) std::printf(" ...");
    std::printf("\nbest score %d, coins over all runs %lld\n", best, coins);
    std::printf("frames %llu, wall %.1f s, per frame mean %.1f us, longest %.1f us\n",
                static_cast<unsigned long long>(frames), wallS, frames ? sumUs / frames : 0.0,
                longestUs);
    longFrames.Print();
    const bool known = rssStart >= 0 && rssEnd >= 0;
    std::printf("memory (VmRSS): start %s, end %s, growth %s; heap in use %lld -> %lld B\n",
                bench::Kb(rssStart).c_str(), bench::Kb(rssEnd).c_str(),
                known ? (std::to_string(rssEnd - rssStart) + " KiB").c_str() : "n/a", heapStart,
                heapEnd);
    if (rssSettled >= 0 && rssEnd >= 0)
        std::printf(
            "memory after the first round (every scene, three runs): %ld KiB, growth since "
            "%ld KiB; heap %lld B since\n",
            rssSettled, rssEnd - rssSettled, heapEnd - heapSettled);
    std::printf(
        "goal: growth under 1 MiB after the first round: %s\n",
        rssSettled < 0 || rssEnd < 0 ? "n/a" : (rssEnd - rssSettled < 1024 ? "met" : "missed"));
    std::printf("steady frame: %s\n", kSteadyMeaning);
    // In a window the GL driver's own allocations inside draw calls are counted too; the goal
    // is the game's, so it is judged headless.
    std::printf(
        "malloc calls per steady frame%s: %s, frames with any %s of %llu steady; goal 0 malloc "
        "per steady frame: %s\n",
        windowed ? " (the GL driver's included)" : "",
        malloccount::PerFrame(steady.calls, steady.frames).c_str(),
        malloccount::kOn ? std::to_string(steady.framesWithAny).c_str() : "n/a",
        static_cast<unsigned long long>(steady.frames),
        !malloccount::kOn || windowed ? "n/a" : (steady.calls == 0 ? "met" : "missed"));
    std::printf(
        "BENCH_APP minutes=%.1f frames=%llu scenes=%zu runs=%d rss_start_kb=%ld rss_end_kb=%ld "
        "rss_settled_kb=%ld heap_start=%lld heap_end=%lld\n",
        runtime.time.time() / 60.0, static_cast<unsigned long long>(frames),
        bot.scenesPassed().size(), bot.runsEnded(), rssStart, rssEnd, rssSettled, heapStart,
        heapEnd);
    return 0;
}
