// The real play scene, set up as `ridgeback --autopilot` sets it up, driven by the autopilot:
//   BM_LevelRun      a level from start to end, headless; the physics step (one truck, the whole
//                    level loaded) and the game's own share of each frame, apart
//   BM_PlayFrame     offscreen frames of the level at 1280 x 720, median and 99th percentile, and
//                    the processor time of all threads per frame
// and, with --count-instructions (run under callgrind by run-instructions.sh), the instructions of
// the game's share of a frame; with --screenshot, the picture BM_PlayFrame times.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "bench/game/play_session.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"

using namespace rb;
using namespace rb::bench;

namespace {

bool ShortRun() {
    const char* s = std::getenv("BENCH_SHORT");
    return s && std::strcmp(s, "1") == 0;
}

// A level ends by 259 game seconds at the latest (the autopilot run's own limit is 275).
constexpr double kGameLimit = 275.0;
// A level's first second: what runs once at its start.
constexpr long kWarmUpFrames = 60;

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

// A whole level, headless. Frames are timed into the physics step, the drawing (nothing headless
// but the renderer's bookkeeping) and the rest: the game's own work. logic_us is that share's mean
// over the level after its first second (the instructions are counted over the same frames), so
// the one-off start (the Start calls, the first preference writes, the cross-promotion pictures
// the first frames wait for) is apart, in logic_all_us. RB_BENCH_WORST=1 lists the frames whose
// game share took longest.
void BM_LevelRun(benchmark::State& state) {
    SessionOptions o;
    o.mode = static_cast<int>(state.range(0));
    o.pictured = state.range(1) != 0;
    double frameSeconds = 0, physicsSeconds = 0, logicSeconds = 0, gameSeconds = 0;
    long frames = 0, steps = 0;
    std::vector<double> logicPerFrame;  // every frame of every run
    double steadySeconds = 0;
    long steadyFrames = 0;
    bool completed = true;
    for (auto _ : state) {
        state.PauseTiming();
        PlaySession s(o);
        if (!s.error().empty()) {
            state.SkipWithError(s.error().c_str());
            break;
        }
        const double start = s.gameTime();
        state.ResumeTiming();
        while (!s.LevelOver() && s.gameTime() - start < kGameLimit) {
            const FrameSplit before = s.split();
            s.Frame();
            const double logic = s.split().logicSeconds() - before.logicSeconds();
            logicPerFrame.push_back(logic);
            if (s.split().frames > kWarmUpFrames) {
                steadySeconds += logic;
                ++steadyFrames;
            }
        }
        state.PauseTiming();
        completed = completed && s.LevelOver();
        frameSeconds += s.split().frameSeconds;
        physicsSeconds += s.split().physicsSeconds;
        logicSeconds += s.split().logicSeconds();
        frames += s.split().frames;
        steps += s.split().physicsSteps;
        gameSeconds += s.gameTime() - start;
        state.ResumeTiming();
    }
    if (frames == 0) return;
    state.counters["realtime_x"] = gameSeconds / frameSeconds;
    state.counters["step_us"] = steps ? physicsSeconds / static_cast<double>(steps) * 1e6 : 0.0;
    state.counters["logic_us"] = steadyFrames ? steadySeconds / static_cast<double>(steadyFrames) * 1e6 : 0.0;
    state.counters["logic_all_us"] = logicSeconds / static_cast<double>(frames) * 1e6;
    state.counters["logic_p50_us"] = Percentile(logicPerFrame, 0.5) * 1e6;
    state.counters["logic_p99_us"] = Percentile(logicPerFrame, 0.99) * 1e6;
    if (std::getenv("RB_BENCH_WORST")) {
        std::vector<std::pair<double, size_t>> w;
        for (size_t i = 0; i < logicPerFrame.size(); ++i) w.emplace_back(logicPerFrame[i], i);
        std::sort(w.rbegin(), w.rend());
        for (size_t i = 0; i < 12 && i < w.size(); ++i) std::fprintf(stderr, "worst frame %zu: %.0f us\n", w[i].second, w[i].first * 1e6);
    }
    state.counters["frame_us"] = frameSeconds / static_cast<double>(frames) * 1e6;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["game_s"] = gameSeconds;
    if (!completed) state.SetLabel("the level did not end");
}
// pictured:1 runs the level as a drawn one would be, picture-only work included (see SessionOptions).
BENCHMARK(BM_LevelRun)
    ->ArgNames({"mode", "pictured"})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->Iterations(ShortRun() ? 1 : 3)
    ->Unit(benchmark::kMillisecond);

// Offscreen frames of tracks level 10 (the longest drive, past every kind of ground) while the
// autopilot drives, each waited for (glFinish), so the time is the whole frame on this machine's GL,
// game work included. RB_BENCH_LEVEL=M:N drives another level. RB_BENCH_SIZE=WxH draws at
// another size (a tiny one leaves the per-triangle work, which the software renderer does on the
// main thread, without the per-pixel work); RB_BENCH_WEATHER=1 or 2 drives at night or in the rain.
void BM_PlayFrame(benchmark::State& state) {
    SessionOptions o;
    o.offscreen = true;
    o.level = 10;
    if (const char* l = std::getenv("RB_BENCH_LEVEL")) std::sscanf(l, "%d:%d", &o.mode, &o.level);
    if (const char* w = std::getenv("RB_BENCH_SIZE")) std::sscanf(w, "%dx%d", &o.width, &o.height);
    if (const char* w = std::getenv("RB_BENCH_WEATHER")) o.weather = std::atoi(w);
    PlaySession s(o);
    if (!s.error().empty()) return state.SkipWithError(s.error().c_str());
    Renderer& r = s.engine().System<Renderer>();
    r.SetQualityLevel(static_cast<int>(state.range(0)));
    // RB_BENCH_DYNAMIC=1: as a window plays, with dynamic resolution (its scale is reported).
    const bool dynamic = std::getenv("RB_BENCH_DYNAMIC") != nullptr;
    if (dynamic) r.SetDynamicResolution(true, 1.0 / 60.0);
    for (int i = 0; i < 30; ++i) s.Frame();  // shaders compiled, meshes uploaded, the truck moving
    r.Finish();
    std::vector<double> ms;
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.Frame();
        r.Finish();
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(sec);
        ms.push_back(sec * 1e3);
    }
    // All threads' processor time per frame: the software renderer's work, which (unlike the wall
    // time) hardly changes when other programs share the machine.
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpu0) / static_cast<double>(std::max<size_t>(ms.size(), 1)) * 1e3;
    state.counters["p50_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["draws"] = r.stats().backend.drawCalls;
    state.counters["triangles"] = r.stats().backend.triangles;
    state.counters["culled"] = r.stats().culled;
    if (dynamic) state.counters["scale"] = r.dynamicScale();
}
BENCHMARK(BM_PlayFrame)
    ->ArgName("quality")
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(ShortRun() ? 40 : 300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One durable preference write (a value that changes each time), in a data folder on this machine's
// disk (RB_BENCH_DISK_DIR, else the working folder) and on tmpfs: the level runs keep their data on
// tmpfs, so a sync's cost shows here instead of in their speed.
void BM_PrefWrite(benchmark::State& state) {
    std::string root = state.range(0) == 0 ? (std::getenv("RB_BENCH_DISK_DIR") ? std::getenv("RB_BENCH_DISK_DIR") : ".") : "/dev/shm";
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return state.SkipWithError(("no folder " + root).c_str());
    std::string dir = (std::filesystem::path(root) / "rb-prefs-XXXXXX").string();
    if (!mkdtemp(dir.data())) return state.SkipWithError(("cannot make a folder in " + root).c_str());
    std::string why;
    {
        auto store = PrefStore::Open(dir, &why);
        if (!store) {
            std::filesystem::remove_all(dir, ec);
            return state.SkipWithError(why.c_str());
        }
        int i = 0;
        for (auto _ : state) store->SetInt("GameCoins", ++i);
    }
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PrefWrite)->ArgName("tmpfs")->Arg(0)->Arg(1)->Iterations(ShortRun() ? 10 : 100)->Unit(benchmark::kMicrosecond);

// --count-instructions [--mode M] [--level N] [--frames F]: runs the level headless and, under
// callgrind (started with --instr-atstart=no --collect-atstart=no), counts the instructions of the
// game's share of F frames after W (--warm-up, default 60) frames. --empty counts an empty engine's frames
// instead (the reference). Prints "frames=F".
int CountInstructions(int argc, char** argv) {
    SessionOptions o;
    int frames = 600;
    int warmUp = static_cast<int>(kWarmUpFrames);
    bool empty = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--mode") o.mode = next();
        else if (a == "--level") o.level = next();
        else if (a == "--frames") frames = next();
        else if (a == "--empty") empty = true;
        else if (a == "--warm-up") warmUp = next();
    }
    if (!UnderCallgrind()) std::fprintf(stderr, "not under callgrind: nothing is counted\n");
    if (empty) {
        Engine engine;
        engine.RunFrames(60);
#ifdef CALLGRIND_START_INSTRUMENTATION
        CALLGRIND_START_INSTRUMENTATION;
#endif
        for (int i = 0; i < frames; ++i) {
            ToggleInstructionCount();
            engine.Frame();
            ToggleInstructionCount();
        }
        std::printf("frames=%d\n", frames);
        return 0;
    }
    PlaySession s(o);
    if (!s.error().empty()) {
        std::fprintf(stderr, "%s\n", s.error().c_str());
        return 2;
    }
    for (int i = 0; i < warmUp; ++i) s.Frame();  // as BM_LevelRun's first second
#ifdef CALLGRIND_START_INSTRUMENTATION
    CALLGRIND_START_INSTRUMENTATION;
#endif
    s.CountInstructions(true);
    int run = 0;
    for (; run < frames && !s.LevelOver(); ++run) s.Frame();
    s.CountInstructions(false);
    std::printf("frames=%d\n", run);
    return 0;
}

