// The SDL2 window, its GL context and its events.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "platform/window.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
// Compiles in LoadGlxForEpoxy, which Create calls once a context is current.
#define COOPDASH_GLX_FOR_EPOXY 1
#endif
#if defined(__unix__)
#include <unistd.h>

#include <cstdio>
// Compiles in the body of StderrHold, which needs dup and dup2; elsewhere the class does nothing.
#define COOPDASH_HOLD_STDERR 1
#endif

namespace rt {

// Windows that got past the display check in Create. Each one owes a single
// SDL_QuitSubSystem(SDL_INIT_VIDEO), which its destructor pays.
int Window::openWindows_ = 0;

// Turns stick positions into one press per push. `pressed` is the caller's memory between calls:
// while it is set the answer is 0, until both axes are back within kRest. From rest, (0.6, 0.1)
// returns the bit of Right, (0.9, 0.0) then returns 0, and (0.2, 0.1) clears `pressed` but still
// returns 0. Swinging from right to up without passing the middle presses nothing new.
uint32_t StickPress(float x, float y, uint32_t& pressed) {
    // The gap between the two limits keeps a stick trembling around 0.5 from pressing over and
    // over.
    constexpr float kPress = 0.5f;  // past this along the dominant axis, a direction presses
    constexpr float kRest = 0.3f;   // within this on both axes, the stick may press again
    const float ax = std::fabs(x), ay = std::fabs(y);
    if (pressed != 0) {
        if (ax <= kRest && ay <= kRest) pressed = 0;
        return 0;
    }
    // Beyond this line the larger axis is past 0.5, so the sign tests below do not meet a zero.
    if (std::max(ax, ay) <= kPress) return 0;
    // A diagonal counts as sideways: lane changes are the moves most often made.
    const Pad d = ax >= ay ? (x > 0 ? Pad::Right : Pad::Left) : (y > 0 ? Pad::Up : Pad::Down);
    pressed = PadBit(d);
    return pressed;
}

namespace {

// Gives the bit position of a key in keysDown and keysHeld_, or -1 for a key the game does not
// use. Scancodes name the place on the keyboard, so W, A, S and D keep their shape on other
// layouts.
int KeyIndex(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_LEFT:
            return static_cast<int>(Key::Left);
        case SDL_SCANCODE_RIGHT:
            return static_cast<int>(Key::Right);
        case SDL_SCANCODE_UP:
            return static_cast<int>(Key::Up);
        case SDL_SCANCODE_DOWN:
            return static_cast<int>(Key::Down);
        case SDL_SCANCODE_W:
            return static_cast<int>(Key::W);
        case SDL_SCANCODE_A:
            return static_cast<int>(Key::A);
        case SDL_SCANCODE_S:
            return static_cast<int>(Key::S);
        case SDL_SCANCODE_D:
            return static_cast<int>(Key::D);
        case SDL_SCANCODE_ESCAPE:
            return static_cast<int>(Key::Escape);
        case SDL_SCANCODE_P:
            return static_cast<int>(Key::P);
        case SDL_SCANCODE_SPACE:
            return static_cast<int>(Key::Space);
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return static_cast<int>(Key::Enter);
        case SDL_SCANCODE_F3:
            return static_cast<int>(Key::F3);
        case SDL_SCANCODE_F11:
            return static_cast<int>(Key::F11);
        case SDL_SCANCODE_TAB:
            return static_cast<int>(Key::Tab);
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return static_cast<int>(Key::Shift);
        default:
            return -1;
    }
}

// Must run before SDL_CreateWindow, which picks the window's pixel format from these values. The
// reset drops what an earlier try asked for.
void SetContextAttributes(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    // ES 3.0 or desktop core 3.3.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Keeps what the display libraries write to stderr while SDL looks for a display (Wayland's
// client library complains when it finds none), so that "no display" stays one line. Passed
// on when a display is found.
class StderrHold {
public:
    // Points descriptor 2 at a temporary file. If any step fails, Close undoes the others and
    // file_ stays null, so that stderr goes on as before and Release has nothing to do.
    StderrHold() {
#ifdef COOPDASH_HOLD_STDERR
        // Text buffered earlier belongs to the real stderr, not to the file.
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) Close();
#endif
    }
    // Covers a way out that did not call Release; after an explicit Release it finds file_ null
    // and does nothing.
    ~StderrHold() {
        Release(true);
    }
    // A copy would close the same file and descriptor a second time.
    StderrHold(const StderrHold&) = delete;
    StderrHold& operator=(const StderrHold&) = delete;

    // Gives stderr back, writing what was held to it when `passOn`.
    void Release(bool passOn) {
#ifdef COOPDASH_HOLD_STDERR
        // Null when the hold never started or was already released, so a second call has no
        // effect.
        if (file_ == nullptr) return;
        std::fflush(stderr);
        // Has to come before the loop below, which would otherwise write into the very file it
        // reads.
        dup2(saved_, STDERR_FILENO);
        if (passOn) {
            // The descriptor shares its offset with file_, so the held writes left it at the end.
            std::rewind(file_);
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) std::fwrite(buf, 1, n, stderr);
        }
        Close();
#else
        (void)passOn;
#endif
    }

private:
#ifdef COOPDASH_HOLD_STDERR
    // Copes with a half-made hold from the constructor. Resetting both members is what turns later
    // calls of Release into no-ops.
    void Close() {
        if (saved_ >= 0) close(saved_);
        if (file_) std::fclose(file_);
        saved_ = -1;
        file_ = nullptr;
    }
    std::FILE* file_ = nullptr;
    // Duplicate of the real stderr, -1 while there is none.
    int saved_ = -1;
#endif
};

