#include "game/scenes/play_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/audio/dsp.h"
#include "engine/audio/engine_synth.h"
#include "engine/audio/world_synths.h"
#include "engine/audio/audio_source.h"
#include "game/play/sound/impact_sound.h"
#include "game/scenes/play_world_builder.h"
#include "game/scenes/truck_data.h"

namespace rb::game {

namespace {
constexpr int kRate = 48000;
constexpr float kDt = 1.0f / kRate;
using Clip = std::shared_ptr<const AudioClip>;

// A clip from a function that fills its samples; its first and last milliseconds are faded so it
// starts and ends at rest whatever the sound does there. The samples are made the first time the
// clip plays: making them all took a level's build some 400 M instructions, which a headless run,
// that plays nothing, paid before its first frame.
Clip Make(const char* name, double seconds, const std::function<void(std::vector<float>&)>& fill) {
    const size_t n = static_cast<size_t>(seconds * kRate);
    return AudioClip::Deferred(name, 1, kRate, static_cast<int64_t>(n), [n, fill] {
        std::vector<float> x(n, 0.0f);
        fill(x);
        const size_t fade = std::min<size_t>(x.size() / 2, kRate / 200);  // 5 ms
        for (size_t i = 0; i < fade; ++i) {
            const float g = dsp::SmoothStep(0.0f, static_cast<float>(fade), static_cast<float>(i));
            x[i] *= g;
            x[x.size() - 1 - i] *= g;
        }
        return x;
    });
}

float Time(size_t i) { return static_cast<float>(i) * kDt; }

// A percussive envelope: a short eased rise, then an exponential fall.
float Perc(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return dsp::SmoothStep(0.0f, attack, t);
    return std::exp(-(t - attack) / decay);
}

// A note that holds: eased rise, level, eased release at `length`.
float Held(float t, float attack, float length, float release) {
    if (t < 0.0f || t > length + release) return 0.0f;
    if (t < attack) return dsp::SmoothStep(0.0f, attack, t);
    if (t < length) return 1.0f;
    return 1.0f - dsp::SmoothStep(length, length + release, t);
}

// A brass-like tone: harmonics 1..8 whose top falls away more steeply as `bright` drops (the player
// closing the mute, or the note settling after its blare).
float Brass(float phase, float bright) {
    float s = 0.0f, norm = 0.0f;
    for (int k = 1; k <= 8; ++k) {
        const float a = std::exp(-static_cast<float>(k - 1) / std::max(bright, 0.2f));
        s += a * dsp::Sine(phase * static_cast<float>(k));
        norm += a;
    }
    return s / norm;
}

// A bell by frequency modulation: the modulator at `ratio` × the note, its depth falling with time.
float Bell(float t, float hz, float ratio, float index) {
    const float mod = index * dsp::Sine(hz * ratio * t);
    return dsp::Sine(hz * t + mod / dsp::kTwoPi);
}
}  // namespace

Clip PlaySounds::Click() {
    static Clip c = Make("click", 0.045, [](std::vector<float>& x) {
        dsp::Noise n(11);
        dsp::Svf hp;
        hp.Set(3000.0f, 0.7f, kRate);
        float phase = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            phase += (1100.0f + 800.0f * std::exp(-t / 0.006f)) * kDt;  // the tock drops as it sounds
            hp.Process(n.Next());
            x[i] = 0.35f * Perc(t, 0.0004f, 0.007f) * dsp::Sine(phase) + 0.12f * Perc(t, 0.0002f, 0.0015f) * hp.high;
        }
    });
    return c;
}

Clip PlaySounds::Coin() {
    static Clip c = Make("coin", 0.5, [](std::vector<float>& x) {
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            const float a = Perc(t, 0.001f, 0.045f) * (1.0f - dsp::SmoothStep(0.07f, 0.08f, t));
            const float b = Perc(t - 0.075f, 0.001f, 0.16f);
            auto tone = [t](float hz) {
                return dsp::Sine(hz * t) + 0.3f * dsp::Sine(2.0f * hz * t) + 0.12f * dsp::Sine(3.0f * hz * t);
            };
            // The second note shimmers: two copies a few cents apart.
            x[i] = 0.28f * (a * tone(987.77f) + b * 0.6f * (tone(1318.5f) + tone(1321.5f)));
        }
    });
    return c;
}

Clip PlaySounds::Checkpoint() {
    static Clip c = Make("checkpoint", 0.85, [](std::vector<float>& x) {
        dsp::Noise n(23);
        dsp::Svf air;
        const float notes[3] = {783.99f, 987.77f, 1174.66f};  // G5 B5 D6
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float local = t - 0.065f * static_cast<float>(k);
                if (local < 0.0f) continue;
                s += Perc(local, 0.002f, 0.22f) * Bell(local, notes[k], 2.0f, 1.6f * std::exp(-local / 0.08f));
            }
            if (i % 32 == 0) air.Set(1000.0f + 3000.0f * std::min(1.0f, t / 0.3f), 1.2f, kRate);
            air.Process(n.Next());
            const float breath = 0.06f * dsp::SmoothStep(0.0f, 0.15f, t) * std::exp(-std::max(0.0f, t - 0.15f) / 0.12f);
            x[i] = 0.22f * s + breath * air.band;
        }
    });
    return c;
}

