#pragma once
// Builds the game's shared assets (the font atlases of the common label sizes, the
// synthesized sounds and music) ahead of the scenes that use them, so that no frame and no
// scene load waits for them. With threads the work runs on a worker from the start; without,
// each Step() (once a frame) runs the fonts, then one bounded step of the game's sound bank.
//   procedural::AssetWarmup warmup(rt::kWorkerThreads);
//   ... each frame: warmup.Step();
#include <atomic>
#include <functional>
#include <thread>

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
    std::function<void()> fonts_;
    bool fontsDone_ = false;
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace procedural
