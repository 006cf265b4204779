#pragma once
// The desktop window: an SDL2 window with a GL context, its events as input snapshots, and a
// frame limiter.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/input.h"
#include "platform/runtime.h"

struct SDL_Window;
union SDL_Event;

namespace rt {

struct WindowOptions {
    std::string title = "Coop Dash";
    int width = 540;  // in screen points; the drawable may be larger on high-DPI screens
    int height = 960;
    bool resizable = true;
    bool hidden = false;
    bool fullscreen = false;
    bool vsync = false;
    bool desktopGL = false;  // ask for 3.3 core first (ES 3.0 is the default first choice)
};

class Window {
public:
    // Initialises SDL video and opens the window with an OpenGL ES 3.0 context, or a 3.3 core
    // context when ES is refused. Null with a one-line reason when there is no display.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Collects the events since the last call into one frame's input.
    InputFrame PollEvents();
    void Swap();
    // Makes this window's GL context the current one (the renderer draws into the current one).
    void MakeCurrent();
    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    void SetTitle(const std::string& title);

    int drawableWidth() const { return drawW_; }
    int drawableHeight() const { return drawH_; }
    float dpiScale() const;
    // Writes the drawable size into the runtime's screen description.
    void FillScreenInfo(ScreenInfo& screen) const;
    bool glES() const { return es_; }

    // Event translation, exposed for tests: window points to pixels, bottom-left origin.
    Vector2 PointToPixels(float x, float y) const;

private:
    Window() = default;
    void RefreshSize();
    bool NextEvent(SDL_Event& e);
    bool EndsPressOfThisFrame(const SDL_Event& e, const InputFrame& f) const;
    // Drops the touches that ended last frame; the others stand still until an event moves them.
    void AgeTouches();
    // Takes one event into the frame's input and what the window holds, by its kind.
    void TakeEvent(const SDL_Event& e, InputFrame& f);
    void OnWindowEvent(const SDL_Event& e, InputFrame& f);
    void OnMouseButton(const SDL_Event& e, InputFrame& f);
    void OnFingerDown(const SDL_Event& e);
    void OnFingerMotion(const SDL_Event& e);
    void OnFingerUp(const SDL_Event& e);
    void OnKey(const SDL_Event& e, InputFrame& f);
    // Touches and keys held when the player turns away will never see their release.
    void GoneAway(InputFrame& f);
    // Writes what is held now into the frame: the mouse, the keys, the touches by finger.
    void WriteHeld(InputFrame& f) const;
    // A touch's place, from SDL's 0..1 of the window to pixels, bottom-left origin.
    Vector2 FingerPos(float x, float y) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool es_ = true;
    bool fullscreen_ = false;
    int drawW_ = 0, drawH_ = 0;
    int winW_ = 0, winH_ = 0;
    bool mouseHeld_ = false;
    Vector2 mousePos_{0.0f};
    uint32_t keysHeld_ = 0;
    struct Finger {
        int id;
        Vector2 pos;
        TouchPhase phase;
    };
    std::unordered_map<int64_t, Finger> fingers_;
    std::unique_ptr<SDL_Event> deferred_;  // read first by the next PollEvents
    static int openWindows_;
};

// Sleeps so that frames come no faster than the target rate; returns the real duration of the
// frame that just ended, in seconds.
class FrameLimiter {
public:
    explicit FrameLimiter(int targetFps = 60);
    void setTargetFps(int fps) { fps_ = fps; }
    double Wait();

private:
    int fps_;
    uint64_t last_;
};

}  // namespace rt
