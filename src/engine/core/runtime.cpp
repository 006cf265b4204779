#include "platform/runtime.h"

#include <cstdio>

namespace rt {

Runtime::Runtime(const RuntimeOptions& options) {
    services.random().Seed(options.seed);
    scenes.synchronous = options.synchronousLoads;
    if (options.inMemoryStore) {
        store_ = Store::InMemory();
    } else {
        std::string path = options.storePath.empty() ? Store::DefaultPath() : options.storePath;
        if (options.openStoreInBackground && kWorkerThreads)
            storeOpening_ = std::thread([this, path] { store_ = Store::Open(path); });
        else
            store_ = Store::Open(path);
    }
    scene_ = std::make_unique<Scene>(*this, "Empty");
    scene_->GoLive();
}

Store& Runtime::store() {
    std::call_once(storeOpened_, [this] {
        if (storeOpening_.joinable()) storeOpening_.join();
    });
    return *store_;
}

Runtime::~Runtime() {
    store();  // an opening under way is waited for
    // Components of the scene may still talk to services while they go.
    scene_.reset();
    services_.clear();
}

void Runtime::InstallScene(std::unique_ptr<Scene> next) {
    scene_.reset();  // nothing of the old scene survives
    scene_ = std::move(next);
    ++scenesInstalled_;
    scene_->GoLive();
    if (onSceneChanged) onSceneChanged(*scene_);
}

void Runtime::Frame(double lastFrameRealDuration, const InputFrame& in) {
    time.BeginFrame(lastFrameRealDuration);
    input.SetFrame(in);
    Scene& s = *scene_;
    s.RunPendingStarts();
    if (in.away) {
        // By index: a handler may add components.
        const std::vector<Component*>& all = s.allComponents();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->isActiveAndEnabled()) all[i]->OnApplicationPause(true);
    }
    for (size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->DispatchEvents();
    for (auto& kv : services_) kv.second->DispatchEvents();
    s.RunUpdates();
    s.scheduler().ResumeDue();
    for (size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->Animate(time.deltaTimeExact());
    s.DestroyPending();
    for (size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->EndOfFrame();
    scenes.ApplyFinishedLoad();
    if (draw) draw(*scene_);
    for (auto& kv : services_) kv.second->EndFrame();
}

}  // namespace rt
