// Coop Dash: the executable. Parses the command line and runs a driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/windowed.h"
#include "common/event_log.h"
#include "platform/driver.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "bot/autoplay.h"
#include "scenes/scenes.h"

namespace {

struct Args {
    bool headless = false;
    uint64_t frames = 0;
    double seconds = 0.0;
    double fixedDt = 0.0;
    uint64_t seed = 0x5eed;
    bool seedGiven = false;
    std::string store;
    std::string scene;
    std::string record;
    std::string replay;
    bool bot = false;
    bool events = false;
    std::string screenshot;
};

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
        "  --screenshot FILE     write frame N (--frames) as a PNG and exit\n");
}

bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end != s && *end == '\0';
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
                   k == "--screenshot") {
            if (!value(v)) return false;
            if (k == "--store") a.store = v;
            if (k == "--scene") a.scene = v;
            if (k == "--record") a.record = v;
            if (k == "--replay") a.replay = v;
            if (k == "--screenshot") a.screenshot = v;
        } else {
            std::fprintf(stderr, "coopdash: unknown option %s (try --help)\n", k.c_str());
            return false;
        }
    }
    return true;
}

int RunHeadlessMode(const Args& a) {
    rt::RuntimeOptions opt;
    opt.seed = a.seed;
    opt.storePath = a.store;
    opt.synchronousLoads = true;  // loads finish on a fixed frame: runs are reproducible
    rt::Runtime runtime(opt);
    scenes::RegisterAll(runtime.scenes);
    runtime.scenes.LoadNow(a.scene.empty() ? scenes::kLoading : a.scene);

    std::unique_ptr<rt::InputSource> input;
    if (!a.replay.empty()) {
        std::string err;
        input = rt::LoadRecording(a.replay, &err);
        if (!input) {
            std::fprintf(stderr, "coopdash: %s\n", err.c_str());
            return 2;
        }
    }
    if (a.bot && !input) input = std::make_unique<AutoplayBot>();
    if (!a.record.empty()) {
        auto rec = std::make_unique<rt::RecordingInput>(std::move(input), a.record);
        if (!rec->ok()) {
            std::fprintf(stderr, "coopdash: cannot write %s\n", a.record.c_str());
            return 2;
        }
        input = std::move(rec);
    }
    if (a.events) {
        events::SetSink([&runtime](const std::string& e) {
            std::fprintf(stderr, "%llu %.3f %s\n",
                         static_cast<unsigned long long>(runtime.time.frameCount()),
                         runtime.time.time(), e.c_str());
        });
    }
    rt::HeadlessOptions ho;
    ho.frames = a.frames;
    ho.gameSeconds = a.seconds;
    ho.fixedDt = a.fixedDt > 0 ? a.fixedDt : 1.0 / 60;
    if (ho.frames == 0 && ho.gameSeconds == 0) ho.frames = 600;
    // A run ends at the crash; the limits end a run that is still going.
    auto runner = [&runtime]() -> PlayerMovement* {
        rt::GameObject* p = runtime.scene().Find("Player");
        return p ? p->GetComponent<PlayerMovement>() : nullptr;
    };
    bool crashed = false;
    int score = 0, coins = 0;
    uint64_t ran = rt::RunHeadless(runtime, input.get(), ho, [&] {
        if (PlayerMovement* p = runner()) {
            score = p->numberOfPlayScore;
            coins = p->numberOfCoins;
            if (p->isSmash && a.bot) crashed = true;
        }
        return crashed;
    });
    std::printf("score %d, coins %d, game time %.3f s, time scale %.3f, frames %llu, ended by %s, scene %s\n",
                score, coins, runtime.time.time(), runtime.time.timeScale(),
                static_cast<unsigned long long>(ran), crashed ? "crash" : "limit",
                runtime.scene().name().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!Parse(argc, argv, a)) return 2;
    rt::RuntimeOptions opt;
    opt.seed = a.seed;
    opt.storePath = a.store;
    // The menu is not built yet: the game opens straight into a run.
    const std::string first = a.scene.empty() ? scenes::kGame : a.scene;
    if (!a.screenshot.empty()) {
        opt.synchronousLoads = true;
        return app::RunScreenshot(opt, first, a.frames, a.fixedDt > 0 ? a.fixedDt : 1.0 / 60,
                                  a.screenshot, a.replay);
    }
    if (a.headless) return RunHeadlessMode(a);
    return app::RunWindowed(opt, first);
}
