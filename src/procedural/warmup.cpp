#include "procedural/warmup.h"

#include "platform/ui.h"
#include "procedural/sounds.h"

namespace procedural {

AssetWarmup::AssetWarmup(bool useThread, float canvasScale)
    : fonts_([canvasScale] { rt::ui::PrewarmFonts(canvasScale); }) {
    if (!useThread) return;
    scenes::SoundBank& bank = scenes::GameSoundBank();
    bank.WorkerJoins();
    worker_ = std::thread([this, &bank] {
        // Fonts first: the loading scene's labels want them within the first frames.
        fonts_();
        while (!stop_.load() && bank.Step()) {
        }
        bank.WorkerLeaves();
        done_.store(true);
    });
}

AssetWarmup::~AssetWarmup() {
    stop_.store(true);
    if (worker_.joinable()) worker_.join();
}

bool AssetWarmup::Step() {
    if (done_.load() || worker_.joinable()) return done_.load();
    if (!fontsDone_) {
        fonts_();
        fontsDone_ = true;
    } else {
        scenes::SoundBank& bank = scenes::GameSoundBank();
        bank.Step();
        done_.store(bank.done());
    }
    return done_.load();
}

}  // namespace procedural
