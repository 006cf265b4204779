#pragma once
// Builds the game's shared assets (the font atlases of the common label sizes, the art the
// scenes build with, the synthesized sounds and music) ahead of the scenes that use them, so
// that no frame and no scene load waits for them. With threads the work runs on a worker from
// the start; without, each Step() (once a frame) runs the fonts, then one piece of art, then one
// bounded step of the game's sound bank.
//   procedural::AssetWarmup warmup(rt::kWorkerThreads);
//   ... each frame: warmup.Step();
#include <atomic>
#include <functional>
#include <thread>

#include "platform/object.h"
#include "platform/scene_loading.h"

namespace procedural {

// Makes the next piece of the art that scenes use on their first build (the menus' icons a band
// of rows at a time, the chest's sprites a frame at a time, the shop's pictures, the characters'
// meshes and clips), each piece a few milliseconds at most, from any thread. The art is cached
// where it is made, so a scene built later only looks it up. False once all of it is made.
bool MakeArtPiece();
bool ArtMade();
int ArtPieceCount();  // pieces besides the icons' bands

// Makes the art a few milliseconds a frame while its scene runs, where no warm-up thread does
// (synchronous loads, the browser).
class ArtLoader : public rt::Component {
public:
    static constexpr double kMsPerFrame = 3.0;
    void Update() override;

private:
    int fontsBaked_ = 0;  // of the common label sizes, an atlas a frame before the art
};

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
