#pragma once
// Scene registry and background loading.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace rt {

// Whether work may go to other threads (scene loads, asset building). A browser build
// without threads builds a scene in the frame that asks for it instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kWorkerThreads = false;
#else
inline constexpr bool kWorkerThreads = true;
#endif

class Scene;
class Runtime;

// Builds a scene's objects. It may run on a loader thread: it touches only the scene it
// builds and reports its progress from 0 to 1.
using SceneBuilder = std::function<void(Scene& scene, const std::function<void(float)>& progress)>;

class LoadOperation {
public:
    // Runs from 0 to 0.9 while loading; 0.9 once built, until the scene takes over.
    float progress() const { return progress_.load(); }
    // True once the new scene has replaced the old one.
    bool isDone() const { return done_.load(); }
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    std::string name_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> built_{false};
    std::atomic<bool> done_{false};
    std::unique_ptr<Scene> scene_;
    std::thread worker_;
};

class SceneManager {
public:
    explicit SceneManager(Runtime& rt) : runtime_(rt) {}
    ~SceneManager();
    void Register(const std::string& name, SceneBuilder builder);
    bool Has(const std::string& name) const { return builders_.count(name) != 0; }
    // Starts building the scene in the background; an unknown name returns null.
    std::shared_ptr<LoadOperation> LoadSceneAsync(const std::string& name);
    // Builds on the calling thread instead (tests, headless runs: keeps runs reproducible).
    bool synchronous = false;
    // Called on the frame thread in each frame once a background load is built, before it
    // replaces the running scene; the switch waits until it returns true (a window puts the
    // new scene's meshes and textures on the GPU here, a little each frame).
    std::function<bool(Scene& next)> beforeSwitch;
    // Frame phase: a finished load replaces the current scene; true when it did.
    bool ApplyFinishedLoad();
    // Builds and installs a scene at once (the first scene of the app, tests).
    Scene& LoadNow(const std::string& name);
    // Waits for the load under way to be built and installs it (a window's first scene,
    // built while the window opens). Does nothing without one.
    void FinishPending();
    const std::shared_ptr<LoadOperation>& pending() const { return pending_; }

private:
    // `onFrameThread`: the build is noted as the frame's work.
    std::unique_ptr<Scene> Build(const std::string& name, LoadOperation* op, bool onFrameThread);
    bool Install(bool waitForSwitch);
    Runtime& runtime_;
    std::map<std::string, SceneBuilder> builders_;
    std::shared_ptr<LoadOperation> pending_;
};

}  // namespace rt
