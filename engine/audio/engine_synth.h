#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/audio_synth.h"
#include "engine/audio/dsp.h"

namespace rb {

// What makes one engine sound like itself.
struct EngineVoice {
    int cylinders = 4;           // 1 to 16
    float idleRpm = 800.0f;
    float redlineRpm = 5600.0f;  // the rev limiter cuts in here
    float exhaustHz = 180.0f;    // the exhaust's resonance: lower is a bigger, deeper engine
    float roughness = 0.2f;      // 0 even firing .. 1 lumpy (uneven pulses: a big cam, a tired engine)
    float intake = 0.5f;         // 0..1 intake roar under throttle
    float knock = 0.0f;          // 0..1 diesel clatter at each firing
    uint32_t seed = 1;           // the pattern of the unevenness
};

// A combustion engine made from its firing pulses: one pulse per cylinder firing (rpm × cylinders /
// 120 a second, the engine's fundamental) through an exhaust resonance, with the harmonics the pulse
// shape gives, intake noise that rises with the throttle, a softer, crackling over-run when the
// throttle closes at revs, the rev limiter's fuel cut, the starter when it is switched on and the
// run-down and shudder when it is switched off. Every parameter is eased sample by sample and every
// pulse starts and ends at zero, so rpm steps, gear changes and the limiter never click.
class EngineSynth : public Synth {
public:
    enum Param {
        kRpm = 0,      // crank speed as the vehicle reports it
        kLoad = 1,     // throttle the engine is under, 0..1
        kLevel = 2,    // 0..1: how loud the vehicle lets it be (0 silences it, running or not)
        kRunning = 3,  // 1 running, 0 off: the edges play the starter and the stop
    };
    static constexpr float kCrankSeconds = 0.7f;  // the starter turns this long before the engine fires
    static constexpr float kStopSeconds = 1.2f;   // from switch-off to the last sound (silent a moment later)

    explicit EngineSynth(const EngineVoice& voice);
    static float FiringHz(float rpm, int cylinders) { return rpm * static_cast<float>(cylinders) / 120.0f; }
    const EngineVoice& voice() const { return voice_; }

    void Reset() override;
    void Render(const SynthParams& params, float* out, int frames, int rate) override;
    std::unique_ptr<Synth> Clone() const override { return std::make_unique<EngineSynth>(voice_); }

private:
    enum class State { Off, Cranking, Running, RunningDown };
    void Configure(int rate);
    void UpdateFilters(float rpmFraction, float load);
    void Fire(float load, float overrun, bool cut);

    EngineVoice voice_;
    std::array<float, 16> pattern_{};  // per cylinder: how much stronger or weaker it fires
    int rate_ = 0;
    float dt_ = 0.0f;

    State state_ = State::Off;
    float stateTime_ = 0.0f;
    float rpmNow_ = 0.0f;
    float downFrom_ = 0.0f;
    float flare_ = 0.0f;
    bool shuddered_ = false;
    dsp::Smoothed rpm_, load_, level_, gate_, starter_, alive_, body_;

    // The firing: phase through one firing interval, the pulse being fired.
    float phase_ = 0.0f;
    int cylinder_ = 0;
    float pulseAmp_ = 0.0f;
    float pulseWidth_ = 0.3f;
    float cutPhase_ = 0.0f;
    float knockEnv_ = 0.0f, popEnv_ = 0.0f, shudderEnv_ = 0.0f;
    float starterPhase_ = 0.0f, shudderPhase_ = 0.0f;
    float knockDecay_ = 0.0f, popDecay_ = 0.0f, shudderDecay_ = 0.0f, flareDecay_ = 0.0f;

    dsp::Noise noise_;
    dsp::Svf exhaust_, muffler_, intake_, knockFilter_, popFilter_;
    dsp::OnePole tone_;
    int untilFilters_ = 0;
};

}  // namespace rb
