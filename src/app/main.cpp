// Coop Dash: the executable. Parses the command line and runs a driver.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/frame_stats.h"
#include "app/options.h"
#include "app/windowed.h"
#include "bot/autoplay.h"
#include "common/event_log.h"
#include "platform/driver.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/PlayerMovement.h"
#include "scenes/scenes.h"

namespace {

int RunHeadlessMode(const app::Args& a) {
    rt::RuntimeOptions opt;
    opt.seed = a.seed;
    opt.storePath = a.store;
    opt.synchronousLoads = true;  // loads finish on a fixed frame: runs are reproducible
    rt::Runtime runtime(opt);
    // With no one to tap their close controls, shown ads end by themselves.
    if (!app::InstallAdService(runtime, a.ads, true)) return 2;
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
    rt::RecordingInput* recorder = nullptr;
    if (!a.record.empty()) {
        auto rec = std::make_unique<rt::RecordingInput>(std::move(input), a.record);
        if (!rec->ok()) {
            std::string why;
            rec->Finish(&why);
            std::fprintf(stderr, "coopdash: cannot write %s (%s)\n", a.record.c_str(), why.c_str());
            return 2;
        }
        recorder = rec.get();
        input = std::move(rec);
    }
    if (a.events) {
        events::SetSink([&runtime](const std::string& e) {
            std::fprintf(stderr, "%llu %.3f %s\n",
                         static_cast<unsigned long long>(runtime.time.frameCount()),
                         runtime.time.time(), e.c_str());
        });
    }
    // Statistics headless: the null renderer works out every frame as the GL one would.
    app::FrameStats stats;
    if (a.stats) {
        auto& null = runtime.SetService<rt::Renderer>(std::make_unique<rt::NullRenderer>());
        null.SetUiSource(rt::BuildUiLayers);
        auto last = std::chrono::steady_clock::now();
        runtime.draw = [&null, &runtime, &stats, last](rt::Scene& s) mutable {
            null.Render(s, runtime.screen.width, runtime.screen.height);
            const auto now = std::chrono::steady_clock::now();
            stats.Add(std::chrono::duration<double, std::milli>(now - last).count(), null.stats());
            last = now;
        };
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
    std::printf(
        "score %d, coins %d, game time %.3f s, time scale %.3f, frames %llu, ended by %s, scene "
        "%s\n",
        score, coins, runtime.time.time(), runtime.time.timeScale(),
        static_cast<unsigned long long>(ran), crashed ? "crash" : "limit",
        runtime.scene().name().c_str());
    if (a.stats) std::printf("%s\n", stats.Summary().c_str());
    if (std::string why; recorder && !recorder->Finish(&why)) {
        std::fprintf(stderr, "coopdash: the recording %s is incomplete (%s)\n", a.record.c_str(),
                     why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::Args a;
    if (!app::Parse(argc, argv, a)) return 2;
    if (!a.scene.empty() && !scenes::Known(a.scene)) {
        std::fprintf(stderr, "coopdash: --scene wants one of %s, not \"%s\"\n",
                     scenes::KnownList().c_str(), a.scene.c_str());
        return 2;
    }
    rt::RuntimeOptions opt;
    opt.seed = a.seed;
    opt.storePath = a.store;
    // The menu is not built yet: the game opens straight into a run.
    const std::string first = a.scene.empty() ? scenes::kGame : a.scene;
    if (!a.screenshot.empty()) {
        opt.synchronousLoads = true;
        return app::RunScreenshot(opt, first, a.frames, a.fixedDt > 0 ? a.fixedDt : 1.0 / 60,
                                  a.screenshot, a.replay, a.ads);
    }
    if (a.headless) return RunHeadlessMode(a);
    return app::RunWindowed(opt, first, a.ads, a.stats);
}
