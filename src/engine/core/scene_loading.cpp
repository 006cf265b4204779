#include "platform/scene_loading.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace rt {

namespace {

// A scene's canvases register with its UI system only when it goes live.
bool HasCanvas(const Scene& scene) {
    for (const Component* c : scene.allComponents())
        if (c != nullptr && c->kind() == ComponentKind::Canvas) return true;
    return false;
}

}  // namespace

SceneManager::~SceneManager() {
    if (pending_ && pending_->worker_.joinable()) pending_->worker_.join();
}

void SceneManager::Register(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

std::unique_ptr<Scene> SceneManager::Build(const std::string& name, LoadOperation* op,
                                           bool onFrameThread) {
    const auto t = std::chrono::steady_clock::now();
    auto scene = std::make_unique<Scene>(runtime_, name);
    auto progress = [op](float p) {
        if (op) op->progress_.store(std::clamp(p, 0.0f, 1.0f) * 0.9f);
    };
    builders_.at(name)(*scene, progress);
    if (op) op->progress_.store(0.9f);
    if (onFrameThread) runtime_.notes.Add(MsSince(t), "scene build %s", name.c_str());
    return scene;
}

std::shared_ptr<LoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!Has(name)) {
        std::fprintf(stderr, "scene: no scene named \"%s\" in this build\n", name.c_str());
        return nullptr;
    }
    // One load at a time: a second request while one is under way gets the first.
    if (pending_ && !pending_->done_.load()) return pending_;
    auto op = std::make_shared<LoadOperation>();
    op->name_ = name;
    pending_ = op;
    if (synchronous || !kWorkerThreads) {
        op->scene_ = Build(name, op.get(), true);
        op->built_.store(true);
    } else {
        LoadOperation* raw = op.get();
        op->worker_ = std::thread([this, raw, name] {
            raw->scene_ = Build(name, raw, false);
            // Text atlases too, so that the first frame of the scene does not bake them.
            if (HasCanvas(*raw->scene_)) raw->scene_->system<UiSystem>().PrewarmText();
            raw->built_.store(true);
        });
    }
    return op;
}

bool SceneManager::ApplyFinishedLoad() {
    return Install(true);
}

bool SceneManager::Install(bool waitForSwitch) {
    if (!pending_ || pending_->done_.load() || !pending_->built_.load()) return false;
    std::shared_ptr<LoadOperation> op = pending_;
    // Only a scene built in the background waits: a synchronous load switches as it always did.
    if (waitForSwitch && beforeSwitch && op->worker_.joinable() && !beforeSwitch(*op->scene_))
        return false;
    if (op->worker_.joinable()) op->worker_.join();
    runtime_.InstallScene(std::move(op->scene_));
    op->progress_.store(1.0f);
    op->done_.store(true);
    return true;
}

void SceneManager::FinishPending() {
    if (!pending_ || pending_->done_.load()) return;
    if (pending_->worker_.joinable()) pending_->worker_.join();
    Install(false);
}

Scene& SceneManager::LoadNow(const std::string& name) {
    if (!Has(name)) {
        std::fprintf(stderr, "scene: no scene named \"%s\" in this build\n", name.c_str());
        runtime_.InstallScene(std::make_unique<Scene>(runtime_, name));
        return runtime_.scene();
    }
    runtime_.InstallScene(Build(name, nullptr, true));
    return runtime_.scene();
}

}  // namespace rt
