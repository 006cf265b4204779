// Coop Dash: the executable. Parses the command line and runs a driver.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/frame_stats.h"
#include "app/options.h"
#include "app/session.h"
#include "app/windowed.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/sound_cache.h"
#include "procedural/sounds.h"
#include "scenes/scenes.h"

namespace {

// Zero and empty values pass through unchanged and mean "not set" to the session. The store, date,
// ghost, sound cache and screenshot options are not copied, since main uses them itself. The seed
// goes both here, where the bot takes it, and into the runtime's options.
app::SessionOptions ToSession(const app::Args& a) {
    app::SessionOptions o;
    o.firstScene = a.scene;
    o.frames = a.frames;
    o.seconds = a.seconds;
    o.fixedDt = a.fixedDt;
    o.seed = a.seed;
    o.runs = a.runs;
    o.letGoAfter = a.botQuitsAfter;
    o.bot = a.bot;
    o.botInput = a.botInput;
    o.events = a.events;
    o.timings = a.timings;
    o.record = a.record;
    o.replay = a.replay;
    o.width = a.width;
    o.height = a.height;
    o.ads = a.ads;
    o.stats = a.stats;
    o.daily = a.daily;
    return o;
}

// Returns the exit code: 2 when the session cannot begin, 1 when the recording could not be
// completed, 0 otherwise.
int RunHeadlessMode(const rt::RuntimeOptions& options, app::SessionOptions so) {
    rt::RuntimeOptions opt = options;
    opt.synchronousLoads = true;  // loads finish on a fixed frame: runs are reproducible
    rt::Runtime runtime(opt);
    scenes::RegisterAll(runtime.scenes);
    // RunToTheEnd loops until a limit is met, so a run without one gets 600 frames, 10 s of steps
    // at the default 1/60. A --runs count is a limit only when the bot plays.
    if (!app::HasLimit(so)) so.frames = 600;
    // Statistics headless: the null renderer works out every frame as the GL one would.
    app::FrameStats stats;
    if (so.stats) {
        auto& null = runtime.SetService<rt::Renderer>(std::make_unique<rt::NullRenderer>());
        null.SetUiSource(rt::BuildUiLayers);
        // The lambda keeps its own copy of this time and moves it on at each draw, which is why it
        // is mutable. A sample therefore spans from the end of one draw to the end of the next,
        // game update included, and the first one also takes in the session's set-up.
        auto last = std::chrono::steady_clock::now();
        runtime.draw = [&null, &runtime, &stats, last](rt::Scene& s) mutable {
            null.Render(s, runtime.screen.width, runtime.screen.height);
            const auto now = std::chrono::steady_clock::now();
            stats.Add(std::chrono::duration<double, std::milli>(now - last).count(), null.stats());
            last = now;
        };
    }
    app::Session session(runtime, so, app::Mode::Headless);
    if (!session.Begin()) return 2;
    session.PrintSummary(session.RunToTheEnd());
    if (so.stats) std::printf("%s\n", stats.Summary().c_str());
    return session.Finish() ? 0 : 1;
}

// Writes today's best daily try from the store to `file`.
int WriteGhost(const rt::RuntimeOptions& options, const std::string& file) {
    // Only the store is needed here, so no scenes are registered and no session is made.
    rt::Runtime runtime(options);
    std::string error;
    if (!daily::WriteTodaysGhost(runtime.store(), daily::FormatDate(daily::Today()), file,
                                 &error)) {
        std::fprintf(stderr, "coopdash: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", file.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::MarkStart();
    app::Args a;
    if (!app::Parse(argc, argv, a)) return 2;
    // Parse accepts any non-empty scene name; whether it exists is checked here, before anything
    // is loaded.
    if (!a.scene.empty() && !scenes::Known(a.scene)) {
        std::fprintf(stderr, "coopdash: --scene wants one of %s, not \"%s\"\n",
                     scenes::KnownList().c_str(), a.scene.c_str());
        return 2;
    }
    // Comes ahead of the ghost steps below, as both ask daily::Today() for their day.
    daily::Date date;
    if (daily::ParseDate(a.date, date)) daily::FixDate(date);
    scenes::GameSoundBank().SetCache(scenes::sound_cache::Choose(a.soundCache));
    rt::RuntimeOptions opt;
    opt.seed = a.seed;
    opt.storePath = a.store;
    // --screenshot wins when --headless is given too.
    const app::Mode mode = !a.screenshot.empty() ? app::Mode::Screenshot
                           : a.headless          ? app::Mode::Headless
                                                 : app::Mode::Window;
    if (!a.writeGhost.empty()) return WriteGhost(opt, a.writeGhost);
    if (!a.ghost.empty()) {
        // A ghost that cannot be raced leaves the game as it is: the runs go on without it.
        std::string error;
        if (!daily::LoadSharedGhost(a.ghost, daily::FormatDate(daily::Today()), &error))
            std::fprintf(stderr, "coopdash: %s; the daily runs race no shared ghost\n",
                         error.c_str());
    }
    // Notes are warnings about ignored flags: they go to stderr and the run continues.
    const app::SessionOptions so = ToSession(a);
    for (const std::string& note : app::FlagNotes(so, mode))
        std::fprintf(stderr, "coopdash: %s\n", note.c_str());
    switch (mode) {
        case app::Mode::Screenshot:
            return app::RunScreenshot(opt, so, a.screenshot);
        case app::Mode::Headless:
            return RunHeadlessMode(opt, so);
        case app::Mode::Window:
            break;
    }
    return app::RunWindowed(opt, so);
}
