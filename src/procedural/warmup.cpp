#include "procedural/warmup.h"

#include <chrono>
#include <iterator>
#include <mutex>
#include <vector>

#include "menu/clothes_items.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/anim_characters.h"
#include "procedural/art.h"
#include "procedural/clothes.h"
#include "procedural/sounds.h"
#include "procedural/ui_icons.h"

namespace procedural {

namespace {

using Piece = std::function<void()>;

std::vector<Piece> ArtPieces() {
    std::vector<Piece> p;
    // The loading scene's next scenes first: the menu's chest and shop, then a run's.
    p.push_back([] { art::ChestClosedSprite(); });
    p.push_back([] { art::ChestOpenSprite(); });
    p.push_back([] { art::PrizeCoinsSprite(); });
    for (int f = 0; f < art::kChestRayFrames; ++f) p.push_back([f] { art::ChestRaysFrame(f); });
    for (int n = 1; n <= clothes::kItemCount; ++n)
        p.push_back([n] {
            art::ClothesTemplate(n, true);
            art::ClothesPicture(n);
        });
    // A run's road, a block a piece: each is a few milliseconds the first time.
    for (int v = 0; v < art::kRoadBlockVariants; ++v)
        for (bool along : {true, false}) p.push_back([v, along] { art::RoadBlockMesh(v, along); });
    p.push_back([] {
        art::VertexColorMaterial();
        art::ChickenMesh();
        art::ChefMesh();
    });
    p.push_back([] {
        anim::ChickenController();
        anim::MenuChickenController();
        anim::MenuChickenEntrance();
        anim::RocketPackController();
        anim::RoadChefController();
        anim::GiantChefController();
        anim::CameraController();
    });
    return p;
}

struct ArtWork {
    std::mutex m;  // one piece at a time
    std::vector<Piece> pieces = ArtPieces();
    size_t next = 0;
    bool bands = true;  // icons' bands still to make
    std::atomic<bool> done{false};
    std::atomic<int> workers{0};
};

ArtWork& Work() {
    static ArtWork w;
    return w;
}

}  // namespace

bool MakeArtPiece() {
    ArtWork& w = Work();
    std::lock_guard<std::mutex> lock(w.m);
    if (w.bands) w.bands = icons::MakeBand();
    if (!w.bands && w.next < w.pieces.size()) {
        // A band made in this call is the piece: the next call goes on from here.
        w.pieces[w.next++]();
    }
    if (!w.bands && w.next == w.pieces.size()) w.done.store(true);
    return !w.done.load();
}

bool ArtMade() {
    return Work().done.load();
}

int ArtPieceCount() {
    return static_cast<int>(Work().pieces.size());
}

void ArtLoader::Update() {
    ArtWork& w = Work();
    const bool synchronous = runtime().scenes.synchronous || !rt::kWorkerThreads;
    if (w.done.load()) {
        setEnabled(false);
        return;
    }
    if (!synchronous || w.workers.load() > 0) return;
    const auto t = std::chrono::steady_clock::now();
    // Where no warm-up thread baked them, the fonts for the screen come first, one atlas a frame.
    const auto& kSizes = rt::ui::kCommonLabelSizes;
    if (fontsBaked_ < 2 * static_cast<int>(std::size(kSizes))) {
        const rt::ScreenInfo& screen = runtime().screen;
        const float scale = rt::Canvas::ScaleWithScreen(Vector2(screen.width, screen.height),
                                                        Vector2(1080.0f, 1920.0f), 0.5f);
        const int i = fontsBaked_++;
        if (rt::Font* f = rt::Font::Get(i >= static_cast<int>(std::size(kSizes))))
            f->AtlasFor(kSizes[i % std::size(kSizes)] * scale);
        runtime().notes.Add(rt::MsSince(t), "font atlas made ahead");
        return;
    }
    while (MakeArtPiece() && rt::MsSince(t) < kMsPerFrame) {
    }
    runtime().notes.Add(rt::MsSince(t), "art made ahead");
}

AssetWarmup::AssetWarmup(bool useThread, float canvasScale)
    : fonts_([canvasScale] { rt::ui::PrewarmFonts(canvasScale); }) {
    if (!useThread) return;
    scenes::SoundBank& bank = scenes::GameSoundBank();
    bank.WorkerJoins();
    ++Work().workers;
    worker_ = std::thread([this, &bank] {
        // Fonts first: the loading scene's labels want them within the first frames.
        fonts_();
        while (!stop_.load() && MakeArtPiece()) {
        }
        --Work().workers;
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
    } else if (!ArtMade()) {
        MakeArtPiece();
    } else {
        scenes::SoundBank& bank = scenes::GameSoundBank();
        bank.Step();
        done_.store(bank.done());
    }
    return done_.load();
}

}  // namespace procedural
