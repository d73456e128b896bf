#pragma once
#include <array>
#include <cstddef>
#include <memory>

namespace rb {

// What the game tells a synth once a frame: a few numbers whose meaning each synth defines (rpm and
// throttle for an engine, speed and slip for tyres). A synth eases towards them sample by sample, so
// a frame's step never reaches the speaker as a step.
struct SynthParams {
    static constexpr int kCount = 8;
    std::array<float, kCount> values{};
    float& operator[](int i) { return values[static_cast<size_t>(i)]; }
    float operator[](int i) const { return values[static_cast<size_t>(i)]; }
    bool operator==(const SynthParams&) const = default;
};

// A sound computed while mixing from live parameters (an engine, tyres, wind, music). The mixer owns
// the playing state: it calls Reset and Render on its own thread, under its lock; the game only
// changes the parameters of the source that plays the synth.
class Synth {
public:
    virtual ~Synth() = default;
    virtual int channels() const { return 1; }  // 1 or 2
    // Back to silence, as before its first sample (a new playback of its source).
    virtual void Reset() = 0;
    // Writes `frames` frames of channels() interleaved samples, at `rate` frames a second, into `out`.
    virtual void Render(const SynthParams& params, float* out, int frames, int rate) = 0;
    // The same sound with no playing state, for a copy of its source.
    virtual std::unique_ptr<Synth> Clone() const = 0;
};

}  // namespace rb