Clip PlaySounds::Tick() {
    static Clip c = Make("tick", 1.0, [](std::vector<float>& x) {
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            // A woodblock: two inharmonic partials, a fast fall. Tick high, tock a little lower.
            const float tick = Perc(t, 0.0003f, 0.008f) * (dsp::Sine(2200.0f * t) + 0.4f * dsp::Sine(3400.0f * t));
            const float l = t - 0.5f;
            const float tock = Perc(l, 0.0003f, 0.009f) * (dsp::Sine(1600.0f * l) + 0.4f * dsp::Sine(2500.0f * l));
            x[i] = 0.4f * (tick + tock);
        }
    });
    return c;
}

Clip PlaySounds::Complete() {
    static Clip c = Make("complete", 2.6, [](std::vector<float>& x) {
        struct Note {
            float at, hz, length;
        };
        // C5 E5 G5 up quickly, then C5 E5 G5 C6 held together.
        const Note notes[] = {{0.0f, 523.25f, 0.11f},  {0.12f, 659.26f, 0.11f}, {0.24f, 783.99f, 0.13f},
                              {0.4f, 523.25f, 1.6f},   {0.4f, 659.26f, 1.6f},   {0.4f, 783.99f, 1.6f},
                              {0.4f, 1046.5f, 1.6f}};
        float phases[std::size(notes)] = {};
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            float s = 0.0f;
            for (size_t k = 0; k < std::size(notes); ++k) {
                const Note& n = notes[k];
                const float local = t - n.at;
                const float e = Held(local, 0.012f, n.length, n.length > 1.0f ? 0.35f : 0.04f);  // the run-up short
                if (e <= 0.0f) continue;
                // A blare that settles, and a slow vibrato once the chord holds.
                const float bright = 1.2f + 2.8f * std::exp(-local / 0.15f);
                const float vib = 1.0f + 0.004f * dsp::Sine(5.5f * local) * dsp::SmoothStep(0.2f, 0.5f, local);
                phases[k] += n.hz * vib * kDt;
                const float level = n.length > 1.0f ? 0.55f * (1.0f - 0.35f * local / n.length) : 0.8f;
                s += e * level * Brass(phases[k], bright);
            }
            // A drum under the chord.
            const float boom = Perc(t - 0.4f, 0.003f, 0.35f) * dsp::Sine(65.0f * (t - 0.4f));
            x[i] = 0.3f * s + 0.35f * boom;
        }
    });
    return c;
}

Clip PlaySounds::Fail() {
    static Clip c = Make("fail", 2.3, [](std::vector<float>& x) {
        struct Note {
            float at, hz, length;
        };
        // G4 F#4 F4, then E4 long, falling away at its end.
        const Note notes[] = {{0.0f, 392.0f, 0.28f}, {0.34f, 369.99f, 0.28f}, {0.68f, 349.23f, 0.28f}, {1.02f, 329.63f, 0.95f}};
        float phase = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            float s = 0.0f;
            for (const Note& n : notes) {
                const float local = t - n.at;
                const float e = Held(local, 0.02f, n.length, 0.05f);
                if (e <= 0.0f) continue;
                const bool last = n.length > 0.5f;
                // The mute opens and closes on each note: "wah".
                const float wah = 0.8f + 2.2f * std::sin(static_cast<float>(dsp::kPi) * std::clamp(local / n.length, 0.0f, 1.0f));
                const float sag = last ? 1.0f - 0.035f * dsp::SmoothStep(0.3f, n.length, local) : 1.0f;
                const float vib = last ? 1.0f + 0.012f * dsp::Sine(4.5f * local) * dsp::SmoothStep(0.15f, 0.4f, local) : 1.0f;
                phase += n.hz * sag * vib * kDt;  // one phase: the notes are played legato on one horn
                s += e * Brass(phase, wah);
            }
            x[i] = 0.36f * s;
        }
    });
    return c;
}

Clip PlaySounds::Thump() {
    static Clip c = Make("thump", 0.45, [](std::vector<float>& x) {
        dsp::Noise n(31);
        dsp::OnePole low;
        low.Set(300.0f, kRate);
        dsp::Svf rattle;
        rattle.Set(1600.0f, 4.0f, kRate);
        float phase = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            phase += (42.0f + 43.0f * std::exp(-t / 0.04f)) * kDt;
            const float v = n.Next();
            rattle.Process(v * Perc(t - 0.01f, 0.002f, 0.05f));
            x[i] = 0.6f * Perc(t, 0.002f, 0.09f) * dsp::Sine(phase) + 0.5f * Perc(t, 0.001f, 0.03f) * low.Process(v) +
                   0.25f * rattle.band;
        }
    });
    return c;
}

