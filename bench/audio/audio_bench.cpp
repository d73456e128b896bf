// What the sound costs: each synth, and a driving level's whole mix, per second of sound. The mixer
// runs them on the audio thread (or, recording, on the main one), so a second of sound must cost a
// small part of a second: core_pct is the share of one core it takes to keep up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/engine_synth.h"
#include "engine/audio/music_synth.h"
#include "engine/audio/world_synths.h"
#include "game/scenes/game_music.h"
#include "game/scenes/play_sounds.h"
#include "game/scenes/truck_data.h"

using namespace rb;
using namespace rb::game;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;  // the device's buffer

// One second of sound a round; the share of a core that takes.
void PerSecond(benchmark::State& state) {
    state.counters["core_pct"] = benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RenderSecond(Synth& s, const SynthParams& p, std::vector<float>& buf) {
    for (int done = 0; done < kRate; done += kBlock) s.Render(p, buf.data(), kBlock, kRate);
}

const TruckData& Truck(int i) {
    static const std::vector<TruckData> trucks = [] {
        TruckList l = LoadTrucks();
        return l.ok() ? l.trucks : std::vector<TruckData>(6);
    }();
    return trucks[static_cast<size_t>(i) % trucks.size()];
}

SynthParams Pulling(float rpm) {
    SynthParams p;
    p[EngineSynth::kRpm] = rpm;
    p[EngineSynth::kLoad] = 0.8f;
    p[EngineSynth::kLevel] = 0.85f;
    p[EngineSynth::kRunning] = 1.0f;
    return p;
}

void BM_EngineSynth(benchmark::State& state) {
    auto synth = PlaySounds::EngineOf(Truck(static_cast<int>(state.range(0))), 0);
    std::vector<float> buf(kBlock * 2);
    RenderSecond(*synth, Pulling(3000), buf);  // past the starter
    for (auto _ : state) RenderSecond(*synth, Pulling(3000), buf);
    PerSecond(state);
}
BENCHMARK(BM_EngineSynth)->ArgName("truck")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_TyreSynth(benchmark::State& state) {
    auto synth = PlaySounds::Tyres(0);
    SynthParams p;
    p[TyreSynth::kSpeed] = 15.0f;
    p[TyreSynth::kSlip] = 3.0f;
    p[TyreSynth::kGrip] = 1.0f;
    p[TyreSynth::kSurface] = static_cast<float>(GroundSurface::Dirt);
    std::vector<float> buf(kBlock * 2);
    for (auto _ : state) RenderSecond(*synth, p, buf);
    PerSecond(state);
}
BENCHMARK(BM_TyreSynth)->Unit(benchmark::kMillisecond);

void BM_WindSynth(benchmark::State& state) {
    auto synth = PlaySounds::Wind(0);
    SynthParams p;
    p[WindSynth::kSpeed] = 20.0f;
    p[WindSynth::kGust] = 0.6f;
    std::vector<float> buf(kBlock * 2);
    for (auto _ : state) RenderSecond(*synth, p, buf);
    PerSecond(state);
}
BENCHMARK(BM_WindSynth)->Unit(benchmark::kMillisecond);

void BM_MusicSynth(benchmark::State& state) {
    auto synth = GameMusic();
    SynthParams p;
    p[MusicSynth::kSong] = static_cast<float>(kLevelSong);
    std::vector<float> buf(kBlock * 2);
    for (int i = 0; i < 10; ++i) RenderSecond(*synth, p, buf);  // into the full groove
    for (auto _ : state) RenderSecond(*synth, p, buf);
    PerSecond(state);
}
BENCHMARK(BM_MusicSynth)->Unit(benchmark::kMillisecond);

// A plain clip through the mixer: the reference the synths are weighed against.
void BM_ClipVoice(benchmark::State& state) {
    SoftwareMixer m(kRate, 2);
    std::vector<Voice> v(1);
    v[0].id = 1;
    v[0].clip = PlaySounds::Tick();
    v[0].loop = true;
    m.Sync(v, MixLevels{}, 0.0);
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
        for (int done = 0; done < kRate; done += kBlock) m.Render(out.data(), kBlock);
    PerSecond(state);
}
BENCHMARK(BM_ClipVoice)->Unit(benchmark::kMillisecond);

// Everything a level plays while the truck drives: the engine, tyres, wind, the land, the music and
// a cue, through the buses, the ducking and the limiter, with the parameters changing every frame.
void BM_LevelMix(benchmark::State& state) {
    SoftwareMixer m(kRate, 2);
    std::vector<Voice> v;
    auto add = [&](std::shared_ptr<Synth> s, std::shared_ptr<const AudioClip> c, float volume, AudioBus bus) {
        Voice x;
        x.id = v.size() + 1;
        x.synth = std::move(s);
        x.clip = std::move(c);
        x.loop = true;
        x.volume = volume;
        x.bus = bus;
        v.push_back(x);
    };
    add(PlaySounds::EngineOf(Truck(static_cast<int>(state.range(0))), 0), nullptr, SoundMix::kEngine, AudioBus::Effects);
    add(PlaySounds::Tyres(0), nullptr, SoundMix::kTyres, AudioBus::Effects);
    add(PlaySounds::Wind(0), nullptr, SoundMix::kWind, AudioBus::Effects);
    add(PlaySounds::Ambience(), nullptr, SoundMix::kAmbience, AudioBus::Effects);
    add(GameMusic(), nullptr, SoundMix::kMusic, AudioBus::Music);
    add(nullptr, PlaySounds::Coin(), SoundMix::kCoin, AudioBus::Effects);
    v[1].params[TyreSynth::kSpeed] = 15.0f;
    v[1].params[TyreSynth::kGrip] = 1.0f;
    v[2].params[WindSynth::kSpeed] = 15.0f;
    v[3].params[WindSynth::kFloor] = 0.12f;
    v[4].params[MusicSynth::kSong] = static_cast<float>(kLevelSong);
    std::vector<float> out(kBlock * 2);
    float rpm = 2000.0f;
    for (auto _ : state) {
        // A second of sound at 60 frames a second: a sync of new parameters, then that frame's sound.
        for (int frame = 0; frame < 60; ++frame) {
            rpm = rpm > 4500.0f ? 2000.0f : rpm + 25.0f;
            v[0].params = Pulling(rpm);
            m.Sync(v, MixLevels{}, 0.0);
            m.Render(out.data(), kRate / 60);
        }
    }
    PerSecond(state);
}
BENCHMARK(BM_LevelMix)->ArgName("truck")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
