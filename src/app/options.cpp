// The executable's command line.
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game_scene/DailyRun.h"

namespace app {

namespace {

// Limits that keep a run finite and every value in range of the type it lands in.
constexpr uint64_t kMaxFrames = 1'000'000'000'000ull;
// About 115 days; bounds both --seconds and --bot-quits-after.
constexpr double kMaxSeconds = 1e7;
constexpr double kMaxFixedDt = 1.0;

// A whole decimal number that fits in 64 bits: digits only, no sign, no exponent.
bool ParseWhole(const char* s, uint64_t& out) {
    // strtoull would skip leading blanks and take a sign, turning "-1" into 18446744073709551615.
    // Asking for a digit first stops both, and the empty string as well.
    if (*s < '0' || *s > '9') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number. The return value alone cannot tell: 18446744073709551615 is both the
    // largest valid number and the overflow result.
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 10);
    // Text left over, as in "12x", is refused. `out` is written only after this test, so a bad
    // value leaves the default in place.
    if (errno == ERANGE || *end != '\0') return false;
    out = v;
    return true;
}

// A finite decimal number.
bool ParseReal(const char* s, double& out) {
    // Unlike ParseWhole, this writes `out` even when it fails, so a caller must not use the value
    // after false.
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s, &end);
    // "1e3" passes as 1000. "1e400" fails by ERANGE, while "inf" and "nan" are read by strtod
    // without error and are stopped by isfinite.
    return end != s && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

// The result is false in every case, so that Parse can report and leave in one statement.
bool Refuse(const std::string& option, const char* wants, const char* value) {
    std::fprintf(stderr, "coopdash: %s wants %s, not \"%s\"\n", option.c_str(), wants, value);
    return false;
}

// "WxH" with both sides whole numbers from 16 to 8192.
bool ParseSize(const char* s, int& w, int& h) {
    // For "540x960" the first number stops at the x and the second is read from just behind it.
    char* end = nullptr;
    const long a = std::strtol(s, &end, 10);
    if (end == s || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    const long b = std::strtol(rest, &end, 10);
    // The range is tested while the sides are still long, before they are narrowed to int. A
    // number too big for long comes back as LONG_MAX and fails here too, so errno need not be
    // read. w and h change only when both sides are good.
    if (end == rest || *end != '\0' || a < 16 || b < 16 || a > 8192 || b > 8192) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

// Help goes to stdout because it was asked for; complaints about options go to stderr.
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
        "  --bot                 let the bot play the whole app (taps and swipes)\n"
        "  --record FILE         write the input of every frame to FILE\n"
        "  --replay FILE         play recorded input back\n"
        "  --events              print the run's events (lane changes, coins, blocks...) to "
        "stderr\n"
        "  --stats               print frame times, draw calls and triangles at exit\n"
        "  --screenshot FILE     write frame N (--frames) as a PNG and exit\n"
        "  --ads SETTINGS        advertising service: fill=0..1,latency=S,late=S,auto-close=0|1,\n"
        "                        countdown=S,duration=S,fault=none|never-loads|fails-every-load|\n"
        "                        closed-before-earned|earned-after-closed (S: seconds, at most\n"
        "                        3600)\n"
        "  --size WxH            window or frame size in pixels (default 540x960)\n"
        "  --runs N              stop once the bot has played N runs to the end\n"
        "  --bot-quits-after S   the bot stops steering S seconds into each run\n"
        "  --bot-input HOW       the bot plays by pointer (the default), keys or pad\n"
        "  --timings             print the time to the first drawn frame and the longest frames\n"
        "  --sound-cache DIR|off keep the made sounds in DIR (also $COOPDASH_SOUND_CACHE;\n"
        "                        default $XDG_CACHE_HOME/coopdash), or nowhere\n"
        "  --daily               the first run lays the day's road (the daily run)\n"
        "  --date YYYY-MM-DD     play that day instead of today (UTC)\n"
        "  --ghost FILE          race a shared daily try of today in the daily runs\n"
        "  --write-ghost FILE    write today's best daily try for sharing, and exit\n");
}

// Reads the options from left to right, so a repeated one takes its last value. The first bad
// option ends the parse and leaves `a` partly filled, so `a` is to be used only after true. Apart
// from numbers, sizes, dates and the --bot-input words, values are checked where they are used:
// the scene name in main, the ad settings when the service is installed.
bool Parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        // Takes the next argument as the option's value and moves the loop's own index past it, so
        // it is not read as an option. The value may itself start with dashes: "--record --bot"
        // records to a file named "--bot" and does not turn the bot on.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "coopdash: %s needs a value\n", k.c_str());
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (k == "--headless") {
            a.headless = true;
        } else if (k == "--events") {
            a.events = true;
        } else if (k == "--bot") {
            a.bot = true;
        } else if (k == "--timings") {
            a.timings = true;
        } else if (k == "--size") {
            if (!value(v)) return false;
            if (!ParseSize(v, a.width, a.height)) {
                std::fprintf(stderr, "coopdash: --size wants WxH from 16 to 8192, not \"%s\"\n", v);
                return false;
            }
        } else if (k == "--daily") {
            a.daily = true;
        } else if (k == "--date") {
            // Parsed only to check it; the text is what is kept, and main parses it again.
            daily::Date d;
            if (!value(v)) return false;
            if (!daily::ParseDate(v, d)) return Refuse(k, "a calendar day as YYYY-MM-DD", v);
            a.date = v;
        } else if (k == "--bot-input") {
            if (!value(v)) return false;
            const std::string how = v;
            if (how != "pointer" && how != "keys" && how != "pad")
                return Refuse(k, "pointer, keys or pad", v);
            a.botInput = how;
        } else if (k == "--ghost" || k == "--write-ghost") {
            if (!value(v)) return false;
            // An empty name means "not given" to main, so accepting one would silently ignore the
            // option.
            if (*v == '\0') return Refuse(k, "a file name", v);
            (k == "--ghost" ? a.ghost : a.writeGhost) = v;
        } else if (k == "--stats") {
            a.stats = true;
        } else if (k == "--help" || k == "-h") {
            Usage();
            // Leaves the program at once with success. Options after --help are not looked at, but
            // a bad one before it has already been refused.
            std::exit(0);
        } else if (k == "--frames") {
            if (!value(v)) return false;
            // ParseWhole lets through anything up to 2^64 - 1, hence the separate upper limit.
            if (!ParseWhole(v, a.frames) || a.frames > kMaxFrames)
                return Refuse(k, "a whole number of frames from 0 to 10^12", v);
        } else if (k == "--seed") {
            if (!value(v)) return false;
            // Every 64-bit value is a valid seed, so there is no range to test.
            if (!ParseWhole(v, a.seed))
                return Refuse(k, "a whole number from 0 to 18446744073709551615", v);
            // Tells a seed that was given from the default, even when the two are equal.
            a.seedGiven = true;
        } else if (k == "--seconds") {
            if (!value(v)) return false;
            if (!ParseReal(v, a.seconds) || a.seconds < 0 || a.seconds > kMaxSeconds)
                return Refuse(k, "a number of seconds from 0 to 10^7", v);
        } else if (k == "--fixed-dt") {
            if (!value(v)) return false;
            // Zero is refused because a fixedDt of 0 stands for "not given", for which RunToTheEnd
            // steps by 1/60.
            if (!ParseReal(v, a.fixedDt) || !(a.fixedDt > 0) || a.fixedDt > kMaxFixedDt)
                return Refuse(k, "a step in seconds above 0 and at most 1", v);
        } else if (k == "--runs") {
            // Read as 64 bits and tested before the cast: 10^9 fits in a 32-bit int, whose largest
            // value is 2147483647.
            uint64_t runs = 0;
            if (!value(v)) return false;
            if (!ParseWhole(v, runs) || runs > 1'000'000'000)
                return Refuse(k, "a whole number of runs from 0 to 10^9", v);
            a.runs = static_cast<int>(runs);
        } else if (k == "--bot-quits-after") {
            if (!value(v)) return false;
            if (!ParseReal(v, a.botQuitsAfter) || a.botQuitsAfter < 0 ||
                a.botQuitsAfter > kMaxSeconds)
                return Refuse(k, "a number of seconds from 0 to 10^7", v);
        } else if (k == "--store" || k == "--scene" || k == "--record" || k == "--replay" ||
                   k == "--screenshot" || k == "--ads" || k == "--sound-cache") {
            if (!value(v)) return false;
            if (*v == '\0') return Refuse(k, "a non-empty value", v);
            // k is the same throughout, so exactly one of these assignments runs.
            if (k == "--store") a.store = v;
            if (k == "--scene") a.scene = v;
            if (k == "--record") a.record = v;
            if (k == "--replay") a.replay = v;
            if (k == "--screenshot") a.screenshot = v;
            if (k == "--ads") a.ads = v;
            if (k == "--sound-cache") a.soundCache = v;
        } else {
            // There are no positional arguments, so a bare word ends up here as well.
            std::fprintf(stderr, "coopdash: unknown option %s (try --help)\n", k.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace app
