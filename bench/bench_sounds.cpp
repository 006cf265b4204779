// What the game's sounds cost: each clip synthesized in one go; the same made a step at a time
// as a synchronous build does (the longest step, and how many steps until the menu's and a
// run's clips are there); with a cache folder, the first launch (making and writing) and the
// second (reading back), against the one-go total; and the longest frame of a headless start
// from the loading scene to the menu.
//
//   bench_sounds [--rounds N]
//
// The cache lives in a fresh folder under $TMPDIR (or /tmp), removed at the end.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/runtime.h"
#include "procedural/sound_cache.h"
#include "procedural/sounds.h"
#include "scenes/scenes.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Steps {
    double totalMs = 0.0, longestMs = 0.0, medianMs = 0.0;
    int count = 0, untilMenu = -1, untilRun = -1;
};

// Steps the bank as the loading scene of a returning player does (the menu's clips first)
// until nothing is left.
Steps StepToTheEnd(scenes::SoundBank& bank) {
    Steps s;
    std::vector<double> each;
    for (;;) {
        const auto t = Clock::now();
        const bool did = bank.Step(scenes::SoundSet::Menu);
        const double ms = MsSince(t);
        if (!did) break;
        each.push_back(ms);
        s.totalMs += ms;
        s.longestMs = std::max(s.longestMs, ms);
        ++s.count;
        if (s.untilMenu < 0 && bank.Ready(scenes::SoundSet::Menu)) s.untilMenu = s.count;
        if (s.untilRun < 0 && bank.Ready(scenes::SoundSet::Run)) s.untilRun = s.count;
    }
    if (!each.empty()) {
        std::nth_element(each.begin(), each.begin() + long(each.size() / 2), each.end());
        s.medianMs = each[each.size() / 2];
    }
    return s;
}

void PrintSteps(const char* what, const Steps& s) {
    std::printf(
        "%-30s %4d steps, %7.1f ms in all, longest %5.2f ms, median %5.2f ms "
        "(menu ready after %d, a run's after %d)\n",
        what, s.count, s.totalMs, s.longestMs, s.medianMs, s.untilMenu, s.untilRun);
}

// One-go synthesis of every clip, the least of `rounds` for each; returns the total.
double OneGo(int rounds) {
    double total = 0.0;
    std::printf("one-go synthesis, least of %d:\n", rounds);
    for (int i = 0; i < scenes::kSoundCount; ++i) {
        double best = 1e30;
        for (int r = 0; r < rounds; ++r) {
            const auto t = Clock::now();
            scenes::SynthesizeSound(scenes::Sound(i));
            best = std::min(best, MsSince(t));
        }
        std::printf("  %-16s %7.2f ms\n", scenes::SoundName(scenes::Sound(i)), best);
        total += best;
    }
    std::printf("  %-16s %7.2f ms\n", "all", total);
    return total;
}

// A headless start of a returning player, loading scene to menu, at 60 frames a second.
void HeadlessStart() {
    rt::RuntimeOptions opt;
    opt.inMemoryStore = true;
    opt.synchronousLoads = true;
    rt::Runtime runtime(opt);
    runtime.store().SetInt("FirstLaunch", 1);
    scenes::RegisterAll(runtime.scenes);
    double longest = 0.0, rest = 0.0;
    uint64_t longestFrame = 0;
    auto t = Clock::now();
    runtime.scenes.LoadNow(scenes::kLoading);
    const double first = MsSince(t);
    const scenes::SoundBank& bank = scenes::GameSoundBank();
    std::string readyAtSwitch;
    for (int f = 0; f < 240; ++f) {
        const std::string before = runtime.scene().name();
        const std::string ready = std::string(bank.Ready(scenes::SoundSet::Menu) ? "" : "not ") +
                                  "the menu's, " +
                                  (bank.Ready(scenes::SoundSet::Run) ? "" : "not ") + "a run's";
        t = Clock::now();
        runtime.Frame(1.0 / 60, {});
        const double ms = MsSince(t);
        if (runtime.scene().name() != before && readyAtSwitch.empty()) readyAtSwitch = ready;
        if (ms > longest) {
            rest = std::max(rest, longest);
            longest = ms;
            longestFrame = runtime.time.frameCount();
        } else {
            rest = std::max(rest, ms);
        }
    }
    std::printf(
        "headless start, no cache:      loading scene built in %.1f ms; in 240 frames to %s the "
        "longest %.1f ms (frame %llu, the menu's build), the next %.1f ms; at the switch %s "
        "sounds were made\n",
        first, runtime.scene().name().c_str(), longest,
        static_cast<unsigned long long>(longestFrame), rest, readyAtSwitch.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    double rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--rounds" && i + 1 < argc) {
            if (!bench::ReadNumber("bench_sounds", k, argv[++i], rounds)) return 2;
        } else {
            std::fprintf(stderr, "usage: bench_sounds [--rounds N]\n");
            return 2;
        }
    }
    const double oneGo = OneGo(std::max(1, int(rounds)));

    {
        scenes::SoundBank bank;
        PrintSteps("step by step, no cache:", StepToTheEnd(bank));
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_sounds_" +
                               std::to_string(static_cast<long>(getpid()));
    double warmMs = 0.0;
    {
        scenes::SoundBank bank(folder);
        PrintSteps("first launch (make, write):", StepToTheEnd(bank));
    }
    {
        scenes::SoundBank bank(folder);
        const Steps s = StepToTheEnd(bank);
        PrintSteps("second launch (read back):", s);
        warmMs = s.totalMs;
        if (bank.loaded() != scenes::kSoundCount)
            std::printf("  only %d of %d clips were read back\n", bank.loaded(),
                        scenes::kSoundCount);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::printf("second launch / one-go synthesis: %.1f / %.1f ms = %.3f (goal <= 0.1)\n", warmMs,
                oneGo, warmMs / oneGo);
    HeadlessStart();
    return 0;
}
