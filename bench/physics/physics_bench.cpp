// Cost of the physics tick with one truck on a 256 x 256 height field among a level's static
// pieces, and the speed of a headless 260-second drive as a multiple of real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/vehicle/player_vehicles.h"
#include "tests/engine/vehicle/test_truck.h"

using namespace rb;
using namespace rb::testing;

namespace {

// A hilly 256 x 256 field of 2 m cells, roads and ramps as meshes, crates, coins and checkpoints.
struct Level {
    Engine engine;
    Truck truck;

    explicit Level(double fps) : engine([fps] {
        EngineConfig c;
        c.clock = std::make_unique<SimulatedClock>(fps);
        return c;
    }()) {
        PlayerVehicles::Reset();
        Scene& s = engine.activeScene();
        auto field = std::make_shared<HeightField>(HeightField::Flat(256, 256, glm::vec2(2.0f)));
        for (int z = 0; z < 256; ++z)
            for (int x = 0; x < 256; ++x)
                field->At(x, z) = 1.5f * std::sin(0.05f * x) * std::cos(0.04f * z) + 0.2f * std::sin(0.9f * x + 0.3f * z);
        GameObject* t = s.CreateObject("Terrain");
        t->transform().SetPosition({-255, -1.0f, -255});
        t->AddComponent<TerrainCollider>()->SetHeightField(field);
        for (int i = 0; i < 24; ++i) {
            const float a = 0.26f * static_cast<float>(i);
            GameObject* r = MakeRamp(s, {120 * std::sin(a), 0.5f, 120 * std::cos(a)}, 8.0f + i % 3 * 3.0f, 8, 20, 10);
            r->transform().SetEulerAngles({0, glm::degrees(a) + 90.0f, 0});
        }
        for (int i = 0; i < 150; ++i) {
            GameObject* g = s.CreateObject(i % 3 == 0 ? "Coin" : "Crate");
            g->transform().SetPosition({-200.0f + 2.7f * static_cast<float>(i), 3.0f, 170.0f + 20.0f * std::sin(0.1f * i)});
            auto* b = g->AddComponent<BoxCollider>();
            b->SetSize({1, 1, 1});
            b->SetTrigger(i % 3 == 0);
        }
        truck = MakeTruck(s, {0, 2.0f, -40});
        truck.controller->input.throttle = 0.7f;
        truck.controller->input.steer = 0.5f;  // circles over the hills, clear of the ramps and crates
        engine.RunFrames(100);
    }
    ~Level() { PlayerVehicles::Reset(); }
};

void BM_PhysicsStepOneTruck(benchmark::State& state) {
    Level level(50.0);  // one frame is one physics step
    for (auto _ : state) level.engine.Frame();
    state.counters["steps"] = benchmark::Counter(static_cast<double>(state.iterations()));
    state.counters["speed_kmh"] = level.truck.controller->speedKmh();
}
BENCHMARK(BM_PhysicsStepOneTruck)->Unit(benchmark::kMicrosecond);

// Each iteration is a whole drive; the counters are the drives' medians, not the last one's figures.
void BM_HeadlessDrive260s(benchmark::State& state) {
    std::vector<double> speeds, paths;
    for (auto _ : state) {
        state.PauseTiming();
        Level level(60.0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double end = level.engine.clock().Now() + 260.0;
        double path = 0.0;
        glm::vec3 last = level.truck.root->transform().position();
        while (level.engine.clock().Now() < end - 1e-9) {
            level.engine.Frame();
            const glm::vec3 p = level.truck.root->transform().position();
            path += glm::length(p - last);
            last = p;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        speeds.push_back(260.0 / wall);
        paths.push_back(path);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    };
    state.counters["x_realtime"] = median(speeds);
    state.counters["path_m"] = median(paths);
}
BENCHMARK(BM_HeadlessDrive260s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
