// The executable's command line.
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace app {

namespace {

bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end != s && *end == '\0';
}

}  // namespace

void Usage() {
    std::printf(
        "usage: coopdash [options]\n"
        "  --headless            run without a window or sound\n"
        "  --frames N            stop after N frames\n"
        "  --seconds S           stop after S seconds of game time\n"
        "  --fixed-dt D          feed every frame a real duration of D seconds\n"
        "  --seed N              seed the random generator (reproducible runs)\n"
        "  --store PATH          keep saved progress in PATH (also $COOPDASH_STORE)\n"
        "  --scene NAME          start in scene NAME instead of the loading scene\n"
        "  --bot                 let the autoplay bot swipe\n"
        "  --record FILE         write the input of every frame to FILE\n"
        "  --replay FILE         play recorded input back\n"
        "  --events              print the run's events (lane changes, coins, blocks...) to stderr\n"
        "  --screenshot FILE     write frame N (--frames) as a PNG and exit\n"
        "  --ads SETTINGS        advertising service: fill=0..1,latency=S,late=S,auto-close=0|1,\n"
        "                        countdown=S,duration=S,fault=none|never-loads|fails-every-load|\n"
        "                        closed-before-earned|earned-after-closed\n");
}

bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "coopdash: %s needs a value\n", k.c_str());
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        double d = 0;
        if (k == "--headless") {
            a.headless = true;
        } else if (k == "--events") {
            a.events = true;
        } else if (k == "--bot") {
            a.bot = true;
        } else if (k == "--help" || k == "-h") {
            Usage();
            std::exit(0);
        } else if (k == "--frames" || k == "--seconds" || k == "--fixed-dt" || k == "--seed") {
            if (!value(v)) return false;
            if (!ParseNumber(v, d) || d < 0) {
                std::fprintf(stderr, "coopdash: %s wants a number >= 0, not \"%s\"\n", k.c_str(), v);
                return false;
            }
            if (k == "--frames") a.frames = static_cast<uint64_t>(d);
            if (k == "--seconds") a.seconds = d;
            if (k == "--fixed-dt") a.fixedDt = d;
            if (k == "--seed") {
                a.seed = static_cast<uint64_t>(d);
                a.seedGiven = true;
            }
        } else if (k == "--store" || k == "--scene" || k == "--record" || k == "--replay" ||
                   k == "--screenshot" || k == "--ads") {
            if (!value(v)) return false;
            if (k == "--store") a.store = v;
            if (k == "--scene") a.scene = v;
            if (k == "--record") a.record = v;
            if (k == "--replay") a.replay = v;
            if (k == "--screenshot") a.screenshot = v;
            if (k == "--ads") a.ads = v;
        } else {
            std::fprintf(stderr, "coopdash: unknown option %s (try --help)\n", k.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace app