Clip PlaySounds::Splash() {
    static Clip c = Make("splash", 1.4, [](std::vector<float>& x) {
        dsp::Noise n(41);
        dsp::Svf spray;
        struct Drop {
            float at, hz, decay;
        };
        std::vector<Drop> drops;
        dsp::Noise pick(43);
        for (int k = 0; k < 28; ++k)
            drops.push_back({0.18f + 1.0f * pick.Unit() * pick.Unit(), 1200.0f + 2800.0f * pick.Unit(), 0.008f + 0.014f * pick.Unit()});
        for (size_t i = 0; i < x.size(); ++i) {
            const float t = Time(i);
            // The spray: loud and bright at the entry, darker as it falls back.
            if (i % 32 == 0) spray.Set(9000.0f * std::exp(-t / 0.35f) + 1200.0f, 0.6f, kRate);
            spray.Process(n.Next());
            float s = 0.8f * Perc(t, 0.003f, 0.28f) * (spray.low + 0.6f * spray.band);
            s += 0.5f * Perc(t, 0.002f, 0.12f) * dsp::Sine(55.0f * t);  // the body of water pushed aside
            for (const Drop& d : drops) {
                const float local = t - d.at;
                if (local < 0.0f || local > 8.0f * d.decay) continue;
                s += 0.12f * Perc(local, 0.0008f, d.decay) * dsp::Sine(d.hz * local * (1.0f + 8.0f * local));
            }
            x[i] = 0.75f * s;
        }
    });
    return c;
}

Clip PlaySounds::Impact(const std::string& kind) {
    struct Partial {
        float hz, decay, level;
    };
    auto make = [](const char* name, double seconds, std::vector<Partial> partials, float noise, float noiseHz, float noiseDecay) {
        return Make(name, seconds, [=](std::vector<float>& x) {
            dsp::Noise n(53);
            dsp::Svf f;
            f.Set(noiseHz, 0.8f, kRate);
            for (size_t i = 0; i < x.size(); ++i) {
                const float t = Time(i);
                float s = 0.0f;
                for (const Partial& p : partials) s += p.level * Perc(t, 0.0015f, p.decay) * dsp::Sine(p.hz * t);
                f.Process(n.Next());
                x[i] = 0.45f * (s + noise * Perc(t, 0.0008f, noiseDecay) * f.band);
            }
        });
    };
    static Clip wood = make("impact_wood", 0.35, {{180.0f, 0.07f, 0.9f}, {420.0f, 0.05f, 0.6f}, {910.0f, 0.03f, 0.35f}}, 1.2f, 2500.0f, 0.01f);
    static Clip metal = make("impact_metal", 1.1, {{210.0f, 0.55f, 0.7f}, {563.0f, 0.4f, 0.5f}, {1051.0f, 0.25f, 0.35f}, {1720.0f, 0.15f, 0.25f}},
                             0.9f, 4000.0f, 0.006f);
    static Clip rock = make("impact_rock", 0.5, {{60.0f, 0.12f, 1.0f}, {140.0f, 0.06f, 0.5f}}, 1.6f, 1800.0f, 0.04f);
    if (kind == "barrel") return metal;
    if (kind == "rock") return rock;
    return wood;  // crates and logs
}

std::shared_ptr<Synth> PlaySounds::EngineOf(const TruckData& truck, int index) {
    EngineVoice v;
    v.cylinders = truck.engine.cylinders;
    v.idleRpm = truck.engine.idleRpm;
    v.redlineRpm = truck.engine.redlineRpm;
    v.exhaustHz = truck.engine.exhaustHz;
    v.roughness = truck.engine.roughness;
    v.intake = truck.engine.intake;
    v.knock = truck.engine.knock;
    v.seed = static_cast<uint32_t>(index) + 1u;
    return std::make_shared<EngineSynth>(v);
}

std::shared_ptr<Synth> PlaySounds::Tyres(int index) { return std::make_shared<TyreSynth>(100u + static_cast<uint32_t>(index)); }
std::shared_ptr<Synth> PlaySounds::Wind(int index) { return std::make_shared<WindSynth>(200u + static_cast<uint32_t>(index)); }
std::shared_ptr<Synth> PlaySounds::Bubbles(int index) { return std::make_shared<BubbleSynth>(300u + static_cast<uint32_t>(index)); }
std::shared_ptr<Synth> PlaySounds::Ambience() { return std::make_shared<WindSynth>(7u); }

void AddHurdleSounds(const HurdleTemplates& hurdles) {
    for (const auto& [kind, g] : hurdles.byName) {
        auto* src = g->AddComponent<AudioSource>();
        src->clip = PlaySounds::Impact(kind);
        src->playOnAwake = false;
        src->spatialBlend = 1.0f;
        src->minDistance = 8.0f;
        src->maxDistance = 250.0f;
        g->AddComponent<ImpactSound>()->volume = SoundMix::kImpact;
    }
}

}  // namespace rb::game