#ifdef COOPDASH_GLX_FOR_EPOXY
// libepoxy asks at every GL function's first call whether the context is GLX, and while no
// GLX library is loaded each asking searches the library folders for one (an EGL context,
// SDL's offscreen and Wayland drivers): 100-odd searches, a dozen milliseconds at start.
// With the GLX library loaded it finds no GLX context at once and goes on to EGL.
void LoadGlxForEpoxy() {
    // RTLD_NOLOAD only finds a library the process already has; then there is nothing left to
    // load.
    for (const char* lib : {"libGLX.so.1", "libGL.so.1"})
        if (dlopen(lib, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD) != nullptr) return;
    dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);  // kept to the end; none is fine too
}
#endif

// The game controllers, shared by the windows: SDL's controller subsystem is the process's.
struct Controller {
    SDL_GameController* handle = nullptr;
    uint32_t buttons = 0;      // bit per Pad
    float x = 0.0f, y = 0.0f;  // the left stick, y up
    uint32_t stick = 0;        // the direction the stick pressed, until it comes back to the middle
};
// Keyed by instance id, which the button, axis and removal events carry; a device index can shift
// as controllers come and go.
std::map<SDL_JoystickID, Controller> controllers;
// A window is entered only after its SDL_InitSubSystem succeeded, so each entry owes one
// SDL_QuitSubSystem.
std::set<const Window*> padWindows;  // the windows that hold the controller subsystem

// Gives the bit position of a button in the Pad masks, or -1 for one the game does not use, which
// TakePadEvent then drops.
int PadIndex(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return static_cast<int>(Pad::A);
        case SDL_CONTROLLER_BUTTON_B:
            return static_cast<int>(Pad::B);
        case SDL_CONTROLLER_BUTTON_START:
            return static_cast<int>(Pad::Start);
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return static_cast<int>(Pad::Up);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return static_cast<int>(Pad::Down);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return static_cast<int>(Pad::Left);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return static_cast<int>(Pad::Right);
        default:
            return -1;
    }
}

void OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller present at the start can arrive twice, from the loop in OpenControllers and
    // from SDL's own "added" event; the second is ignored.
    if (id < 0 || controllers.count(id) != 0) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (c == nullptr) {
        // Said once per run, however many controllers fail.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "coopdash: a game controller would not open: %s\n",
                         SDL_GetError());
        told = true;
        return;
    }
    controllers[id].handle = c;
}

// Starts the controller subsystem for the window and opens the controllers present.
void OpenControllers(const Window* w) {
    // A failure leaves the window usable without controllers. It is then missing from padWindows,
    // and CloseControllers knows there is no subsystem start to undo.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        static bool told = false;
        if (!told) std::fprintf(stderr, "coopdash: no game controllers: %s\n", SDL_GetError());
        told = true;
        return;
    }
    padWindows.insert(w);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
}

// Undoes OpenControllers for one window, and does nothing for a window that never got the
// subsystem. The handles are shared, so they close only when the last window leaves, and before
// the subsystem that owns them stops.
void CloseControllers(const Window* w) {
    if (padWindows.erase(w) == 0) return;
    if (padWindows.empty()) {
        for (auto& kv : controllers) SDL_GameControllerClose(kv.second.handle);
        controllers.clear();
    }
    // SDL counts the starts, so other windows keep the subsystem running.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Takes a controller event into the frame; false when the event is not one.
bool TakePadEvent(const SDL_Event& e, InputFrame& f) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index; in the other controller events it is the instance
            // id.
            if (!padWindows.empty()) OpenController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Erasing the entry also drops its held buttons, so nothing stays pressed on a
            // controller that is gone. Removing one that was never opened does not set padRemoved.
            if (auto it = controllers.find(e.cdevice.which); it != controllers.end()) {
                SDL_GameControllerClose(it->second.handle);
                controllers.erase(it);
                f.padRemoved = true;
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = controllers.find(e.cbutton.which);
            const int b = PadIndex(e.cbutton.button);
            if (it == controllers.end() || b < 0) return true;
            const uint32_t bit = 1u << b;
            if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                // padDown collects this frame's presses and is not cleared by a release, while
                // `buttons` carries the state from frame to frame.
                f.padDown |= bit;
                it->second.buttons |= bit;
            } else {
                it->second.buttons &= ~bit;
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = controllers.find(e.caxis.which);
            if (it == controllers.end()) return true;
            Controller& c = it->second;
            // The axis runs from -32768 to 32767, so its lowest value divides to slightly under -1
            // and needs the clamp.
            const float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                c.x = v;
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                c.y = -v;  // SDL's stick y points down
            else
                return true;
            // An event brings one axis only; the other keeps its last value, so StickPress judges
            // the whole position.
            f.padDown |= StickPress(c.x, c.y, c.stick);
            return true;
        }
        default:
            return false;
    }
}

// Writes what the controllers hold now into the frame.
void WritePadsHeld(InputFrame& f) {
    // Starting from padDown makes a button pressed and released within one frame count as held for
    // that frame.
    uint32_t held = f.padDown;
    // All controllers merge into one mask. A stick direction counts as held until StickPress sees
    // the stick back in the middle.
    for (auto& kv : controllers) held |= kv.second.buttons | kv.second.stick;
    f.padHeld = held;
    f.padAttached = !controllers.empty();
}

// Buttons held when the player turns away may never see their release.
void ForgetPadButtons() {
    for (auto& kv : controllers) kv.second.buttons = 0;
}

}  // namespace

