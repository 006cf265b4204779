/*
 * Runs the asset builders in list order, either all on a worker thread or one for each Step()
 * call.
 */
#include "procedural/warmup.h"

#include "platform/ui.h"
#include "procedural/sounds.h"

namespace procedural {

AssetWarmup::AssetWarmup(bool useThread, float canvasScale) {
    // Fonts first: the loading scene's labels want them within the first frames.
    pieces_.push_back([canvasScale] { rt::ui::PrewarmFonts(canvasScale); });
    pieces_.push_back([] { scenes::GetGameSounds(); });
    if (!useThread) return;
    worker_ = std::thread([this] {
        for (auto& piece : pieces_) piece();
        done_.store(true);
    });
}

AssetWarmup::~AssetWarmup() {
    if (worker_.joinable()) worker_.join();
}

bool AssetWarmup::Step() {
    // The worker stays joinable until the destructor joins it, so with a thread Step() only
    // reports and never touches next_.
    if (done_.load() || worker_.joinable()) return done_.load();
    if (next_ < pieces_.size()) pieces_[next_++]();
    if (next_ == pieces_.size()) done_.store(true);
    return done_.load();
}

}  // namespace procedural
