// Coop Dash in the browser: the windowed game on the page's animation frames, saves in the
// browser's storage, and a pause when the tab is hidden.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/controls.h"
#include "app/session.h"
#include "app/windowed.h"
#include "common/event_log.h"
#include "common/text_file.h"
#include "engine/window/web.h"
#include "game_scene/DailyGhost.h"
#include "game_scene/DailyRun.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "procedural/sounds.h"
#include "run/GhostRunner.h"
#include "scenes/scenes.h"

namespace {

// The page mounts the browser's storage here before the game starts.
constexpr const char* kStorePath = "/coopdash/progress.db";
constexpr const char* kSoundCachePath = "/coopdash-cache";

struct WebGame {
    std::unique_ptr<rt::Window> window;
    std::unique_ptr<rt::Runtime> runtime;
    app::KeySwipes keys;
    double lastMs = 0.0;
    // Frames per second over the last whole second.
    double fps = 0.0;
    double fpsSinceMs = 0.0;
    int fpsFrames = 0;
    // The runner's lane (0 left, 1 middle, 2 right), followed through its lane-change events.
    int lane = 1;
};

WebGame* game = nullptr;

// The page address's ?scene=NAME, as --scene NAME on the desktop; "" when absent.
EM_JS(char*, SceneAsked, (), {
    const name = new URLSearchParams(location.search).get("scene") || "";
    const size = lengthBytesUTF8(name) + 1;
    const text = _malloc(size);
    stringToUTF8(name, text, size);
    return text;
});

// The page address's ?daily=1, as --daily on the desktop: the first run is the day's.
EM_JS(int, DailyAsked, (), { return new URLSearchParams(location.search).get("daily") == "1"; });

// One frame; `away` marks it as the one in which the page went out of sight.
void Step(bool away) {
    WebGame& g = *game;
    const double now = emscripten_get_now();
    // A long gap (a hidden tab, a stall) counts as one ordinary frame, not a leap.
    double dt = (now - g.lastMs) / 1000.0;
    if (dt <= 0.0 || dt > 0.25) dt = 1.0 / 60;
    g.lastMs = now;
    if (++g.fpsFrames, now - g.fpsSinceMs >= 1000.0) {
        g.fps = g.fpsFrames * 1000.0 / (now - g.fpsSinceMs);
        g.fpsFrames = 0;
        g.fpsSinceMs = now;
    }
    rt::Runtime& runtime = *g.runtime;
    rt::InputFrame f = g.window->PollEvents();
    f.away = f.away || away;
    g.window->FillScreenInfo(runtime.screen);
    app::PressPauseKeys(f, runtime);
    g.keys.Feed(f, runtime);
    g.keys.Apply(f);
    runtime.Frame(dt, f);
}

void Frame(void*) {
    Step(false);
}

// The page's download of bytes as a file; false when the page could not offer it.
EM_JS(int, OfferDownload, (const char* name, const char* bytes, int size), {
    return Module.coopdashOfferFile
               ? Module.coopdashOfferFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size))
               : 0;
});

// The page's file chooser; the chosen file is written into the game's file system and named
// through coopdash_file_chosen.
EM_JS(void, AskForFile, (), {
    if (Module.coopdashAskForFile) Module.coopdashAskForFile();
});

// Whoever asked for the file the chooser is open for.
std::function<void(std::string)> fileChosen;

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    // A hidden tab may get no further frame: one now, marked away, pauses the run at once
    // through the same entry as a desktop window losing focus.
    if (game != nullptr && e->hidden) Step(true);
    return EM_FALSE;
}

}  // namespace

// What the browser tests read: the scene, the runner's lane and place, pause, the record,
// the canvas size, the frame rate and the sounds made and read back.
extern "C" EMSCRIPTEN_KEEPALIVE const char* coopdash_state() {
    static std::string text;
    nlohmann::json s;
    if (game != nullptr) {
        rt::Scene& scene = game->runtime->scene();
        s["scene"] = scene.name();
        s["fps"] = game->fps;
        s["frame"] = game->runtime->time.frameCount();
        s["width"] = game->runtime->screen.width;
        s["height"] = game->runtime->screen.height;
        if (rt::GameObject* p = scene.Find("Player")) s["x"] = p->position().x;
        s["lane"] = game->lane;
        // Find sees active objects only: the panel is found while it shows.
        rt::GameObject* panel = scene.Find("PausePanel");
        s["paused"] = panel != nullptr && panel->activeInHierarchy();
        s["highScore"] = game->runtime->store().GetInt("HighScore", 0);
        if (rt::GameObject* g = scene.Find("Ghost"))
            if (auto* ghost = g->GetComponent<GhostRunner>()) s["ghost"] = ghost->Racing();
        s["ghostNote"] = daily::LastSharedGhostNote().text;
        const scenes::SoundBank& sounds = scenes::GameSoundBank();
        s["sounds"] = {
            {"made", sounds.made()}, {"loaded", sounds.loaded()}, {"done", sounds.done()}};
    }
    text = s.dump();
    return text.c_str();
}

