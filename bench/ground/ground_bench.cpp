// Wheel tracks on GL in an offscreen surface (llvmpipe here): one stamp of the game's brush into the
// 1024 x 1024 float splat map, drawn inside its rectangle only, against a plain copy of the whole map
// and against stamping by two whole-map passes. Every timed step ends with glFinish, so the times are
// the device's work. A frame of a four-wheel truck is four stamps; times are given per stamp or copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/renderer.h"
#include "game/play/view/ground_effects.h"
#include "game/play/view/ground_shaders.h"

using namespace rb;
using namespace rb::game;

namespace {

constexpr int kMap = 1024;
constexpr int kWheels = 4;

struct Offscreen {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Engine> engine;
    std::string error;
    Offscreen() {
        WindowDesc d;
        d.width = 64;
        d.height = 64;
        d.offscreen = true;
        d.vsync = false;
        d.resizable = false;
        window = SdlWindow::Create(d, &error);
        if (!window) return;
        auto backend = CreateGlBackend(*window, &error);
        if (!backend) {
            window.reset();
            return;
        }
        engine = std::make_unique<Engine>();
        engine->System<Renderer>().SetBackend(std::move(backend));
    }
    ~Offscreen() {
        engine.reset();
        window.reset();
    }
    bool ok() const { return engine != nullptr; }
    Renderer& renderer() { return engine->System<Renderer>(); }
};

// A truck crossing the map: four tyres 1.8 m apart across and 2.8 m along, on a ground `metres` wide.
struct Wheels {
    float metres;
    float u = 0.1f;
    std::vector<glm::vec2> Next() {
        u = u > 0.9f ? 0.1f : u + 0.2f / metres;  // 0.2 m a frame
        const float across = 1.8f / metres, along = 2.8f / metres;
        return {{u, 0.5f}, {u, 0.5f + across}, {u - along, 0.5f}, {u - along, 0.5f + across}};
    }
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One frame of stamps the game's way, and four whole-map copies, timed in turn in the same run so the
// share is measured under the same conditions. Arg: the ground's width in metres (the brush is a
// tyre's width, never under a texel).
void BM_GroundStampVersusFullCopy(benchmark::State& state) {
    Offscreen o;
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    const float metres = static_cast<float>(state.range(0));
    const float size = TrackBrushSize(0.3f, metres);
    Material brush(TrackBrushShader());
    auto map = StampTexture::Create(kMap, kMap, TextureFormat::RGBA32F);
    auto a = RenderTexture::Create(kMap, kMap, 0, TextureFormat::RGBA32F);
    auto b = RenderTexture::Create(kMap, kMap, 0, TextureFormat::RGBA32F);
    Wheels wheels{metres};
    auto stampFrame = [&] {
        for (const glm::vec2& uv : wheels.Next()) StampBrush(*map, brush, uv, size, 0.06f);
        map->Commit();
        o.renderer().Finish();
    };
    auto copies = [&] {
        for (int i = 0; i < kWheels; ++i) o.renderer().Blit(i % 2 ? b.get() : a.get(), i % 2 ? *a : *b);
        o.renderer().Finish();
    };
    for (int i = 0; i < 5; ++i) {  // programs compiled, textures made
        stampFrame();
        copies();
    }
    std::vector<double> stamp, copy;
    for (auto _ : state) {
        const double s = Seconds(stampFrame) / kWheels;
        copy.push_back(Seconds(copies) / kWheels * 1000.0);
        stamp.push_back(s * 1000.0);
        state.SetIterationTime(s);
    }
    const double ms = Median(stamp), full = Median(copy);
    state.counters["stamp_ms"] = ms;
    state.counters["copy_ms"] = full;
    state.counters["share_pct"] = full > 0.0 ? 100.0 * ms / full : 0.0;
    state.counters["brush_texels"] = size * kMap;
}
BENCHMARK(BM_GroundStampVersusFullCopy)->Arg(1000)->Arg(200)->ArgName("ground_m")->UseManualTime()->Unit(benchmark::kMicrosecond);

// Stamping by copying the whole map into a pooled texture and drawing it back through the brush:
// two whole-map passes per stamp, what the rectangle stamp replaces.
void BM_GroundStampByWholeMapPasses(benchmark::State& state) {
    Offscreen o;
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    const float size = TrackBrushSize(0.3f, 1000.0f);
    Material brush(TrackBrushShader());
    brush.SetFloat("_Size", size);
    brush.SetFloat("_Strength", 0.06f);
    auto map = RenderTexture::Create(kMap, kMap, 0, TextureFormat::RGBA32F);
    Wheels wheels{1000.0f};
    auto frame = [&] {
        for (const glm::vec2& uv : wheels.Next()) {
            brush.SetVector("_Coordinate", glm::vec4(uv, 0, 0));
            auto tmp = RenderTexture::GetTemporary(kMap, kMap, 0, TextureFormat::RGBA32F);
            o.renderer().Blit(map.get(), *tmp);
            o.renderer().Blit(tmp.get(), *map, &brush);
            RenderTexture::ReleaseTemporary(tmp);
        }
        o.renderer().Finish();
    };
    for (int i = 0; i < 3; ++i) frame();
    std::vector<double> ms;
    for (auto _ : state) {
        const double s = Seconds(frame) / kWheels;
        ms.push_back(s * 1000.0);
        state.SetIterationTime(s);
    }
    state.counters["stamp_ms"] = Median(ms);
}
BENCHMARK(BM_GroundStampByWholeMapPasses)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
