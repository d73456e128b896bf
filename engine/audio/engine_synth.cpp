#include "engine/audio/engine_synth.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {
// Filters follow the revs every 32 samples (under a millisecond): smooth to the ear, a tenth of the
// cost of doing it every sample.
constexpr int kFilterEvery = 32;
// Overall output scale: a full-throttle engine at the red line peaks near -6 dBFS on its own.
constexpr float kOutput = 0.42f;
constexpr float kCrankRpm = 260.0f;

// One firing's pressure pulse over 0..1: a sharp rise to its peak a third of the way in, a slower
// fall to zero. It starts and ends at zero (no click), but its kink at the start gives the pulse
// train harmonics falling only 12 dB an octave: the rasp of an exhaust rather than a hum.
float Pulse(float x) {
    if (x <= 0.0f || x >= 1.0f) return 0.0f;
    const float y = 1.0f - x;
    return 6.75f * x * y * y;
}
}  // namespace

EngineSynth::EngineSynth(const EngineVoice& v) : voice_(v), noise_(v.seed * 2654435761u + 17u) {
    voice_.cylinders = std::clamp(voice_.cylinders, 1, 16);
    voice_.idleRpm = std::clamp(voice_.idleRpm, 200.0f, 3000.0f);
    voice_.redlineRpm = std::clamp(voice_.redlineRpm, voice_.idleRpm + 500.0f, 20000.0f);
    voice_.exhaustHz = std::clamp(voice_.exhaustHz, 40.0f, 2000.0f);
    voice_.roughness = std::clamp(voice_.roughness, 0.0f, 1.0f);
    voice_.intake = std::clamp(voice_.intake, 0.0f, 1.0f);
    voice_.knock = std::clamp(voice_.knock, 0.0f, 1.0f);
    // Each cylinder's own strength: a fixed pattern for the engine, so its lumpiness repeats every
    // cycle (which is what the ear hears as an engine rather than a buzz).
    dsp::Noise pick(v.seed * 747796405u + 1u);
    for (float& p : pattern_) p = pick.Next();
    Reset();
}

void EngineSynth::Reset() {
    state_ = State::Off;
    stateTime_ = 0.0f;
    rpmNow_ = downFrom_ = flare_ = 0.0f;
    shuddered_ = false;
    for (dsp::Smoothed* s : {&rpm_, &load_, &level_, &gate_, &starter_, &alive_, &body_}) s->Reset();
    phase_ = 0.0f;
    cylinder_ = 0;
    pulseAmp_ = 0.0f;
    pulseWidth_ = 0.3f;
    cutPhase_ = 0.0f;
    knockEnv_ = popEnv_ = shudderEnv_ = 0.0f;
    starterPhase_ = shudderPhase_ = 0.0f;
    for (dsp::Svf* f : {&exhaust_, &muffler_, &intake_, &knockFilter_, &popFilter_}) f->Reset();
    tone_.Reset();
    untilFilters_ = 0;
    rate_ = 0;
}

void EngineSynth::Configure(int rate) {
    rate_ = rate;
    dt_ = 1.0f / static_cast<float>(rate);
    rpm_.Configure(0.025f, rate);
    load_.Configure(0.04f, rate);
    level_.Configure(0.04f, rate);
    gate_.Configure(0.004f, rate);
    starter_.Configure(0.05f, rate);
    alive_.Configure(0.03f, rate);
    body_.Configure(0.02f, rate);
    knockDecay_ = std::exp(-dt_ / 0.0015f);
    popDecay_ = std::exp(-dt_ / 0.004f);
    shudderDecay_ = std::exp(-dt_ / 0.1f);
    flareDecay_ = std::exp(-dt_ / 0.35f);
    knockFilter_.Set(2800.0f, 3.0f, rate);
    popFilter_.Set(900.0f, 1.5f, rate);
    untilFilters_ = 0;
}

void EngineSynth::UpdateFilters(float rpmFraction, float load) {
    // The exhaust's resonance rises a little with the revs (hotter gas, faster sound).
    exhaust_.Set(voice_.exhaustHz * (1.0f + 0.35f * rpmFraction), 1.6f, rate_);
    muffler_.Set(voice_.exhaustHz * 2.6f * (1.0f + 0.2f * rpmFraction), 2.5f, rate_);
    intake_.Set(700.0f + 1800.0f * rpmFraction, 1.2f, rate_);
    tone_.Set(1500.0f + 4000.0f * load, rate_);
}

