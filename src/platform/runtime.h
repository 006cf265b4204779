#pragma once
// The runtime: one frame loop shared by every driver (window, headless, tests).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>

#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_loading.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/time.h"

namespace rt {

// A process-wide service (audio mixer, renderer, advertising service, ...).
class Service {
public:
    virtual ~Service() = default;
    // Called in the event phase of each frame, after the scene's trigger and UI events.
    virtual void DispatchEvents() {}
    // Called at the end of each frame, after drawing.
    virtual void EndFrame() {}
};

// The drawable area in pixels (the window, or the headless frame size).
struct ScreenInfo {
    int width = 540;
    int height = 960;
    float dpiScale = 1.0f;
};

struct RuntimeOptions {
    uint64_t seed = 0x5eed;
    std::string storePath;  // "" with inMemoryStore false: Store::DefaultPath()
    bool inMemoryStore = false;
    bool synchronousLoads = false;
    // The store file is opened on a thread of its own (a window opens meanwhile); the first
    // store() waits for it. Builds without threads open it at once.
    bool openStoreInBackground = false;
};

// What a frame did of note (a scene built or installed, uploads, a shader built): a few
// labelled durations in fixed storage, so that noting allocates nothing. Written on the frame
// thread only; cleared as each frame begins, read once it ends.
class FrameNotes {
public:
    static constexpr int kMax = 12;
    static constexpr int kLabel = 60;
    struct Note {
        char label[kLabel];
        double ms;
    };
    // Adds a note with a printf-style label (cut to kLabel); a full list keeps its first kMax.
    void Add(double ms, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Clear() { count_ = 0; }
    int size() const { return count_; }
    const Note& operator[](int i) const { return notes_[i]; }
    // "label 1.2 ms, label 3.4 ms" into out (size bytes, always terminated).
    void Format(char* out, size_t size) const;

private:
    Note notes_[kMax];
    int count_ = 0;
};

// Milliseconds since t, for a note.
inline double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

class Runtime {
public:
    explicit Runtime(const RuntimeOptions& options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Time time;
    Input input;
    Services services;
    SceneManager scenes{*this};
    ScreenInfo screen;
    Store& store();
    // What the last frame did of note.
    FrameNotes notes;

    // The running scene (an empty one until a scene is loaded).
    Scene& scene() { return *scene_; }
    bool hasScene() const { return scene_ != nullptr; }
    // How many scenes have been installed so far: changes whenever a new scene takes over.
    uint64_t scenesInstalled() const { return scenesInstalled_; }

    // One frame: input, pending starts, trigger events, per-frame steps, due sequences,
    // tweens and animation, end-of-frame destruction, a finished load, then drawing.
    void Frame(double lastFrameRealDuration, const InputFrame& input);

    // Drawing, set by the windowed driver (and the screenshot tool).
    std::function<void(Scene&)> draw;
    // Called after a new scene has replaced the old one.
    std::function<void(Scene&)> onSceneChanged;

    template <class T>
    T* service() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T& SetService(std::unique_ptr<T> s) {
        T& ref = *s;
        services_[typeid(T)] = std::move(s);
        return ref;
    }

    // Scene manager side: replaces the running scene whole.
    void InstallScene(std::unique_ptr<Scene> scene);

private:
    std::unique_ptr<Store> store_;
    std::thread storeOpening_;
    std::once_flag storeOpened_;
    std::unique_ptr<Scene> scene_;
    uint64_t scenesInstalled_ = 0;
    std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
};

}  // namespace rt
