#include "app/windowed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/controls.h"
#include "app/frame_stats.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/driver.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "procedural/sounds.h"
#include "procedural/warmup.h"
#include "scenes/scenes.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;
// Set during static initialisation, so without a call to MarkStart times still count from about
// the program's launch.
Clock::time_point g_start = Clock::now();

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// --timings: when the first frame was on screen, and for each scene load the frames drawn
// while it was built and the frame that switched to it.
struct FrameTimings {
    // Filled over several Add calls: building frames, the switch, then the frame after it.
    // firstFrame stays -1 when that next frame is already loading another scene, since only the
    // last entry is ever completed.
    struct Load {
        std::string scene;
        int frames = 0;
        double longestBuilding = 0.0;  // ms, frames before the switch
        double switchFrame = 0.0;      // ms
        double firstFrame = -1.0;      // ms, the new scene's first frame (its starts run)
        bool done = false;
    };
    double firstFrameMs = -1.0;
    double firstFrameCpuMs = 0.0;
    double longestOther = 0.0;
    uint64_t frames = 0;
    std::vector<Load> loads;

    // Puts each frame in one bucket. After the very first frame, times of 5, 7 and 12 ms with
    // `loading` true, the last also `switched`, then 9 ms without loading, give a load with frames
    // 3, longestBuilding 7, switchFrame 12 and firstFrame 9, and leave longestOther alone.
    // `loading` must describe the state before the frame ran, or the switching frame would pass
    // for an ordinary one.
    void Add(double ms, bool loading, const std::string& scene, bool switched) {
        if (firstFrameMs < 0.0) {
            firstFrameMs = MsSince(g_start);
            firstFrameCpuMs = 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
            return;  // the first frame is reported on its own
        }
        ++frames;
        if (!loading && !loads.empty() && loads.back().firstFrame < 0.0) {
            loads.back().firstFrame = ms;
            return;
        }
        if (!loading) {
            longestOther = std::max(longestOther, ms);
            return;
        }
        if (loads.empty() || loads.back().done) loads.push_back({scene});
        Load& l = loads.back();
        ++l.frames;
        if (switched) {
            l.switchFrame = ms;
            l.done = true;
        } else {
            l.longestBuilding = std::max(l.longestBuilding, ms);
        }
    }
    void Print() const {
        // The processor time of every thread by then tells a busy machine from a slow start.
        std::printf("timings: first frame drawn %.1f ms after start (%.1f ms of processor time)\n",
                    firstFrameMs, firstFrameCpuMs);
        double building = 0.0, switching = 0.0;
        for (const Load& l : loads) {
            std::printf(
                "timings: %s loaded over %d frames, longest %.1f ms, the switch %.1f ms, its "
                "first frame %.1f ms\n",
                l.scene.c_str(), l.frames, l.longestBuilding, l.switchFrame, l.firstFrame);
            building = std::max(building, l.longestBuilding);
            switching = std::max({switching, l.switchFrame, l.firstFrame});
        }
        std::printf(
            "timings: longest frame while a scene loaded %.1f ms, longest switch or first frame "
            "%.1f ms, longest other frame %.1f ms (%llu frames)\n",
            building, switching, longestOther, static_cast<unsigned long long>(frames));
    }
};

}  // namespace

void MarkStart() {
    g_start = Clock::now();
}

GameWindow::GameWindow() = default;
GameWindow::~GameWindow() = default;

void GameWindow::SetUpAudio(rt::Runtime& runtime) {
    mixer_ =
        &runtime.SetService(std::make_unique<rt::AudioMixer>(rt::AudioMixer::Mode::Device, true));
    scenes::SetUpGameMixer(*mixer_);
}

bool GameWindow::Open(rt::Runtime& runtime, const rt::WindowOptions& options, UiSource ui,
                      std::string* error) {
    std::string err;
    window_ = rt::Window::Create(options, &err);
    if (!window_) {
        if (error) *error = err;
        return false;
    }
    auto renderer = rt::GlRenderer::Create(&err);
    if (!renderer) {
        if (error) *error = "cannot draw (" + err + ")";
        return false;
    }
    runtime.scenes.FinishPending();
    renderer->SetUiSource(std::move(ui));
    rt::GlRenderer* gl = renderer.get();
    gl_ = gl;
    runtime.SetService<rt::Renderer>(std::move(renderer));
    rt::Window* win = window_.get();
    runtime.draw = [gl, win, &runtime](rt::Scene& scene) {
        gl->Render(scene, win->drawableWidth(), win->drawableHeight());
        const auto t = Clock::now();
        win->Swap();
        // A CPU rasterizer finishes the frame's pixels here.
        if (const double ms = MsSince(t); ms >= 1.0) runtime.notes.Add(ms, "swap");
    };
    // The frame that puts the last piece on the GPU does not switch as well: the switch frame
    // has the new scene's first draw to do.
    runtime.scenes.beforeSwitch =
        [gl, prepared = static_cast<const rt::Scene*>(nullptr)](rt::Scene& next) mutable {
            if (prepared == &next) {
                prepared = nullptr;
                return true;
            }
            if (gl->Prepare(next, kPrepareMsPerFrame)) prepared = &next;
            return false;
        };
    window_->FillScreenInfo(runtime.screen);
    return true;
}

