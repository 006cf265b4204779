#pragma once
// The windowed driver and the screenshot tool, on the shared frame loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/runtime.h"
#include "platform/ui_draw.h"
#include "platform/window.h"

namespace rt {
class AudioMixer;
class GlRenderer;
}  // namespace rt

namespace procedural {
class AssetWarmup;
}

namespace app {

// The windowed game's frames without their input and pacing: the window and its GL renderer,
// a scene built in the background put on the GPU a slice a frame before it switches, and the
// sound card and the asset warm-up once the first frame is up. bench_app draws through it too.
// Made before the runtime: the window outlives the runtime and its renderer.
class GameWindow {
public:
    using UiSource = std::function<void(rt::Scene&, std::vector<rt::UiLayer>&)>;
    // How long a frame may spend putting the next scene on the GPU.
    static constexpr double kPrepareMsPerFrame = 4.0;
    // The label of the warm-up's part of a frame.
    static constexpr const char* kWarmupNote = "asset warm-up";

    GameWindow();
    ~GameWindow();
    // The game's mixer on the sound card, left closed until the first frame is up; set up
    // before the first scene builds (a builder may look it up).
    void SetUpAudio(rt::Runtime& runtime);
    // Opens the window and its renderer, installs the first scene under way, and draws the
    // runtime's frames from then on; false with the reason in `error`.
    bool Open(rt::Runtime& runtime, const rt::WindowOptions& options, UiSource ui,
              std::string* error);
    // After each frame: once the first is up, opens the sound card and starts the warm-up;
    // without threads, one piece of it a frame (noted as the frame's work).
    void AfterFrame(rt::Runtime& runtime);
    rt::Window& window() { return *window_; }
    rt::GlRenderer& renderer() { return *gl_; }

private:
    std::unique_ptr<rt::Window> window_;
    rt::GlRenderer* gl_ = nullptr;  // owned by the runtime
    rt::AudioMixer* mixer_ = nullptr;
    std::unique_ptr<procedural::AssetWarmup> warmup_;
};

// Notes the moment the process started, for --timings; called first thing in main.
void MarkStart();

// Runs the game in a window with sound until it is closed or a limit of the session is
// reached. Returns the exit code; with no display it prints one line pointing to --headless
// and returns 1.
int RunWindowed(const rt::RuntimeOptions& options, const SessionOptions& session);

// Runs the session headless at a fixed step (frame 1 unless a limit says otherwise), then
// draws the last frame offscreen and writes it as a PNG.
int RunScreenshot(const rt::RuntimeOptions& options, const SessionOptions& session,
                  const std::string& path);

}  // namespace app