void EngineSynth::Fire(float load, float overrun, bool cut) {
    cylinder_ = (cylinder_ + 1) % voice_.cylinders;
    if (cut) {  // the limiter's fuel cut: no pulse at all this firing
        pulseAmp_ = 0.0f;
        return;
    }
    const float hz = FiringHz(rpmNow_, voice_.cylinders);
    const float lump = 1.0f + voice_.roughness * (0.6f * pattern_[static_cast<size_t>(cylinder_)] + 0.12f * noise_.Next());
    // A pulse lasts a few milliseconds whatever the revs (a short, bright pop at idle, a buzz at the
    // red line), shorter and sharper under load; closing the throttle softens it.
    const float seconds = 0.0027f - 0.001f * load + 0.0015f * overrun;
    pulseWidth_ = std::clamp(seconds * hz, 0.1f, 0.3f);
    // More firings a second carry more energy; this keeps the loudness for `loud` below to shape
    // (an engine gets louder with its revs, but by a few decibels, not by twenty).
    const float density = std::sqrt(40.0f / std::max(hz, 20.0f));
    pulseAmp_ = lump * (1.0f - 0.5f * overrun) * density;
    if (state_ == State::Cranking) pulseAmp_ *= 0.3f;  // compression only, no fire yet
    knockEnv_ = voice_.knock * (0.5f + 0.5f * load) * pulseAmp_;
    // The over-run's crackle: now and then a firing pops in the exhaust.
    if (overrun > 0.3f && noise_.Unit() < 0.07f * overrun) popEnv_ = 0.7f * overrun;
}

