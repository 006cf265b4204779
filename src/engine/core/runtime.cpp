/*
 * Fixes the order of work within a frame, swaps one scene for the next and collects timed notes on
 * both. A frame sets time and input, runs starts, events, steps, sequences and animation, deletes
 * what was destroyed, and only then applies a finished load and draws. A newly loaded scene is
 * therefore drawn in the frame that installs it but first stepped in the next. The store may open
 * on its own thread, with store() as the gate that waits for it.
 */
#include "platform/runtime.h"

#include <cstdarg>
#include <cstdio>

namespace rt {

namespace {
// A frame phase shorter than this is not worth a note.
constexpr double kPhaseNoteMs = 1.0;
}  // namespace

void FrameNotes::Add(double ms, const char* format, ...) {
    if (count_ >= kMax) return;
    Note& n = notes_[count_++];
    va_list args;
    va_start(args, format);
    std::vsnprintf(n.label, sizeof(n.label), format, args);
    va_end(args);
    n.ms = ms;
}

void FrameNotes::Format(char* out, size_t size) const {
    if (size == 0) return;
    out[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < count_ && used + 1 < size; ++i) {
        const int n = std::snprintf(out + used, size - used, "%s%s %.1f ms", i ? ", " : "",
                                    notes_[i].label, notes_[i].ms);
        if (n < 0) break;
        // snprintf returns the length it wanted, so used can pass size when a text is cut: with
        // size 16 and used 10, a 9-character note gives 19. The loop test then stops before size -
        // used could wrap.
        used += static_cast<size_t>(n);
    }
}

Runtime::Runtime(const RuntimeOptions& options) {
    services.random().Seed(options.seed);
    scenes.synchronous = options.synchronousLoads;
    if (options.inMemoryStore) {
        store_ = Store::InMemory();
    } else {
        std::string path = options.storePath.empty() ? Store::DefaultPath() : options.storePath;
        // The thread takes its own copy of path, which ends with this block, and writes store_, so
        // readers must go through store().
        if (options.openStoreInBackground && kWorkerThreads)
            storeOpening_ = std::thread([this, path] { store_ = Store::Open(path); });
        else
            store_ = Store::Open(path);
    }
    // Frame dereferences scene_ without a check, so a live scene has to exist from the start.
    scene_ = std::make_unique<Scene>(*this, "Empty");
    scene_->GoLive();
}

Store& Runtime::store() {
    // Of several callers one joins and the others wait here until it has.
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
    auto t = std::chrono::steady_clock::now();
    const std::string old = scene_ ? scene_->name() : std::string();
    scene_.reset();  // nothing of the old scene survives
    notes.Add(MsSince(t), "destroy old %s", old.c_str());
    t = std::chrono::steady_clock::now();
    scene_ = std::move(next);
    ++scenesInstalled_;
    scene_->GoLive();
    if (onSceneChanged) onSceneChanged(*scene_);
    notes.Add(MsSince(t), "go live %s", scene_->name().c_str());
}

void Runtime::Frame(double lastFrameRealDuration, const InputFrame& in) {
    notes.Clear();
    auto mark = std::chrono::steady_clock::now();
    int marked = 0;
    // Notes the phase since the last mark, less what was noted within it, when that took
    // long enough to matter.
    auto phase = [this, &mark, &marked](const char* what) {
        const auto now = std::chrono::steady_clock::now();
        double ms = std::chrono::duration<double, std::milli>(now - mark).count();
        // A 10 ms scene switch that already holds notes of 5 and 3 ms adds one of 2 ms; with 9.5
        // ms noted inside, the 0.5 ms left is dropped.
        for (int i = marked; i < notes.size(); ++i) ms -= notes[i].ms;
        if (ms >= kPhaseNoteMs) notes.Add(ms, "%s", what);
        mark = now;
        marked = notes.size();
    };
    time.BeginFrame(lastFrameRealDuration);
    input.SetFrame(in);
    Scene& s = *scene_;
    s.RunPendingStarts();
    phase("starts");
    if (in.away) {
        // By index: a handler may add components.
        const std::vector<Component*>& all = s.allComponents();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->isActiveAndEnabled()) all[i]->OnApplicationPause(true);
    }
    for (size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->DispatchEvents();
    for (auto& kv : services_) kv.second->DispatchEvents();
    s.RunUpdates();
    phase("events and steps");
    s.scheduler().ResumeDue();
    phase("sequences");
    for (size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->Animate(time.deltaTimeExact());
    phase("animate");
    s.DestroyPending();
    for (size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->EndOfFrame();
    phase("destroy");
    // This may destroy the scene behind s, so nothing below uses s and draw takes *scene_ afresh.
    scenes.ApplyFinishedLoad();
    phase("scene switch");
    if (draw) draw(*scene_);
    phase("draw");
    for (auto& kv : services_) kv.second->EndFrame();
    phase("services' frame end");
}

}  // namespace rt
