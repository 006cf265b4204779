// Per-frame overhead of the runtime: 1,000 objects with a per-frame step and 10,000 sequences
// waiting in game time.
#include <benchmark/benchmark.h>

#include "platform/runtime.h"

namespace {

class Spinner : public rt::Component {
public:
    void Update() override { gameObject().Rotate({0, 1, 0}, 90.0f * runtime().time.deltaTime()); }
    rt::Seq Sleeper(double s) {
        for (;;) co_await rt::WaitSeconds(s);
    }
};

void BM_RuntimeFrame(benchmark::State& state) {
    rt::RuntimeOptions opt;
    opt.inMemoryStore = true;
    rt::Runtime runtime(opt);
    runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Bench"));
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 1000; ++i)
        spinners.push_back(&runtime.scene().CreateObject("Obj").AddComponent<Spinner>());
    runtime.Frame(1.0 / 300, {});
    for (int i = 0; i < 10000; ++i) {
        Spinner* s = spinners[static_cast<size_t>(i) % spinners.size()];
        s->StartSequence("Sleeper", s->Sleeper(1000.0 + i));
    }
    rt::InputFrame none;
    for (auto _ : state) runtime.Frame(1.0 / 300, none);
    state.counters["objects"] = 1000;
    state.counters["sequences"] = static_cast<double>(runtime.scene().scheduler().liveCount());
}
BENCHMARK(BM_RuntimeFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