// Starts the video subsystem, makes sure there is a display, then opens a window with a context
// and lastly the controllers. On failure it returns null and puts the reason in `error` if one was
// given. Once the Window object exists, its destructor cleans up whatever was reached.
std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
        if (error) *error = what;
        return nullptr;
    };
    // Has to exist before SDL starts looking for a display.
    StderrHold held;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // The returned error tells the story, so the held text is dropped.
        held.Release(false);
        return fail(std::string("no display: ") + SDL_GetError());
    }
    // With no X11 or Wayland display SDL falls back to a driver that shows nothing: a window
    // meant to be seen is then no window. Hidden windows, or those drivers asked for by name,
    // are fine.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !o.hidden &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // No Window exists yet, so no destructor would balance the start above.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        held.Release(false);
        return fail("no display: no X11 or Wayland display found");
    }
    held.Release(true);
    std::unique_ptr<Window> w(new Window());
    ++openWindows_;  // the destructor balances the video subsystem from here on
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string lastError;
    // The kind asked for comes first and the other is the fallback: with desktopGL false, ES is
    // tried and then core.
    const bool order[2] = {!o.desktopGL, o.desktopGL};
    for (bool es : order) {
        SetContextAttributes(es);
        // Made anew for each try, since the attributes take effect when the window is created.
        // Sizes of 0 or less become 1.
        w->window_ =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, o.width), std::max(1, o.height), flags);
        if (w->window_ == nullptr) {
            // Copied at once, because later SDL calls may overwrite the message.
            lastError = SDL_GetError();
            continue;
        }
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_ != nullptr) {
            w->es_ = es;
            break;
        }
        lastError = SDL_GetError();
        SDL_DestroyWindow(w->window_);
        // Keeps the destructor from destroying this window again if no try succeeds.
        w->window_ = nullptr;
    }
    // Returning destroys `w`, which gives the video subsystem back.
    if (w->context_ == nullptr) return fail("cannot open a window with OpenGL: " + lastError);
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
#ifdef COOPDASH_GLX_FOR_EPOXY
    LoadGlxForEpoxy();
#endif
    // Applies to the current context, so it has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);  // a refusal is harmless
    w->fullscreen_ = o.fullscreen;
    // PointToPixels and FingerPos scale by these sizes, so they must be known before the first
    // events are taken.
    w->RefreshSize();
    OpenControllers(w.get());
    return w;
}

// Goes backwards through Create: controllers, context, window, subsystem. The null checks let it
// run on a Window whose creation failed halfway.
Window::~Window() {
    CloseControllers(this);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (openWindows_ > 0) {
        --openWindows_;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Reads the size in window points, which mouse events use, and in pixels, which drawing uses; on a
// dense display they differ. If the drawable size comes back empty, the point size stands in.
void Window::RefreshSize() {
    SDL_GetWindowSize(window_, &winW_, &winH_);
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    if (drawW_ <= 0 || drawH_ <= 0) {
        drawW_ = winW_;
        drawH_ = winH_;
    }
}

// Pixels per point: 1600 pixels across an 800 point window give 2. A width of 0 gives 1 instead of
// a division by zero.
float Window::dpiScale() const {
    return winW_ > 0 ? static_cast<float>(drawW_) / static_cast<float>(winW_) : 1.0f;
}

void Window::FillScreenInfo(ScreenInfo& s) const {
    s.width = drawW_;
    s.height = drawH_;
    s.dpiScale = dpiScale();
}

// Goes from window points with y down to pixels with y up. In an 800x600 window drawn at
// 1600x1200, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
Vector2 Window::PointToPixels(float x, float y) const {
    const float sx = winW_ > 0 ? static_cast<float>(drawW_) / static_cast<float>(winW_) : 1.0f;
    const float sy = winH_ > 0 ? static_cast<float>(drawH_) / static_cast<float>(winH_) : 1.0f;
    return Vector2(x * sx, static_cast<float>(drawH_) - y * sy);
}

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

// GL calls go to the thread's current context, so this is needed before drawing when several
// windows are open.
void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

// fullscreen_ changes only if SDL agreed, so a refused switch can be tried again. The sizes are
// read at once instead of waiting for the resize event.
void Window::ToggleFullscreen() {
    const bool on = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = on;
    RefreshSize();
}

// The event put off by the last PollEvents goes first, since it is older than anything still in
// SDL's queue.
bool Window::NextEvent(SDL_Event& e) {
    if (deferred_) {
        e = *deferred_;
        deferred_.reset();
        return true;
    }
    return SDL_PollEvent(&e) != 0;
}

// True for a release whose press was taken in this same frame. For the mouse, mouseDown is set
// only in the current frame; for a finger, the phase stays Began until the next AgeTouches.
bool Window::EndsPressOfThisFrame(const SDL_Event& e, const InputFrame& f) const {
    if (e.type == SDL_MOUSEBUTTONUP) return e.button.button == SDL_BUTTON_LEFT && f.mouseDown;
    if (e.type != SDL_FINGERUP) return false;
    auto it = fingers_.find(static_cast<int64_t>(e.tfinger.fingerId));
    return it != fingers_.end() && it->second.phase == TouchPhase::Began;
}

// Builds one frame of input: ages the touches, takes events until the queue is empty or a release
// must wait, then adds what is still held. For a click that starts and ends between two calls, the
// first frame has mouseDown and mouseHeld, the next has mouseUp with mouseHeld false.
InputFrame Window::PollEvents() {
    InputFrame f;
    AgeTouches();
    SDL_Event e;
    while (NextEvent(e)) {
        // A press that ends in the frame it began (a quick tap on a slow frame) ends in the
        // next one, so that the game sees it held for one frame.
        if (EndsPressOfThisFrame(e, f)) {
            // Stopping here leaves the later events in SDL's queue, so their order is kept.
            deferred_ = std::make_unique<SDL_Event>(e);
            break;
        }
        TakeEvent(e, f);
    }
    WriteHeld(f);
    WritePadsHeld(f);
    return f;
}

// Runs before the new events: touches reported as Ended or Canceled last frame go, the rest become
// Stationary until an event says otherwise. Run after them, it would wipe out this frame's Began
// and Ended.
void Window::AgeTouches() {
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            it = fingers_.erase(it);
        } else {
            it->second.phase = TouchPhase::Stationary;
            ++it;
        }
    }
}

