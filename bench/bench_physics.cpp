// Physics cost of one frame of a run: a track window of about 300 colliders (road slabs,
// obstacles, walls, coin triggers, 20 cars moving every frame), the runner's move, its five
// rays and the trigger dispatch. Also the cost of laying out and removing a track block. Each
// reports its malloc calls per iteration (from any library, Bullet's included).
#include <benchmark/benchmark.h>

#include "malloc_count.h"
#include "platform/physics.h"
#include "platform/runtime.h"

namespace {

// Malloc calls per iteration since `before`, as a counter (none where they are not counted).
void CountMallocs(benchmark::State& state, uint64_t before) {
    if (malloccount::kOn && state.iterations() > 0)
        state.counters["mallocs"] = static_cast<double>(malloccount::Calls() - before) /
                                    static_cast<double>(state.iterations());
}

constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpeed = 16.0f;
constexpr float kTrackLength = 300.0f;

// The constructor lays out the track and settles the runner; after that each Frame call moves the
// cars, dispatches events, moves the runner and casts its rays. The default member values are in
// place before the constructor body runs, so Frame can already be called from there.
struct Track {
    Track() : runtime(Options()) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Bench"));
        rt::Scene& s = runtime.scene();
        world = &s.system<rt::PhysicsWorld>();
        auto box = [&](const Vector3& p, const Vector3& size, int layer, bool trigger) {
            rt::GameObject& o = s.CreateObject("Box");
            o.setLayer(layer);
            o.setPosition(p);
            o.AddComponent<rt::Collider>(rt::ColliderShape::Box(Vector3(0.0f), size), trigger);
            return &o;
        };
        // Slab centres run 5, 15, ... 295 at a length of 10, so the slabs meet end to end, with
        // their tops at y = -0.5 + 0.5 = 0.
        for (int i = 0; i < 30; ++i)
            box({0, -0.5f, 10.0f * i + 5}, {7, 1, 10}, layers::kDefault, false);
        for (int i = 0; i < 100; ++i)
            box({i % 2 ? 2.0f : -2.0f, 0.75f, 3.0f * i}, {1.6f, 1.5f, 1}, layers::kObstacle, false);
        // Walls come in pairs: i = 6 and i = 7 both give i / 2 = 3, so both stand at z = 45, one
        // on either side of the road.
        for (int i = 0; i < 40; ++i)
            box({i % 2 ? 3.5f : -3.5f, 1, 15.0f * (i / 2)}, {0.5f, 2, 14}, layers::kObstacle,
                false);
        // Halfway between the obstacles, which stand at multiples of 3, and on the centre line
        // where the runner starts.
        for (int i = 0; i < 100; ++i)
            box({0, 0.5f, 3.0f * i + 1.5f}, {0.5f, 0.5f, 0.5f}, layers::kPickup, true);
        for (int i = 0; i < 20; ++i)
            cars.push_back(box({i % 2 ? 2.0f : -2.0f, 0.75f, 15.0f * i + 7}, {1.6f, 1.5f, 3},
                               layers::kObstacle, false));
        rt::GameObject& p = s.CreateObject("Player");
        p.setLayer(layers::kPlayer);
        p.setPosition({0, 0.01f, 2});
        body = &p.AddComponent<rt::CharacterBody>();
        body->radius = 0.12f;
        body->skinWidth = 0.007f;
        body->height = 1.5f;
        body->center = {0, 0.75f, 0.15f};
        // Settle on the road and let the sync list shrink to what moves.
        for (int i = 0; i < 40; ++i) Frame();
    }
    static rt::RuntimeOptions Options() {
        rt::RuntimeOptions o;
        o.inMemoryStore = true;
        return o;
    }

    // What the physics does in one frame of a run.
    void Frame() {
        ++frame;
        for (size_t i = 0; i < cars.size(); ++i) {
            Vector3 p = cars[i]->position();
            p.z -= 8.0f * kDt;
            // Adding the track length, not resetting to 0, keeps the spacing between cars: z =
            // 0.05 steps to -0.083 and comes back at 299.917.
            if (p.z < 0) p.z += kTrackLength;
            cars[i]->setPosition(p);
        }
        world->DispatchEvents();
        body->Move(Vector3(0, vertical, kSpeed) * kDt);
        // On the ground the speed is held at -0.5, which keeps pressing the body onto the road; in
        // the air it grows by another -0.5 a frame. The new value is used by the next frame's
        // move.
        vertical = body->isGrounded() ? -30.0f * kDt : vertical - 30.0f * kDt;
        const Vector3 pos = body->gameObject().position();
        const uint32_t mask = layers::Bit(layers::kObstacle);
        // The body's front is at 0.15 + 0.12 = 0.27, so the three forward rays start 0.003 inside
        // it and reach 0.017 beyond. The mask leaves out the road and the coins.
        hits += world->Raycast(pos + Vector3(0, 0.35f, 0.267f), {0, 0, 1}, 0.02f, mask);
        hits += world->Raycast(pos + Vector3(0, 0.7f, 0.267f), {0, 0, 1}, 0.02f, mask);
        hits += world->Raycast(pos + Vector3(0, 1.05f, 0.267f), {0, 0, 1}, 0.02f, mask);
        hits += world->Raycast(pos + Vector3(0, 0.4f, 0.3f), {-1, 0, 0}, 0.5f, mask);
        hits += world->Raycast(pos + Vector3(0, 0.4f, 0.3f), {1, 0, 0}, 0.5f, mask);
        // Back to the start before the road ends at 300. At 16 / 60 = 0.267 units a frame, a lap
        // from 2 to 290 takes about 1,080 frames.
        if (pos.z > kTrackLength - 10) body->gameObject().setPosition({0, pos.y, 2});
    }

    rt::Runtime runtime;
    rt::PhysicsWorld* world = nullptr;
    rt::CharacterBody* body = nullptr;
    std::vector<rt::GameObject*> cars;
    float vertical = 0.0f;
    uint64_t frame = 0;
    int hits = 0;
};

void BM_RunFrame(benchmark::State& state) {
    Track t;
    const uint64_t mallocs = malloccount::Calls();
    for (auto _ : state) t.Frame();
    CountMallocs(state, mallocs);
    state.counters["colliders"] = static_cast<double>(t.world->colliderCount());
    benchmark::DoNotOptimize(t.hits);
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Lays out a block of 50 colliders under one root and removes it again.
void BM_BlockInOut(benchmark::State& state) {
    Track t;
    rt::Scene& s = t.runtime.scene();
    rt::Prefab block{
        "Block", [](rt::GameObject& root) {
            for (int i = 0; i < 50; ++i) {
                rt::GameObject& o = root.CreateChild("Part");
                o.setLocalPosition({static_cast<float>(i % 3 - 1) * 2, 0.75f, i * 1.5f});
                o.AddComponent<rt::Collider>(rt::ColliderShape::Box(Vector3(0.0f), {1.6f, 1.5f, 1}),
                                             i % 4 == 0);
            }
        }};
    s.Destroy(s.Instantiate(block));  // the first block warms the storage the others reuse
    s.DestroyPending();
    const uint64_t mallocs = malloccount::Calls();
    for (auto _ : state) {
        rt::GameObject& b = s.Instantiate(block);
        b.setPosition({0, 0, 100});
        s.Destroy(b);
        s.DestroyPending();
    }
    CountMallocs(state, mallocs);
}
BENCHMARK(BM_BlockInOut)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
