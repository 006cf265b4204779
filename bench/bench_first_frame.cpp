// How soon the first frame is on screen: starts the game in a window (SDL's offscreen driver
// unless SDL_VIDEODRIVER says otherwise) into its loading scene with a fresh saved progress,
// again and again, and prints what each start's --timings said and the median, least and
// most. Pin it with taskset to measure on a given number of cores; the game inherits that.
//
//   bench_first_frame [--runs N] [--frames F] [--game PATH]
//
// The game is the coopdash beside this program unless --game names another.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

struct Options {
    double runs = 10;
    double frames = 200;
    std::string game;
};

struct Start {
    double firstFrameMs = -1.0, cpuMs = -1.0, longestLoadFrameMs = -1.0;
};

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string BesideThisProgram(const std::string& name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    std::string dir(self, static_cast<size_t>(n));
    return dir.substr(0, dir.find_last_of('/') + 1) + name;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (i + 1 >= argc) return false;
        if (k == "--game") {
            o.game = argv[++i];
        } else if (k == "--runs" || k == "--frames") {
            if (!bench::ReadNumber("bench_first_frame", k, argv[++i],
                                   k == "--runs" ? o.runs : o.frames))
                return false;
        } else {
            return false;
        }
    }
    if (o.game.empty()) o.game = BesideThisProgram("coopdash");
    return o.runs >= 1 && o.frames >= 1;
}

// One start of the game; false when it did not say when its first frame was drawn.
bool StartOnce(const Options& o, const std::string& store, Start& s) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((store + suffix).c_str());
    const std::string cmd = Quoted(o.game) + " --timings --frames " +
                            std::to_string(static_cast<long>(o.frames)) + " --store " +
                            Quoted(store) + " --sound-cache off 2>/dev/null";
    FILE* out = popen(cmd.c_str(), "r");
    if (out == nullptr) return false;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::sscanf(line, "timings: first frame drawn %lf ms after start (%lf ms", &s.firstFrameMs,
                    &s.cpuMs);
        std::sscanf(line, "timings: longest frame while a scene loaded %lf", &s.longestLoadFrameMs);
    }
    return pclose(out) == 0 && s.firstFrameMs >= 0.0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fprintf(stderr, "usage: bench_first_frame [--runs N] [--frames F] [--game PATH]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* tmp = std::getenv("TMPDIR");
    const std::string store = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_first_frame." +
                              std::to_string(getpid()) + ".db";
    std::vector<double> firsts, cpus;
    double longestLoad = 0.0;
    const int runs = static_cast<int>(opt.runs);
    for (int i = 0; i < runs; ++i) {
        Start s;
        if (!StartOnce(opt, store, s)) {
            std::fprintf(stderr, "bench_first_frame: %s did not report its first frame\n",
                         opt.game.c_str());
            return 1;
        }
        std::printf("start %2d: first frame %.1f ms (%.1f ms of processor time)\n", i + 1,
                    s.firstFrameMs, s.cpuMs);
        firsts.push_back(s.firstFrameMs);
        cpus.push_back(s.cpuMs);
        longestLoad = std::max(longestLoad, s.longestLoadFrameMs);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((store + suffix).c_str());
    const auto [lo, hi] = std::minmax_element(firsts.begin(), firsts.end());
    std::printf(
        "first frame over %d starts: median %.1f ms, least %.1f, most %.1f; processor time "
        "median %.1f ms; longest frame while a scene loaded %.1f ms\n",
        runs, Median(firsts), *lo, *hi, Median(cpus), longestLoad);
    std::printf("goal: first frame within 150 ms (median): %s\n",
                Median(firsts) <= 150.0 ? "met" : "missed");
    return 0;
}
