#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/audio_synth.h"
#include "engine/audio/dsp.h"

namespace rb {

// What a tyre rolls on, as far as its sound goes.
enum class GroundSurface { Road = 0, Dirt = 1, Grass = 2, Mud = 3, Bridge = 4 };
constexpr int kGroundSurfaceCount = 5;

// The tyres of a vehicle: rolling noise by speed and surface (a hiss on the road, a gravelly crunch
// on dirt, a swish on grass, squelches in mud, the planks' thump on a bridge), and a skid when they
// slide: a squeal on hard ground, a scrub on soft. A change of surface crossfades.
class TyreSynth : public Synth {
public:
    enum Param {
        kSpeed = 0,    // m/s the tyres roll, as heard (already slowed with the game's time)
        kSlip = 1,     // m/s the contacts slide
        kGrip = 2,     // 0..1 share of the wheels on the ground
        kSurface = 3,  // a GroundSurface
    };
    explicit TyreSynth(uint32_t seed = 7);
    void Reset() override;
    void Render(const SynthParams& params, float* out, int frames, int rate) override;
    std::unique_ptr<Synth> Clone() const override { return std::make_unique<TyreSynth>(seed_); }

private:
    void Configure(int rate);
    uint32_t seed_;
    int rate_ = 0;
    float dt_ = 0.0f;
    dsp::Noise noise_;
    dsp::Smoothed speed_, slip_, grip_;
    std::array<dsp::Smoothed, kGroundSurfaceCount> weight_;
    dsp::OnePole rumble_;
    dsp::Svf hiss_, crackle_, plank_, squeal_, scrub_, slurp_;
    float crackleEnv_ = 0.0f, plankEnv_ = 0.0f, plankPhase_ = 0.0f;
    float slurpEnv_ = 0.0f, slurpPhase_ = 0.0f, slurpHz_ = 200.0f;
    float wobble_ = 0.0f, wobbleTarget_ = 0.0f;
    int untilFilters_ = 0;
};

// Air: a band of noise that rises in pitch and loudness with speed, with slow gusts. With speed 0
// and a floor it is the quiet wind of an open landscape.
class WindSynth : public Synth {
public:
    enum Param {
        kSpeed = 0,  // m/s through the air, as heard
        kGust = 1,   // 0..1 how much it comes and goes
        kFloor = 2,  // 0..1 wind heard even standing still
    };
    explicit WindSynth(uint32_t seed = 11);
    int channels() const override { return 2; }
    void Reset() override;
    void Render(const SynthParams& params, float* out, int frames, int rate) override;
    std::unique_ptr<Synth> Clone() const override { return std::make_unique<WindSynth>(seed_); }

private:
    uint32_t seed_;
    int rate_ = 0;
    dsp::Noise noise_;
    dsp::Smoothed speed_, gustDepth_, floor_, gust_;
    dsp::Svf band_[2], whistle_;
    dsp::OnePole low_;
    float gustTarget_ = 0.0f;
    int untilGust_ = 0, untilFilters_ = 0;
};

// Water: bubbles rising and bursting at a rate by `kAmount`, over a low gurgle.
class BubbleSynth : public Synth {
public:
    enum Param { kAmount = 0 };  // 0..1
    explicit BubbleSynth(uint32_t seed = 13);
    void Reset() override;
    void Render(const SynthParams& params, float* out, int frames, int rate) override;
    std::unique_ptr<Synth> Clone() const override { return std::make_unique<BubbleSynth>(seed_); }

private:
    struct Bubble {
        float phase = 0.0f, hz = 0.0f, rise = 0.0f, env = 0.0f, decay = 0.0f, attack = 0.0f;
    };
    uint32_t seed_;
    int rate_ = 0;
    dsp::Noise noise_;
    dsp::Smoothed amount_;
    dsp::OnePole gurgle_;
    std::array<Bubble, 8> bubbles_{};
};

}  // namespace rb
