// Per-frame overhead of the runtime: 1,000 objects with a per-frame step, a number of sequences
// waiting in game time far past the run (waiting), and a few whose wait ends every frame (due).
// The churn case also starts and stops sequences every frame, by handle and by deactivating
// their object.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime.h"

namespace {

constexpr double kStep = 1.0 / 300;
constexpr int kObjects = 1000;

class Spinner : public rt::Component {
public:
    void Update() override { gameObject().Rotate({0, 1, 0}, 90.0f * runtime().time.deltaTime()); }
    rt::Seq Sleeper(double s) {
        for (;;) co_await rt::WaitSeconds(s);
    }
    rt::Seq Ticker() {
        for (;;) co_await rt::WaitSeconds(kStep);
    }
};

// Each frame stops the sequences it started the frame before and starts as many again, and
// switches its helper object off and on, which ends the helper's sequences.
class Churner : public rt::Component {
public:
    void Update() override {
        for (rt::SeqHandle h : handles) StopSequence(h);
        handles.clear();
        for (int i = 0; i < perFrame; ++i)
            handles.push_back(StartSequence("Sleeper", helper->Sleeper(500.0 + i)));
        helperObject->SetActive(false);
        helperObject->SetActive(true);
        for (int i = 0; i < perFrame; ++i) helper->StartSequence("Sleeper", helper->Sleeper(600.0));
    }
    int perFrame = 0;
    Spinner* helper = nullptr;
    rt::GameObject* helperObject = nullptr;
    std::vector<rt::SeqHandle> handles;
};

struct Bench {
    rt::Runtime runtime{Options()};
    std::vector<Spinner*> spinners;

    static rt::RuntimeOptions Options() {
        rt::RuntimeOptions opt;
        opt.inMemoryStore = true;
        return opt;
    }
    Bench(int waiting, int due) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Bench"));
        for (int i = 0; i < kObjects; ++i)
            spinners.push_back(&runtime.scene().CreateObject("Obj").AddComponent<Spinner>());
        runtime.Frame(kStep, {});
        for (int i = 0; i < waiting; ++i) {
            Spinner* s = spinners[static_cast<size_t>(i) % spinners.size()];
            s->StartSequence("Sleeper", s->Sleeper(1000.0 + i));
        }
        for (int i = 0; i < due; ++i) {
            Spinner* s = spinners[static_cast<size_t>(i * 7) % spinners.size()];
            s->StartSequence("Ticker", s->Ticker());
        }
    }
    void Report(benchmark::State& state) {
        state.counters["objects"] = kObjects;
        state.counters["sequences"] = static_cast<double>(runtime.scene().scheduler().liveCount());
    }
};

void BM_RuntimeFrame(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    rt::InputFrame none;
    for (auto _ : state) b.runtime.Frame(kStep, none);
    b.Report(state);
}
BENCHMARK(BM_RuntimeFrame)
    ->ArgNames({"waiting", "due"})
    ->ArgsProduct({{0, 10000, 100000, 1000000}, {0, 10, 100}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RuntimeFrameWithChurn(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), 10);
    auto& helperObject = b.runtime.scene().CreateObject("Helper");
    auto& churner = b.runtime.scene().CreateObject("Churner").AddComponent<Churner>();
    churner.perFrame = static_cast<int>(state.range(1));
    churner.helper = &helperObject.AddComponent<Spinner>();
    churner.helperObject = &helperObject;
    rt::InputFrame none;
    for (auto _ : state) b.runtime.Frame(kStep, none);
    b.Report(state);
}
BENCHMARK(BM_RuntimeFrameWithChurn)
    ->ArgNames({"waiting", "churn"})
    ->ArgsProduct({{10000, 100000, 1000000}, {10}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
