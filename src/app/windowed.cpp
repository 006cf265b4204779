#include "app/windowed.h"

#include <chrono>
#include <cstdio>
#include <deque>

#include "app/frame_stats.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/driver.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "scenes/scenes.h"
#include "procedural/sounds.h"

namespace app {

namespace {

// Arrow keys and WASD play as swipes: a short synthesized drag, as a finger would make.
class KeySwipes {
public:
    void Feed(const rt::InputFrame& keys, const rt::ScreenInfo& screen) {
        struct Map {
            rt::Key a, b;
            Vector2 dir;
        } maps[] = {{rt::Key::Left, rt::Key::A, {-1, 0}},
                    {rt::Key::Right, rt::Key::D, {1, 0}},
                    {rt::Key::Up, rt::Key::W, {0, 1}},
                    {rt::Key::Down, rt::Key::S, {0, -1}}};
        for (const auto& m : maps) {
            if (keys.keysDown & (rt::KeyBit(m.a) | rt::KeyBit(m.b))) {
                const Vector2 at(screen.width * 0.5f, screen.height * 0.3f);
                rt::InputFrame down, move, up;
                down.mouseDown = down.mouseHeld = true;
                down.mousePosition = at;
                move.mouseHeld = true;
                move.mousePosition = at + m.dir * 80.0f;
                up.mouseUp = true;
                up.mousePosition = move.mousePosition;
                queued_.push_back(down);
                queued_.push_back(move);
                queued_.push_back(up);
            }
        }
    }
    // Merges a queued drag into the frame when the real pointer is idle.
    void Apply(rt::InputFrame& f) {
        if (queued_.empty() || f.mouseHeld || f.mouseDown || f.mouseUp || !f.touches.empty())
            return;
        const rt::InputFrame& q = queued_.front();
        f.mouseDown = q.mouseDown;
        f.mouseHeld = q.mouseHeld;
        f.mouseUp = q.mouseUp;
        f.mousePosition = q.mousePosition;
        queued_.pop_front();
    }

private:
    std::deque<rt::InputFrame> queued_;
};

// Escape and P press the pause button, or the resume control while paused: the same
// handlers as the on-screen controls.
void PressPauseOrResume(rt::Scene& scene) {
    for (const char* name : {"PauseButton", "Resume"}) {
        rt::GameObject* o = scene.Find(name);
        if (o == nullptr) continue;
        if (auto* b = o->GetComponent<rt::Button>(); b && b->interactable()) {
            b->Click();
            return;
        }
    }
}

}  // namespace

bool InstallAdService(rt::Runtime& runtime, const std::string& adSettings, bool autoClose) {
    rt::AdSettings settings;
    settings.autoClose = autoClose;
    std::string err;
    if (!rt::AdSettings::Parse(adSettings, settings, &err)) {
        std::fprintf(stderr, "coopdash: %s\n", err.c_str());
        return false;
    }
    runtime.SetService(std::make_unique<rt::AdService>(runtime, settings));
    return true;
}

int RunWindowed(const rt::RuntimeOptions& options, const std::string& firstScene,
                const std::string& adSettings, bool printStats) {
    std::string err;
    auto window = rt::Window::Create(rt::WindowOptions{}, &err);
    if (!window) {
        std::fprintf(stderr, "coopdash: %s; run with --headless to play without one\n",
                     err.c_str());
        return 1;
    }
    auto renderer = rt::GlRenderer::Create(&err);
    if (!renderer) {
        std::fprintf(stderr, "coopdash: cannot draw (%s); run with --headless\n", err.c_str());
        return 1;
    }
    {
        rt::Runtime runtime(options);
        if (!InstallAdService(runtime, adSettings, false)) return 2;
        auto& mixer = runtime.SetService(std::make_unique<rt::AudioMixer>());
        scenes::SetUpGameMixer(mixer);
        FrameStats stats;
        bool overlay = false;
        renderer->SetUiSource([&](rt::Scene& s, std::vector<rt::UiLayer>& out) {
            rt::BuildUiLayers(s, out);
            if (overlay) stats.AppendOverlay(out, runtime.screen.width, runtime.screen.height);
        });
        rt::GlRenderer* gl = renderer.get();
        runtime.SetService<rt::Renderer>(std::move(renderer));
        rt::Window* win = window.get();
        runtime.draw = [gl, win](rt::Scene& scene) {
            gl->Render(scene, win->drawableWidth(), win->drawableHeight());
            win->Swap();
        };
        scenes::RegisterAll(runtime.scenes);
        window->FillScreenInfo(runtime.screen);
        runtime.scenes.LoadNow(firstScene);

        rt::FrameLimiter limiter(runtime.time.targetFrameRate());
        KeySwipes keys;
        double last = 1.0 / 60;
        for (;;) {
            rt::InputFrame f = window->PollEvents();
            if (f.quit) break;
            window->FillScreenInfo(runtime.screen);
            if (f.keysDown & rt::KeyBit(rt::Key::F11)) window->ToggleFullscreen();
            if (f.keysDown & rt::KeyBit(rt::Key::F3)) overlay = !overlay;
            // Not behind a full-screen ad: resuming there would run the game under it.
            const rt::AdService* ads = runtime.service<rt::AdService>();
            if ((f.keysDown & (rt::KeyBit(rt::Key::Escape) | rt::KeyBit(rt::Key::P))) &&
                !(ads && ads->showingFullScreen()))
                PressPauseOrResume(runtime.scene());
            keys.Feed(f, runtime.screen);
            keys.Apply(f);
            const auto t0 = std::chrono::steady_clock::now();
            runtime.Frame(last, f);
            stats.Add(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count(),
                gl->stats());
            limiter.setTargetFps(runtime.time.targetFrameRate());
            last = limiter.Wait();
        }
        if (printStats) std::printf("%s\n", stats.Summary().c_str());
    }
    return 0;
}

int RunScreenshot(const rt::RuntimeOptions& options, const std::string& firstScene,
                  uint64_t frames, double fixedDt, const std::string& path,
                  const std::string& replay, const std::string& adSettings) {
    std::unique_ptr<rt::InputSource> input;
    if (!replay.empty()) {
        std::string err;
        input = rt::LoadRecording(replay, &err);
        if (!input) {
            std::fprintf(stderr, "coopdash: %s\n", err.c_str());
            return 2;
        }
    }
    rt::Runtime runtime(options);
    if (!InstallAdService(runtime, adSettings, false)) return 2;
    scenes::RegisterAll(runtime.scenes);
    runtime.scenes.LoadNow(firstScene);
    rt::HeadlessOptions ho;
    ho.frames = frames == 0 ? 1 : frames;
    ho.fixedDt = fixedDt;
    rt::RunHeadless(runtime, input.get(), ho);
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