void Window::TakeEvent(const SDL_Event& e, InputFrame& f) {
    if (TakePadEvent(e, f)) return;
    switch (e.type) {
        case SDL_QUIT:
            f.quit = true;
            break;
        case SDL_WINDOWEVENT:
            OnWindowEvent(e, f);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            GoneAway(f);
            break;
        case SDL_MOUSEMOTION:
            mousePos_ =
                PointToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            OnMouseButton(e, f);
            break;
        case SDL_FINGERDOWN:
            OnFingerDown(e);
            break;
        case SDL_FINGERMOTION:
            OnFingerMotion(e);
            break;
        case SDL_FINGERUP:
            OnFingerUp(e);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(e, f);
            break;
        default:
            break;
    }
}

void Window::OnWindowEvent(const SDL_Event& e, InputFrame& f) {
    if (e.window.event == SDL_WINDOWEVENT_CLOSE) f.quit = true;
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
        RefreshSize();
    // Releases may go elsewhere once the focus is lost, so held input is dropped now.
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
        e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        GoneAway(f);
    }
}

// Any button updates the position, but only the left one counts as a press.
void Window::OnMouseButton(const SDL_Event& e, InputFrame& f) {
    mousePos_ = PointToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    if (e.button.button != SDL_BUTTON_LEFT) return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        f.mouseDown = true;
    else
        f.mouseUp = true;
    // Lasts across frames, unlike the two marks in the frame.
    mouseHeld_ = down;
}

void Window::OnFingerDown(const SDL_Event& e) {
    int id = 0;  // the lowest number no finger holds
    // With 0 and 2 in use, 0 is found taken, 1 is free, and the break leaves before ++id runs. A
    // finger lifted this frame keeps its number until AgeTouches erases it.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& kv : fingers_)
            if (kv.second.id == id) taken = true;
        if (!taken) break;
    }
    fingers_[static_cast<int64_t>(e.tfinger.fingerId)] =
        Finger{id, FingerPos(e.tfinger.x, e.tfinger.y), TouchPhase::Began};
}

