// Wheel tracks on GL in an offscreen surface (llvmpipe here): one stamp of the game's brush into the
// 1024 x 1024 float splat map, drawn inside its rectangle only, against a plain copy of the whole map
// and against stamping by two whole-map passes. Every timed step ends with glFinish, so the times are
// the device's work. A frame of a four-wheel truck is four marks: the stamps are timed as a frame's
// share (all four wheels), the copies one copy at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/offscreen_gl.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/terrain.h"
#include "game/play/view/ground_effects.h"
#include "game/play/view/ground_shaders.h"

using namespace rb;
using namespace rb::game;

namespace {

constexpr int kMap = 1024;
constexpr int kWheels = 4;

using bench::Offscreen;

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

// A four-wheel truck's marks frame by frame, and whole-map copies, timed in turn in the same run so
// the share is measured under the same load. The stamps go the game's own way (the wheel tracks'
// TrackMarkBatch: a few frames' marks gathered, then drawn together), each frame followed by a wait
// for the device: in the game the frame's picture follows its stamps, a round of the device of its
// own, so no frame's stamps share a round with the next frame's. A sample is one whole batch of
// frames and gives the mean of its frames (most frames only gather marks; one draws them all).
// Args: the ground's width in metres (the brush is a tyre's width, never under a texel) and whether
// the marks go the game's way (1) or a stamp each in the frame they are made (0). On the play
// scene's 1000 m terrain the tyres lie within a few texels of each other, so a stamp each needs a
// draw of its own for marks one draw could take.
// The copies are timed kCopiesPerWait at a time (each is a round of the device in any case).
constexpr int kCopiesPerWait = 4;

void StampVersusFullCopy(benchmark::State& state, const GlBackendOptions& options) {
    Offscreen o(64, 64, options);
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    const float metres = static_cast<float>(state.range(0));
    const bool together = state.range(1) != 0;
    const float size = TrackBrushSize(0.3f, metres);
    Material brush(TrackBrushShader());
    auto map = StampTexture::Create(kMap, kMap, TextureFormat::RGBA32F);
    auto a = RenderTexture::Create(kMap, kMap, 0, TextureFormat::RGBA32F);
    auto b = RenderTexture::Create(kMap, kMap, 0, TextureFormat::RGBA32F);
    Wheels wheels{metres};
    TrackMarkBatch batch;
    auto stampFrames = [&] {
        for (int f = 0; f < kTrackFramesPerStamp; ++f) {
            const std::vector<glm::vec2> marks = wheels.Next();
            if (together) batch.Frame(*map, brush, marks, size, 0.06f);
            else
                for (const glm::vec2& uv : marks) StampBrush(*map, brush, uv, size, 0.06f);
            o.renderer().Finish();
        }
    };
    auto copies = [&] {
        for (int i = 0; i < kCopiesPerWait; ++i) o.renderer().Blit(i % 2 ? b.get() : a.get(), i % 2 ? *a : *b);
        o.renderer().Finish();
    };
    for (int i = 0; i < 5; ++i) {  // programs compiled, textures made
        stampFrames();
        copies();
    }
    std::vector<double> stamp, copy;
    for (auto _ : state) {
        const double s = Seconds(stampFrames) / kTrackFramesPerStamp;
        copy.push_back(Seconds(copies) / kCopiesPerWait * 1000.0);
        stamp.push_back(s * 1000.0);
        state.SetIterationTime(s);  // the stamps' time: the copies beside them are the yardstick
    }
    const double ms = Median(stamp), full = Median(copy);
    state.counters["frame_ms"] = ms;  // the four wheels' marks of one frame
    state.counters["copy_ms"] = full;
    state.counters["share_pct"] = full > 0.0 ? 100.0 * ms / full : 0.0;
    state.counters["brush_texels"] = size * kMap;
    state.counters["in_place"] = o.renderer().blitsInPlace() ? 1 : 0;
}
void BM_GroundStampVersusFullCopy(benchmark::State& state) { StampVersusFullCopy(state, {}); }
// The same on a driver that cannot draw into the texture it reads nor copy without framebuffers
// (OpenGL 3.3, OpenGL ES 3.0): each draw goes through the scratch texture and is copied back.
void BM_GroundStampVersusFullCopyCoreGl(benchmark::State& state) { StampVersusFullCopy(state, {.copyImage = false, .drawInPlace = false}); }

// Each iteration makes a batch of frames of stamps and four whole-map copies, so the count is kept small.
BENCHMARK(BM_GroundStampVersusFullCopy)
    ->ArgsProduct({{1000, 200}, {1, 0}})
    ->ArgNames({"ground_m", "together"})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GroundStampVersusFullCopyCoreGl)
    ->Args({1000, 1})
    ->ArgNames({"ground_m", "together"})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_GroundStampByWholeMapPasses)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// What the ground's look costs a frame: the play scene's view of its 1000 m terrain (a truck's
// height above it, looking ahead, the sun up) at 1280 x 720, drawn with the plain lit material (0)
// and with the game's terrain material with tracks in its map (1).
void BM_GroundTerrainFrame(benchmark::State& state) {
    Offscreen o(1280, 720);
    if (!o.ok()) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    Scene& scene = o.engine->activeScene();
    constexpr int n = 257;
    const glm::vec2 cell(1000.0f / static_cast<float>(n - 1));
    HeightGrid grid = HeightGrid::Flat(n, n, cell);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            grid.heights[static_cast<size_t>(z * n + x)] = 3.0f * std::sin(static_cast<float>(x) * 0.11f) * std::cos(static_cast<float>(z) * 0.07f);
    const bool game = state.range(0) != 0;
    std::shared_ptr<Material> look;
    if (game) {
        look = MakeTerrainGroundMaterial(Color(0.36f, 0.5f, 0.24f, 1.0f));
    } else {
        look = Material::Create("Standard");
        look->SetColor(Color(0.36f, 0.5f, 0.24f, 1.0f));
    }
    GameObject* ground = scene.CreateObject("Terrain");
    ground->transform().SetPosition({-500, 0, -500});
    ground->AddComponent<Terrain>(std::move(grid), look);
    auto map = StampTexture::Create(kMap, kMap, TextureFormat::RGBA32F);
    map->Show(look, "_Splat");
    Material brush(TrackBrushShader());
    for (int i = 0; i < 200; ++i) {  // a track down the middle of the view
        const glm::vec2 uv(0.5f + 0.0005f * static_cast<float>(i % 7), 0.5f + static_cast<float>(i) * 0.0002f);
        StampBrush(*map, brush, uv, 2.0f / kMap, 0.3f);
    }
    look->SetVector("_CentrePoint", glm::vec4(0, 0, 8, 0));
    GameObject* cam = scene.CreateObject("Cam");
    cam->transform().SetPosition({0, 4, 0});
    cam->transform().LookAt({0, 1, 20}, {0, 1, 0});
    cam->AddComponent<Camera>()->farClipPlane = 2000.0f;
    GameObject* sun = scene.CreateObject("Sun");
    sun->transform().SetEulerAngles({50, -30, 0});
    RenderSettings::Of(scene).sun = sun->AddComponent<Light>(LightType::Directional);
    for (int i = 0; i < 5; ++i) {
        o.engine->Frame();
        o.renderer().Finish();
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const double s = Seconds([&] {
            o.engine->Frame();
            o.renderer().Finish();
        });
        ms.push_back(s * 1000.0);
        state.SetIterationTime(s);
    }
    state.counters["p50_ms"] = Median(ms);
}
BENCHMARK(BM_GroundTerrainFrame)->ArgName("game_look")->Arg(0)->Arg(1)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