// A control's rectangle in CSS pixels from the canvas's top-left corner; "null" when the
// scene has no such control on screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* coopdash_control_rect(const char* name) {
    static std::string text;
    text = "null";
    if (game == nullptr) return text.c_str();
    rt::Scene& scene = game->runtime->scene();
    rt::GameObject* o = scene.Find(name);
    rt::Rect r;
    if (o != nullptr && scene.system<rt::UiSystem>().ScreenRect(*o, r)) {
        const float k = 1.0f / game->window->dpiScale();
        const float h = static_cast<float>(game->window->drawableHeight());
        text = nlohmann::json{{"x", r.x * k},
                              {"y", (h - r.yMax()) * k},
                              {"width", r.width * k},
                              {"height", r.height * k}}
                   .dump();
    }
    return text.c_str();
}

// The file the player chose in the page's chooser, as the page wrote it into the game's
// file system; it is read (at most 1 MiB: no file the game asks for is bigger) and removed.
extern "C" EMSCRIPTEN_KEEPALIVE void coopdash_file_chosen(const char* path) {
    if (path == nullptr) return;
    const text_file::FileText f = text_file::ReadRegularFile(path, 1 << 20);
    std::remove(path);
    if (!fileChosen) return;
    auto chosen = std::move(fileChosen);
    fileChosen = {};
    // A file that cannot be read is handed on empty: the asker says what is wrong with it.
    chosen(f.ok ? f.text : std::string());
}

int main() {
    std::string err;
    auto window = rt::Window::Create(rt::WindowOptions{}, &err);
    if (!window) {
        std::fprintf(stderr, "coopdash: %s\n", err.c_str());
        return 1;
    }
    auto renderer = rt::GlRenderer::Create(&err);
    if (!renderer) {
        std::fprintf(stderr, "coopdash: cannot draw (%s)\n", err.c_str());
        return 1;
    }
    game = new WebGame();  // lives as long as the page
    game->window = std::move(window);
    rt::RuntimeOptions opt;
    opt.storePath = kStorePath;
    opt.seed = static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^ 0x5eed;
    opt.synchronousLoads = true;  // no threads here: a load builds within one frame
    // Made sounds are kept in the browser's storage; the scenes make them a slice a frame.
    scenes::GameSoundBank().SetCache(kSoundCachePath, rt::web::SyncSavedFolders);
    game->runtime = std::make_unique<rt::Runtime>(opt);
    rt::Runtime& runtime = *game->runtime;
    if (!app::InstallAdService(runtime, "", false)) return 2;
    scenes::SetUpGameMixer(runtime.SetService(std::make_unique<rt::AudioMixer>()));
    renderer->SetUiSource(rt::BuildUiLayers);
    rt::GlRenderer* gl = renderer.get();
    runtime.SetService<rt::Renderer>(std::move(renderer));
    rt::Window* win = game->window.get();
    runtime.draw = [gl, win](rt::Scene& scene) {
        gl->Render(scene, win->drawableWidth(), win->drawableHeight());
    };
    runtime.services.offerFile = [](const std::string& name, std::string_view bytes) {
        return OfferDownload(name.c_str(), bytes.data(), int(bytes.size())) != 0;
    };
    runtime.services.askForFile = [](std::function<void(std::string)> chosen) {
        fileChosen = std::move(chosen);
        AskForFile();
    };
    scenes::RegisterAll(runtime.scenes);
    win->FillScreenInfo(runtime.screen);
    // The desktop's first scene unless the address asks for a known one.
    char* asked = SceneAsked();
    const std::string scene = asked ? asked : "";
    std::free(asked);
    if (DailyAsked()) runtime.store().SetInt(daily::kDailyRunKey, 1);
    runtime.scenes.LoadNow(runtime.scenes.Has(scene) ? scene : scenes::kLoading);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    runtime.onSceneChanged = [](rt::Scene&) { game->lane = 1; };
    events::SetSink([](const std::string& e) {
        if (e.rfind("lane change left", 0) == 0) --game->lane;
        if (e.rfind("lane change right", 0) == 0) ++game->lane;
    });
    game->lastMs = game->fpsSinceMs = emscripten_get_now();
    EM_ASM({
        if (Module.coopdashStarted) Module.coopdashStarted();
    });
    emscripten_set_main_loop_arg(Frame, nullptr, 0, 1);
    return 0;
}
