// Building the loading scene, the intro and the main menu: once cold (the first build in the
// process makes the shared meshes, sprites, clips and the menu music) and then warm.
//
//   bench_menu_scenes [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/runtime.h"
#include "platform/scene.h"
#include "scenes/menu_scenes.h"

namespace {

using Builder = std::function<void(rt::Scene&)>;

rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    return o;
}

const Builder kLoading = [](rt::Scene& s) { scenes::BuildLoadingScene(s); };
const Builder kIntro = [](rt::Scene& s) { scenes::BuildIntroScene(s); };
const Builder kMenu = [](rt::Scene& s) { scenes::BuildMainMenuScene(s); };

double BuildMs(rt::Runtime& runtime, const Builder& build) {
    const auto t0 = std::chrono::steady_clock::now();
    {
        rt::Scene scene(runtime, "Bench");
        build(scene);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Build(benchmark::State& state, const Builder* build) {
    rt::Runtime runtime(Options());
    BuildMs(runtime, *build);
    for (auto _ : state) {
        rt::Scene scene(runtime, "Bench");
        (*build)(scene);
        state.counters["objects"] = static_cast<double>(scene.objectCount());
    }
}
BENCHMARK_CAPTURE(BM_Build, loading, &kLoading)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, intro, &kIntro)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, main_menu, &kMenu)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    {
        // Cold, in the order a first launch builds them.
        rt::Runtime runtime(Options());
        const double loading = BuildMs(runtime, kLoading);
        const double intro = BuildMs(runtime, kIntro);
        const double menu = BuildMs(runtime, kMenu);
        std::printf("cold builds: loading %.2f ms, intro %.2f ms, main menu %.2f ms\n", loading,
                    intro, menu);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
