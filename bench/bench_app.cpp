// The whole app played by the whole-app bot from a fresh install, at a fixed step, for an hour
// of game time: loading scene, consent, intro, runs, results, menu, round and round. Prints
// the resident memory at the start and the end, the runs played and the scenes passed, and
// the frame times of the loop.
//
//   bench_app [--minutes M] [--dt D] [--seed N] [--bot-quits-after S] [--no-draw]
//
// Every frame is also worked out by the null renderer (culling, batching, the UI layers) as
// the GL renderer would before its draw calls; --no-draw leaves that out. --bot-quits-after S
// (default 20) lets the bot stop steering S seconds into each run, so an hour holds many runs
// and many scene loads; 0 lets it steer as long as it can.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bot/app_bot.h"
#include "platform/ads.h"
#include "platform/runtime.h"
#include "scenes/scenes.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double minutes = 60.0;
    double dt = 1.0 / 60;
    uint64_t seed = 0x5eed;
    double botQuitsAfter = 20.0;
    bool draw = true;
};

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

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: bench_app [--minutes M] [--dt D] [--seed N] [--bot-quits-after S] "
                     "[--no-draw]\n");
        return 2;
    }
    rt::RuntimeOptions ro;
    ro.seed = opt.seed;
    ro.inMemoryStore = true;  // a fresh install; the player's saved progress is left alone
    ro.synchronousLoads = true;
    rt::Runtime runtime(ro);
    runtime.SetService(std::make_unique<rt::AdService>(runtime));  // the bot closes its ads
    if (opt.draw) bench::DrawWithNullRenderer(runtime);
    scenes::RegisterAll(runtime.scenes);
    AppBot bot(opt.seed);
    bot.letGoAfter = opt.botQuitsAfter;
    runtime.scenes.LoadNow(scenes::kLoading);

    const double limit = opt.minutes * 60.0;
    // Caches (fonts, meshes, sounds) fill on the first visit of each scene; growth after
    // the first round (every scene entered, three runs played) is the slope.
    const long rssStart = bench::RssKb();
    const long long heapStart = bench::HeapInUse();
    long rssSettled = -1;
    long long heapSettled = -1;
    double longestUs = 0.0, sumUs = 0.0;
    uint64_t frames = 0;
    const uint64_t maxFrames = static_cast<uint64_t>(limit / opt.dt) * 4 + 1000;
    const auto w0 = Clock::now();
    while (runtime.time.time() < limit && frames < maxFrames) {
        const rt::InputFrame in = bot.Next(runtime);
        const auto a = Clock::now();
        runtime.Frame(opt.dt, in);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - a).count();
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
        opt.botQuitsAfter, opt.draw ? ", null renderer" : ", no draw hook");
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
    std::printf(
        "BENCH_APP minutes=%.1f frames=%llu scenes=%zu runs=%d rss_start_kb=%ld rss_end_kb=%ld "
        "rss_settled_kb=%ld heap_start=%lld heap_end=%lld\n",
        runtime.time.time() / 60.0, static_cast<unsigned long long>(frames),
        bot.scenesPassed().size(), bot.runsEnded(), rssStart, rssEnd, rssSettled, heapStart,
        heapEnd);
    return 0;
}