void Window::OnFingerMotion(const SDL_Event& e) {
    auto it = fingers_.find(static_cast<int64_t>(e.tfinger.fingerId));
    if (it == fingers_.end()) return;
    it->second.pos = FingerPos(e.tfinger.x, e.tfinger.y);
    // Began and Ended stay as they are; turning them into Moved would hide the start or end of the
    // touch from the game.
    if (it->second.phase == TouchPhase::Stationary) it->second.phase = TouchPhase::Moved;
}

// The entry stays in the map so that this frame can report the end; the next AgeTouches erases it.
void Window::OnFingerUp(const SDL_Event& e) {
    auto it = fingers_.find(static_cast<int64_t>(e.tfinger.fingerId));
    if (it == fingers_.end()) return;
    it->second.pos = FingerPos(e.tfinger.x, e.tfinger.y);
    it->second.phase = TouchPhase::Ended;
}

void Window::OnKey(const SDL_Event& e, InputFrame& f) {
    const int k = KeyIndex(e.key.keysym.scancode);
    if (k < 0) return;
    // The masks have 32 bits, so the Key values used in KeyIndex must stay below 32.
    const uint32_t bit = 1u << k;
    if (e.type == SDL_KEYDOWN) {
        // Auto-repeat is no new press, though it does keep the key marked as held.
        if (!e.key.repeat) f.keysDown |= bit;
        keysHeld_ |= bit;
    } else {
        keysHeld_ &= ~bit;
    }
}

// Ends input whose release may never arrive. Touches become Canceled, not Ended, so the game can
// tell them from a real lift; they are reported once and then erased.
void Window::GoneAway(InputFrame& f) {
    for (auto& kv : fingers_) kv.second.phase = TouchPhase::Canceled;
    keysHeld_ = 0;
    ForgetPadButtons();
    f.away = true;
}

void Window::WriteHeld(InputFrame& f) const {
    f.mouseHeld = mouseHeld_;
    f.mousePosition = mousePos_;
    // A key pressed and released within one frame still shows as held for that frame.
    f.keysHeld = keysHeld_ | f.keysDown;
    for (auto& kv : fingers_)
        f.touches.push_back(Touch{kv.second.id, kv.second.pos, kv.second.phase});
    // The map is ordered by SDL's finger ids; the game gets the touches by their small numbers
    // instead.
    std::sort(f.touches.begin(), f.touches.end(),
              [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });
}

// Finger positions come as fractions of the window with y down. At 1600x1200 pixels, (0.25, 0.25)
// becomes (400, 900).
Vector2 Window::FingerPos(float x, float y) const {
    return Vector2(x * static_cast<float>(drawW_), (1.0f - y) * static_cast<float>(drawH_));
}

// last_ holds raw steady_clock ticks, so the first Wait measures from construction.
FrameLimiter::FrameLimiter(int targetFps)
    : fps_(targetFps),
      last_(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

// Waits until 1/fps_ seconds after the previous return and gives the seconds since then. At 60 fps
// the target is about 16.7 ms on: it sleeps to about 15.7 ms and yields through the rest. With
// fps_ at 0 or less it only measures. A late frame is not made up for, because the next target
// counts from the actual time.
double FrameLimiter::Wait() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::time_point(clock::duration(static_cast<clock::rep>(last_)));
    if (fps_ > 0) {
        const auto target = start + std::chrono::duration_cast<clock::duration>(
                                        std::chrono::duration<double>(1.0 / fps_));
        // Sleep most of the way, then spin the last stretch for an even pace.
        const auto early = target - std::chrono::milliseconds(1);
        if (clock::now() < early) std::this_thread::sleep_until(early);
        while (clock::now() < target) std::this_thread::yield();
    }
    // One reading serves both the result and the next start, so no time is lost between frames.
    const auto now = clock::now();
    last_ = static_cast<uint64_t>(now.time_since_epoch().count());
    return std::chrono::duration<double>(now - start).count();
}

}  // namespace rt