// --screenshot PATH [--quality Q] [--weather W] [--frames F] [--size WxH]: the picture BM_PlayFrame
// times, after F frames (default 180) of the autopilot's drive, as a PNG: to look at what a change
// to the drawing does to the level's look, at any quality and weather.
int Screenshot(int argc, char** argv) {
    SessionOptions o;
    o.offscreen = true;
    std::string path;
    int quality = 0, frames = 180;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--screenshot") path = v;
        else if (a == "--quality") quality = std::atoi(v);
        else if (a == "--weather") o.weather = std::atoi(v);
        else if (a == "--frames") frames = std::atoi(v);
        else if (a == "--mode") o.mode = std::atoi(v);
        else if (a == "--level") o.level = std::atoi(v);
        else if (a == "--size") std::sscanf(v, "%dx%d", &o.width, &o.height);
        else continue;
        ++i;
    }
    PlaySession s(o);
    if (!s.error().empty()) {
        std::fprintf(stderr, "%s\n", s.error().c_str());
        return 2;
    }
    Renderer& r = s.engine().System<Renderer>();
    r.SetQualityLevel(quality);
    for (int i = 0; i < frames; ++i) s.Frame();
    std::string why;
    if (!r.Screenshot(path, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count-instructions") == 0) return CountInstructions(argc, argv);
        if (std::strcmp(argv[i], "--screenshot") == 0) return Screenshot(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