void GameWindow::AfterFrame(rt::Runtime& runtime) {
    // The sound card, the sounds and the common font sizes come once the first frame is up,
    // while the loading scene shows: nothing then competes with the first frame.
    if (!warmup_) {
        if (mixer_) mixer_->OpenDevice();
        const float canvasScale = rt::Canvas::ScaleWithScreen(
            Vector2(runtime.screen.width, runtime.screen.height), Vector2(1080.0f, 1920.0f), 0.5f);
        warmup_ = std::make_unique<procedural::AssetWarmup>(rt::kWorkerThreads, canvasScale);
    }
    if (warmup_->done()) return;
    const auto t = Clock::now();
    warmup_->Step();
    if (const double ms = MsSince(t); ms >= 0.1) runtime.notes.Add(ms, "%s", kWarmupNote);
}

int RunWindowed(const rt::RuntimeOptions& options, const SessionOptions& so) {
    rt::WindowOptions wo;
    if (so.width > 0 && so.height > 0) {
        wo.width = so.width;
        wo.height = so.height;
    }
    GameWindow game;
    rt::RuntimeOptions ro = options;
    ro.openStoreInBackground = true;  // while the window opens
    rt::Runtime runtime(ro);
    scenes::RegisterAll(runtime.scenes);
    // Services are in place before the first scene builds on the loader thread: a builder
    // may look them up.
    game.SetUpAudio(runtime);
    runtime.screen.width = wo.width;
    runtime.screen.height = wo.height;
    Session session(runtime, so, Mode::Window);
    if (!session.Begin()) return 2;

    FrameStats stats;
    bool overlay = false;
    auto ui = [&](rt::Scene& s, std::vector<rt::UiLayer>& out) {
        rt::BuildUiLayers(s, out);
        if (overlay) stats.AppendOverlay(out, runtime.screen.width, runtime.screen.height);
    };
    std::string err;
    if (!game.Open(runtime, wo, ui, &err)) {
        std::fprintf(stderr, "coopdash: %s; run with --headless to play without one\n",
                     err.c_str());
        return 1;
    }
    rt::Window* window = &game.window();
    rt::FrameLimiter limiter(runtime.time.targetFrameRate());
    KeySwipes keys;
    FrameTimings timings;
    double last = 1.0 / 60;
    while (!session.Done()) {
        rt::InputFrame f = window->PollEvents();
        if (f.quit) break;
        window->FillScreenInfo(runtime.screen);
        if (f.keysDown & rt::KeyBit(rt::Key::F11)) window->ToggleFullscreen();
        if (f.keysDown & rt::KeyBit(rt::Key::F3)) overlay = !overlay;
        PressPauseKeys(f, runtime);
        keys.Feed(f, runtime);
        keys.Apply(f);
        f = session.Next(f);
        const auto& load = runtime.scenes.pending();
        const bool loading = load && !load->isDone();
        const std::string loadingScene = loading ? load->sceneName() : std::string();
        const uint64_t installed = runtime.scenesInstalled();
        const auto t0 = Clock::now();
        runtime.Frame(so.fixedDt > 0 ? so.fixedDt : last, f);
        stats.Add(MsSince(t0), game.renderer().stats(), &runtime.notes, runtime.time.frameCount());
        if (so.timings)
            timings.Add(MsSince(t0), loading, loadingScene, runtime.scenesInstalled() != installed);
        game.AfterFrame(runtime);
        limiter.setTargetFps(runtime.time.targetFrameRate());
        last = limiter.Wait();
    }
    if (so.timings) timings.Print();
    if (so.stats) std::printf("%s\n%s", stats.Summary().c_str(), stats.LongestReport().c_str());
    if (!session.Finish()) return 1;
    return 0;
}

int RunScreenshot(const rt::RuntimeOptions& options, const SessionOptions& so,
                  const std::string& path) {
    rt::RuntimeOptions opt = options;
    // Keeps the progress of a load from depending on thread timing.
    opt.synchronousLoads = true;
    rt::Runtime runtime(opt);
    scenes::RegisterAll(runtime.scenes);
    SessionOptions limits = so;
    // A run without a limit would have nothing to stop it, so one frame is played.
    if (!HasLimit(limits)) limits.frames = 1;
    Session session(runtime, limits, Mode::Screenshot);
    if (!session.Begin()) return 2;
    session.RunToTheEnd();
    // A failed session ends here, before any picture is written.
    if (!session.Finish()) return 1;
    std::string err;
    if (!rt::RenderSceneToPng(runtime, path, runtime.screen.width, runtime.screen.height, &err,
                              rt::BuildUiLayers)) {
        std::fprintf(stderr, "coopdash: no picture (%s)\n", err.c_str());
        return 1;
    }
    std::printf("wrote %s (frame %llu)\n", path.c_str(),
                static_cast<unsigned long long>(runtime.time.frameCount()));
    return 0;
}

}  // namespace app
