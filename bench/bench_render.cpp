// Rendering costs at the phone's portrait size: time to the first frame (cold: window, GL,
// meshes, shaders), then per-frame time, draw calls and triangles of the demo scene and of a
// frame as busy as the game's. Runs without a display (SDL's offscreen driver).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/render.h"
#include "platform/window.h"
#include "procedural/art.h"

namespace {

constexpr int kW = 540, kH = 960;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Setup {
    std::unique_ptr<rt::Window> window;
    std::unique_ptr<rt::GlRenderer> renderer;
    std::unique_ptr<rt::Runtime> runtime;
};
Setup g;

// The demo plus what a busy game frame adds: more obstacles, coin lines, cars, chefs, a HUD.
void BuildBusy(rt::Scene& s) {
    art::BuildRenderDemo(s);
    const float* lane = world::kLaneX;
    for (int i = 0; i < 8; ++i) {
        rt::GameObject& o = s.CreateObject("Obstacle");
        o.setLocalPosition({lane[i % 3], 0, 60.0f + 7.0f * static_cast<float>(i)});
        if (i % 3 == 0)
            art::BuildLowObstacle(o);
        else if (i % 3 == 1)
            art::BuildHighObstacle(o);
        else
            art::BuildFullObstacle(o, i / 3);
    }
    for (int i = 0; i < 30; ++i) {
        rt::GameObject& c = s.CreateObject("Coin");
        c.setLocalPosition({lane[(i / 10) % 3], 0.75f, 30.0f + 1.7f * static_cast<float>(i)});
        art::BuildCoin(c);
    }
    for (int i = 0; i < 4; ++i) {
        rt::GameObject& c = s.CreateObject("Car");
        c.setLocalPosition({lane[i % 3], 0, 90.0f + 9.0f * static_cast<float>(i)});
        art::BuildCar(c, i);
        rt::GameObject& chef = s.CreateObject("Cook");
        chef.setLocalPosition({lane[(i + 1) % 3], 0, 50.0f + 12.0f * static_cast<float>(i)});
        art::BuildChef(chef);
    }
}

void Hud(rt::Scene&, std::vector<rt::UiLayer>& out) {
    static auto font = [] {
        auto im = std::make_shared<rt::Bitmap>();
        im->width = im->height = 8;
        im->rgba.assign(8 * 8 * 4, 255);
        return im;
    }();
    rt::UiLayer hud;
    for (int i = 0; i < 40; ++i) {
        rt::UiQuad q;
        q.x0 = 10.0f + 12.0f * static_cast<float>(i % 20);
        q.y0 = 900.0f - 40.0f * static_cast<float>(i / 20);
        q.x1 = q.x0 + 10;
        q.y1 = q.y0 + 30;
        q.image = i < 30 ? font : nullptr;
        hud.quads.push_back(q);
    }
    out.push_back(std::move(hud));
}

void Install(void (*build)(rt::Scene&)) {
    auto s = std::make_unique<rt::Scene>(*g.runtime, "Bench");
    build(*s);
    g.runtime->InstallScene(std::move(s));
    g.runtime->Frame(1.0 / 60, {});
}

void Finish() {
    uint8_t px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);  // waits for the frame
}

void RenderFrames(benchmark::State& state, void (*build)(rt::Scene&), bool hud) {
    Install(build);
    g.renderer->SetUiSource(hud ? rt::UiSource(Hud) : rt::UiSource());
    rt::Scene& s = g.runtime->scene();
    for (auto _ : state) {
        g.runtime->Frame(1.0 / 60, {});
        g.renderer->Render(s, kW, kH);
        Finish();
    }
    state.counters["draw_calls"] = g.renderer->stats().drawCalls;
    state.counters["triangles"] = g.renderer->stats().triangles;
}

void BM_RenderDemo(benchmark::State& state) {
    RenderFrames(state, art::BuildRenderDemo, false);
}
void BM_RenderBusyGameFrame(benchmark::State& state) {
    RenderFrames(state, BuildBusy, true);
}

// The CPU side alone: working out a frame (culling, instancing, particles) without drawing.
void BM_FrameListHeadless(benchmark::State& state) {
    Install(BuildBusy);
    rt::NullRenderer null;
    null.SetUiSource(Hud);
    for (auto _ : state) null.Render(g.runtime->scene(), kW, kH);
    state.counters["draw_calls"] = null.stats().drawCalls;
}

BENCHMARK(BM_RenderDemo)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RenderBusyGameFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FrameListHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const auto t0 = Clock::now();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    rt::WindowOptions o;
    o.hidden = true;
    o.width = kW;
    o.height = kH;
    std::string err;
    g.window = rt::Window::Create(o, &err);
    if (!g.window) {
        std::printf("bench_render: %s\n", err.c_str());
        return 1;
    }
    const auto tWindow = Clock::now();
    g.renderer = rt::GlRenderer::Create(&err);
    if (!g.renderer) {
        std::printf("bench_render: %s\n", err.c_str());
        return 1;
    }
    const auto tGl = Clock::now();
    rt::RuntimeOptions ro;
    ro.inMemoryStore = true;
    g.runtime = std::make_unique<rt::Runtime>(ro);
    auto scene = std::make_unique<rt::Scene>(*g.runtime, "Demo");
    art::BuildRenderDemo(*scene);
    g.runtime->InstallScene(std::move(scene));
    g.runtime->Frame(1.0 / 60, {});
    const auto tScene = Clock::now();
    g.renderer->Render(g.runtime->scene(), kW, kH);
    Finish();
    const auto tFrame = Clock::now();
    std::printf("context: %s\n", g.renderer->contextDescription().c_str());
    std::printf(
        "first frame: %.1f ms from start (window %.1f, GL set-up %.1f, scene and meshes %.1f, "
        "first draw with uploads %.1f)\n",
        Ms(t0, tFrame), Ms(t0, tWindow), Ms(tWindow, tGl), Ms(tGl, tScene), Ms(tScene, tFrame));
    std::printf("demo frame: %d draw calls, %d triangles\n", g.renderer->stats().drawCalls,
                g.renderer->stats().triangles);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g.runtime.reset();
    g.renderer.reset();
    g.window.reset();
    return 0;
}