void EngineSynth::Render(const SynthParams& p, float* out, int frames, int rate) {
    if (rate != rate_) Configure(rate);
    const bool on = p[kRunning] > 0.5f;
    const float span = voice_.redlineRpm - voice_.idleRpm;
    const float wantLevel = std::clamp(std::isfinite(p[kLevel]) ? p[kLevel] : 0.0f, 0.0f, 1.0f);
    const float wantLoad = std::clamp(std::isfinite(p[kLoad]) ? p[kLoad] : 0.0f, 0.0f, 1.0f);
    const float wantRpm = std::clamp(std::isfinite(p[kRpm]) ? p[kRpm] : 0.0f, 0.0f, voice_.redlineRpm * 1.1f);

    for (int i = 0; i < frames; ++i) {
        // The switch: its edges start the starter or the run-down.
        if (on && (state_ == State::Off || state_ == State::RunningDown)) {
            state_ = State::Cranking;
            stateTime_ = 0.0f;
        } else if (!on && (state_ == State::Cranking || state_ == State::Running)) {
            state_ = State::RunningDown;
            stateTime_ = 0.0f;
            downFrom_ = rpmNow_;
            shuddered_ = false;
        }
        stateTime_ += dt_;
        const float level = level_.Step(wantLevel);
        if (state_ == State::Off && shudderEnv_ < 1e-4f && alive_.value < 1e-5f) {
            out[i] = 0.0f;  // stopped and rung out
            continue;
        }
        const float load = load_.Step(state_ == State::Running ? wantLoad : 0.0f);
        float starter = 0.0f;
        float alive = 1.0f;
        switch (state_) {
            case State::Off:
                alive = 0.0f;
                rpmNow_ = 0.0f;
                break;
            case State::Cranking: {
                // The starter spins the engine up to cranking speed; the engine catches at the end.
                const float spin = std::min(1.0f, stateTime_ / 0.15f);
                rpmNow_ = kCrankRpm * (0.4f + 0.6f * spin);
                starter = 1.0f;
                if (stateTime_ >= kCrankSeconds) {
                    state_ = State::Running;
                    flare_ = 0.6f * voice_.idleRpm;  // it catches with a rev above idle
                    rpm_.value = rpmNow_;
                    rpm_.primed = true;
                }
                break;
            }
            case State::Running:
                dsp::Fade(flare_, flareDecay_);
                rpmNow_ = rpm_.Step(std::max(wantRpm, voice_.idleRpm * 0.5f)) + flare_;
                break;
            case State::RunningDown:
                rpmNow_ = downFrom_ * std::exp(-stateTime_ / 0.3f);
                alive = std::exp(-stateTime_ / 0.45f);
                if (!shuddered_ && rpmNow_ < 250.0f) {  // the last turn rocks the engine on its mounts
                    shuddered_ = true;
                    shudderEnv_ = 0.6f;
                    shudderPhase_ = 0.0f;
                }
                if (stateTime_ >= kStopSeconds) {
                    state_ = State::Off;
                    rpm_.Reset();
                }
                break;
        }
        const float starterGain = starter_.Step(starter);
        const float aliveGain = alive_.Step(alive);
        const float rpmFraction = std::clamp((rpmNow_ - voice_.idleRpm) / span, 0.0f, 1.0f);
        // Throttle shut with the engine above idle: the over-run.
        const float overrun = state_ == State::Running ? (1.0f - load) * dsp::SmoothStep(0.12f, 0.45f, rpmFraction) : 0.0f;
        const bool limiting = state_ == State::Running && rpmNow_ >= voice_.redlineRpm * 0.985f && load > 0.5f;

        const float hz = EngineSynth::FiringHz(rpmNow_, voice_.cylinders);
        if (--untilFilters_ <= 0) {
            UpdateFilters(rpmFraction, load);
            untilFilters_ = kFilterEvery;
        }

        // The firing clock.
        phase_ += hz * dt_;
        bool cut = false;
        if (limiting) {
            // The limiter bounces: fuel cut for about 40% of each 70 ms.
            cutPhase_ += 14.0f * dt_;
            cutPhase_ = dsp::Wrap(cutPhase_);
            cut = cutPhase_ < 0.4f;
        } else {
            cutPhase_ = 0.5f;
        }
        if (phase_ >= 1.0f) {
            phase_ = dsp::Wrap(phase_);
            Fire(load, overrun, cut || state_ == State::Off);
        }
        const float gate = gate_.Step(cut ? 0.0f : 1.0f);
        const float pulse = Pulse(phase_ / pulseWidth_) * pulseAmp_;
        // The fundamental itself, as the exhaust's pressure swings once per firing.
        const float density = std::sqrt(40.0f / std::max(hz, 20.0f));  // as the pulses' (see Fire)
        const float bodyAmp = body_.Step(density * (state_ == State::Cranking ? 0.15f : 0.45f * (1.0f - 0.4f * overrun)));
        const float body = bodyAmp * dsp::Sine(phase_ - 0.1f) * gate;
        const float raw = pulse + body;

        exhaust_.Process(raw);
        muffler_.Process(raw);
        const float tone = tone_.Process(raw);
        float engine = 0.55f * tone + 0.9f * exhaust_.band + (0.25f + 0.3f * load) * muffler_.band;

        const float n = noise_.Next();
        intake_.Process(n);
        const float breath = 0.6f + 0.4f * std::min(1.0f, pulse);
        engine += 0.35f * voice_.intake * (0.15f + 0.85f * load) * (0.3f + 0.7f * rpmFraction) * breath * intake_.band;

        dsp::Fade(knockEnv_, knockDecay_);
        dsp::Fade(popEnv_, popDecay_);
        knockFilter_.Process(n * knockEnv_);
        popFilter_.Process(n * popEnv_);
        engine += 1.5f * knockFilter_.band + 1.2f * popFilter_.band;

        const float loud = 0.45f + 0.4f * rpmFraction + 0.3f * load - 0.15f * overrun;
        float x = engine * loud * aliveGain;

        // The starter motor: a whine that spins up, dipping with each compression it pushes through.
        if (starterGain > 1e-4f) {
            const float spin = std::min(1.0f, stateTime_ / 0.15f);
            starterPhase_ += (150.0f + 90.0f * spin) * dt_;
            starterPhase_ = dsp::Wrap(starterPhase_);
            const float chug = 0.55f + 0.45f * dsp::Sine(phase_);
            x += starterGain * 0.22f * chug * (dsp::Sine(starterPhase_) + 0.4f * dsp::Sine(2.0f * starterPhase_) + 0.1f * n);
        }
        // The stop's shudder.
        if (shudderEnv_ > 1e-4f) {
            dsp::Fade(shudderEnv_, shudderDecay_);
            shudderPhase_ += 28.0f * dt_;
            shudderPhase_ = dsp::Wrap(shudderPhase_);
            x += shudderEnv_ * dsp::Sine(shudderPhase_);
        }
        out[i] = x * level * kOutput;
    }
}

}  // namespace rb
