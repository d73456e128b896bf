// The engine's own share of a frame: lifecycle walks, routines and delayed calls, with no game work.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

using namespace rb;

namespace {
struct Idle : Behaviour {
    int n = 0;
    void Update() override { ++n; }
    void FixedUpdate() override { ++n; }
    Routine Loop() {
        // Never finishes, so the routine stays waiting through the whole run and wakes once a
        // second.
        for (;;) co_await WaitForSeconds{1.0};
    }
};

void BM_EmptyFrame(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) engine.Frame();
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithBehaviours(benchmark::State& state) {
    Engine engine;
    Scene& s = engine.activeScene();
    for (int i = 0; i < state.range(0); ++i) {
        auto* b = s.CreateObject("o" + std::to_string(i))->AddComponent<Idle>();
        // Every tenth object also runs a routine: 10 of 100, or 100 of 1000.
        if (i % 10 == 0) b->StartRoutine(b->Loop());
    }
    for (auto _ : state) engine.Frame();
    // Counts one item per object per frame, so the item rates of the two sizes can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(100)->Arg(1000);
}  // namespace

BENCHMARK_MAIN();
