#pragma once
// Builds the game's shared assets (the font atlases of the common label sizes, the
// synthesized sounds and music) ahead of the scenes that use them, so that no frame and no
// scene load waits for them. With threads the work runs on a worker from the start; without
// (a browser build) one piece runs per Step(), once a frame.
//   procedural::AssetWarmup warmup(rt::kWorkerThreads);
//   ... each frame: warmup.Step();
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/scene_loading.h"

namespace procedural {

class AssetWarmup {
public:
    // `canvasScale`: pixels per canvas unit of the screen the fonts are baked for.
    explicit AssetWarmup(bool useThread, float canvasScale = 0.5f);
    ~AssetWarmup();
    AssetWarmup(const AssetWarmup&) = delete;
    AssetWarmup& operator=(const AssetWarmup&) = delete;

    // Without a thread: runs the next piece. True once everything is built.
    bool Step();
    bool done() const { return done_.load(); }

private:
    std::vector<std::function<void()>> pieces_;
    size_t next_ = 0;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

}  // namespace procedural
