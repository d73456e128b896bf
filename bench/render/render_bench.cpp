// Offscreen frames at 1280x720 on whatever GL the machine has (llvmpipe here), each one waited for
// with glFinish so the time is the device's work, not only the queueing. Every frame benchmark
// reports its median and 99th percentile beside Google Benchmark's mean; compare with
// BM_EmptyFrame of the same run for the renderer's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/offscreen_gl.h"
#include "engine/core/engine.h"
#include "engine/render/primitives.h"
#include "engine/render/render_showcase.h"
#include "engine/render/renderer.h"

using namespace rb;

namespace {

using bench::Offscreen;

// Times each iteration by hand and adds the median and 99th percentile (milliseconds).
template <class F>
void TimeEach(benchmark::State& state, F&& body) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        ms.push_back(s * 1000.0);
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, (ms.size() * 99) / 100)];
}

// A camera that clears the screen, nothing else: the frame's fixed cost (clear, present, finish).
void BM_EmptyFrame(benchmark::State& state) {
    Offscreen o(1280, 720);
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    o.engine->activeScene().CreateObject("Cam")->AddComponent<Camera>()->clearFlags = CameraClear::SolidColor;
    o.renderer().SetQualityLevel(static_cast<int>(state.range(0)));
    o.engine->RunFrames(3);
    TimeEach(state, [&] {
        o.engine->Frame();
        o.renderer().Finish();
    });
}
BENCHMARK(BM_EmptyFrame)->Arg(0)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The renderer's showcase by day, night and rain, at a quality level.
void BM_ShowcaseFrame(benchmark::State& state) {
    Offscreen o(1280, 720);
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    const auto weather = static_cast<ShowcaseWeather>(state.range(1));
    o.engine->RegisterScene(1, "Showcase", [weather](Scene& s) { BuildRenderShowcase(s, {weather}); });
    o.engine->StartScene(1);
    o.renderer().SetQualityLevel(static_cast<int>(state.range(0)));
    o.engine->RunFrames(3);  // shaders compiled, meshes uploaded
    TimeEach(state, [&] {
        o.engine->Frame();
        o.renderer().Finish();
    });
    state.counters["draws"] = o.renderer().stats().backend.drawCalls;
}
BENCHMARK(BM_ShowcaseFrame)
    ->ArgsProduct({{0, 2, 4}, {0, 1, 2}})
    ->ArgNames({"quality", "weather"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const char* kBrush = R"(
#ifdef VERTEX
RB_BLIT_VERTEX
#endif
#ifdef FRAGMENT
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Coordinate;
uniform float _Strength;
uniform float _Size;
void main() {
    float m = clamp(1.0 - distance(v_uv, _Coordinate.xy) / _Size, 0.0, 1.0) * _Strength;
    rb_FragColor = texture(_MainTex, v_uv) + vec4(m, 0.0, 0.0, 0.0);
}
#endif
)";

// One stamp per wheel: four stamps a frame, then the device is waited for. Times are per stamp.
// A 1024 map over a 200 m field has about 5 texels a metre: the brush reaches 3 texels out (a tyre
// and its rut), the wheels stand 9 texels apart across the truck and 16 along it.
constexpr int kWheels = 4;
constexpr float kBrushSize = 3.0f / 1024.0f;
const glm::vec2 kWheelOffsets[kWheels] = {{0, 0}, {9.0f / 1024, 0}, {0, 16.0f / 1024}, {9.0f / 1024, 16.0f / 1024}};
constexpr int kBrushHalf = 3;  // texels: the brush's reach (it marks nothing beyond)

// The texels the brush can mark around a texture coordinate: its centre texel and kBrushHalf either side.
IntRect BrushRect(glm::vec2 uv) {
    const int cx = static_cast<int>(uv.x * 1024), cy = static_cast<int>(uv.y * 1024);
    return {cx - kBrushHalf, cy - kBrushHalf, 2 * kBrushHalf + 1, 2 * kBrushHalf + 1};
}

struct StampBench {
    Offscreen o{64, 64};
    std::shared_ptr<Material> brush;
    std::shared_ptr<RenderTexture> map;
    float u = 0.1f;
    StampBench() {
        if (!o.ok()) return;
        ShaderDesc d{"Bench/Brush", kBrush, {}, {}, false};
        d.state.depthTest = d.state.depthWrite = false;
        brush = std::make_shared<Material>(Shader::Create(d));
        brush->SetFloat("_Strength", 0.1f);
        brush->SetFloat("_Size", kBrushSize);
        map = RenderTexture::Create(1024, 1024, 0, TextureFormat::RGBA32F);
    }
    glm::vec2 Next() {
        u = u > 0.9f ? 0.1f : u + 0.001f;
        brush->SetVector("_Coordinate", {u, 0.5f, 0, 0});
        return {u, 0.5f};
    }
};

// The full-map way: copy the whole 1024x1024 float map, draw it back through the brush.
void BM_SplatFullMapStamp(benchmark::State& state) {
    StampBench b;
    if (!b.o.ok()) return state.SkipWithError(("no offscreen GL: " + b.o.error).c_str());
    TimeEach(state, [&] {
        const glm::vec2 base = b.Next();
        for (int w = 0; w < kWheels; ++w) {
            b.brush->SetVector("_Coordinate", {base + kWheelOffsets[w], 0, 0});
            auto tmp = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
            b.o.renderer().Blit(b.map.get(), *tmp);
            b.o.renderer().Blit(tmp.get(), *b.map, b.brush.get());
            RenderTexture::ReleaseTemporary(tmp);
        }
        b.o.renderer().Finish();
    });
    state.counters["stamp_ms"] = benchmark::Counter(state.counters["p50_ms"] / kWheels);
}
BENCHMARK(BM_SplatFullMapStamp)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Stamping inside the brush's rectangle only: brush into the pooled twin, then the rectangle back.
void BM_SplatRectStamp(benchmark::State& state) {
    StampBench b;
    if (!b.o.ok()) return state.SkipWithError(("no offscreen GL: " + b.o.error).c_str());
    TimeEach(state, [&] {
        const glm::vec2 base = b.Next();
        for (int w = 0; w < kWheels; ++w) {
            const glm::vec2 uv = base + kWheelOffsets[w];
            b.brush->SetVector("_Coordinate", {uv, 0, 0});
            const IntRect r = BrushRect(uv);
            auto twin = RenderTexture::GetTemporary(1024, 1024, 0, TextureFormat::RGBA32F);
            b.o.renderer().Blit(b.map.get(), *twin, b.brush.get(), r);
            b.o.renderer().Blit(twin.get(), *b.map, nullptr, r);
            RenderTexture::ReleaseTemporary(twin);
        }
        b.o.renderer().Finish();
    });
    state.counters["stamp_ms"] = benchmark::Counter(state.counters["p50_ms"] / kWheels);
}
BENCHMARK(BM_SplatRectStamp)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One plain copy of the whole map: what the stamps are measured against.
void BM_SplatFullCopy(benchmark::State& state) {
    StampBench b;
    if (!b.o.ok()) return state.SkipWithError(("no offscreen GL: " + b.o.error).c_str());
    auto tmp = RenderTexture::Create(1024, 1024, 0, TextureFormat::RGBA32F);
    TimeEach(state, [&] {
        for (int w = 0; w < kWheels; ++w) b.o.renderer().Blit(w % 2 ? tmp.get() : b.map.get(), w % 2 ? *b.map : *tmp);
        b.o.renderer().Finish();
    });
    state.counters["copy_ms"] = benchmark::Counter(state.counters["p50_ms"] / kWheels);
}
BENCHMARK(BM_SplatFullCopy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The engine's StampTexture: each stamp draws its rectangle into a scratch texture and copies it back.
void BM_SplatStampTexture(benchmark::State& state) {
    StampBench b;
    if (!b.o.ok()) return state.SkipWithError(("no offscreen GL: " + b.o.error).c_str());
    auto splat = StampTexture::Create(1024, 1024);
    TimeEach(state, [&] {
        const glm::vec2 base = b.Next();
        for (int w = 0; w < kWheels; ++w) {
            const glm::vec2 uv = base + kWheelOffsets[w];
            b.brush->SetVector("_Coordinate", {uv, 0, 0});
            splat->Stamp(*b.brush, BrushRect(uv));
        }
        b.o.renderer().Finish();
    });
    state.counters["stamp_ms"] = benchmark::Counter(state.counters["p50_ms"] / kWheels);
}
BENCHMARK(BM_SplatStampTexture)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reading the frame back and writing it as a PNG (the screenshot step).
void BM_Screenshot(benchmark::State& state) {
    Offscreen o(1280, 720);
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    o.engine->RegisterScene(1, "Showcase", [](Scene& s) { BuildRenderShowcase(s); });
    o.engine->StartScene(1);
    o.engine->RunFrames(2);
    const std::string path = "/tmp/rb_bench_screenshot.png";
    TimeEach(state, [&] { o.renderer().Screenshot(path); });
}
BENCHMARK(BM_Screenshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
