#include "app/windowed.h"

#include <cstdio>

#include "app/controls.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/driver.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "scenes/scenes.h"
#include "procedural/sounds.h"

namespace app {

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
                const std::string& adSettings) {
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
        renderer->SetUiSource(rt::BuildUiLayers);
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
        app::KeySwipes keys;
        double last = 1.0 / 60;
        for (;;) {
            rt::InputFrame f = window->PollEvents();
            if (f.quit) break;
            window->FillScreenInfo(runtime.screen);
            if (f.keysDown & rt::KeyBit(rt::Key::F11)) window->ToggleFullscreen();
            if (f.keysDown & (rt::KeyBit(rt::Key::Escape) | rt::KeyBit(rt::Key::P)))
                PressPauseOrResume(runtime);
            keys.Feed(f, runtime.screen);
            keys.Apply(f);
            runtime.Frame(last, f);
            limiter.setTargetFps(runtime.time.targetFrameRate());
            last = limiter.Wait();
        }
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
