#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <glm/gtc/constants.hpp>

// Small building blocks of the synths: noise, smoothing, a filter, a table sine. Everything is
// deterministic (no clocks, no addresses, no shared random state), so a run renders the same samples
// every time.
namespace rb::dsp {

constexpr double kPi = glm::pi<double>();
constexpr float kTwoPi = glm::two_pi<float>();

// White noise from a 32-bit xorshift; each synth seeds its own.
struct Noise {
    uint32_t state = 0x12345678u;
    explicit Noise(uint32_t seed = 0x12345678u) : state(seed ? seed : 0x12345678u) {}
    float Next() {  // -1 .. 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
    float Unit() { return 0.5f * (Next() + 1.0f); }  // 0 .. 1
};

// Sine of a phase in cycles, from a table: about 6e-6 off, a tenth of std::sin's cost.
inline float Sine(float cycles) {
    constexpr int kSize = 1024;
    static const std::array<float, kSize + 1> table = [] {
        std::array<float, kSize + 1> t{};
        for (int i = 0; i <= kSize; ++i) t[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * kPi * i / kSize));
        return t;
    }();
    // The fraction of a cycle by truncation: std::floor is a library call on plain x86-64, and this
    // runs for every partial of every sample.
    float x = cycles - static_cast<float>(static_cast<int>(cycles));
    if (x < 0.0f) x += 1.0f;
    x *= static_cast<float>(kSize);
    const int i = std::min(static_cast<int>(x), kSize - 1);
    const float f = x - static_cast<float>(i);
    return table[static_cast<size_t>(i)] + (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]) * f;
}

// Per-sample coefficient of a one-pole that closes 63% of a gap in `seconds`.
inline float OnePoleCoefficient(float seconds, int rate) {
    if (seconds <= 0.0f || rate <= 0) return 1.0f;
    return 1.0f - std::exp(-1.0f / (seconds * static_cast<float>(rate)));
}

// A value that eases towards its target: every parameter a synth takes goes through one, which is
// what keeps a frame's steps (rpm, volume) from being heard as zipper noise.
struct Smoothed {
    float value = 0.0f;
    float k = 1.0f;
    bool primed = false;
    void Configure(float seconds, int rate) { k = OnePoleCoefficient(seconds, rate); }
    // The first target is taken as it is: a sound starts where it should, not from zero.
    float Step(float target) {
        if (!primed) {
            value = target;
            primed = true;
        } else if (value != target) {
            value += (target - value) * k;
            // Arrived: easing on towards a target (zero above all) ends in denormal numbers, a
            // hundred times slower than normal ones.
            if (std::abs(target - value) < 1e-9f) value = target;
        }
        return value;
    }
    void Reset() { primed = false; value = 0.0f; }
};

// A state-variable filter (the trapezoidal form): low, band and high pass at once, stable while its
// frequency moves, which the synths do every few milliseconds.
struct Svf {
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    void Set(float hz, float q, int rate) {
        const float nyq = 0.49f * static_cast<float>(rate);
        hz = std::clamp(hz, 5.0f, nyq);
        const float g = static_cast<float>(std::tan(kPi * hz / rate));
        k = 1.0f / std::max(q, 0.05f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    float Process(float v0) {
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        // A filter left ringing into silence decays into denormal numbers, which cost a hundred times
        // the time of a normal one: below -300 dB it is silence.
        if (std::abs(ic1) < 1e-15f) ic1 = 0.0f;
        if (std::abs(ic2) < 1e-15f) ic2 = 0.0f;
        low = v2;
        band = v1;
        high = v0 - k * v1 - v2;
        return low;
    }
    void Reset() { ic1 = ic2 = low = band = high = 0.0f; }
};

// One-pole low pass: the cheapest way to darken a noise.
struct OnePole {
    float y = 0.0f, k = 1.0f;
    void Set(float hz, int rate) { k = 1.0f - std::exp(-2.0f * static_cast<float>(kPi) * hz / static_cast<float>(rate)); }
    float Process(float x) {
        y += (x - y) * k;
        if (std::abs(y) < 1e-15f) y = 0.0f;  // no denormals (see Svf)
        return y;
    }
    void Reset() { y = 0.0f; }
};

// A smooth bump over 0..1 that starts and ends at zero with zero slope: the shape of one firing
// pulse or one grain, so cutting whole pulses (a limiter, a stalling engine) never clicks.
inline float Bump(float x) {
    if (x <= 0.0f || x >= 1.0f) return 0.0f;
    const float b = 4.0f * x * (1.0f - x);
    return b * b;
}

// An envelope falling away by `k` a sample, held at zero once it is far below hearing: left to
// fall, it reaches denormal numbers after some seconds and every sample then costs many times more.
inline void Fade(float& v, float k) {
    v *= k;
    if (std::abs(v) < 1e-9f) v = 0.0f;
}

// x less its whole part, for a phase that only moves forwards (0 <= result < 1).
inline float Wrap(float x) { return x - static_cast<float>(static_cast<int>(x)); }

inline float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace rb::dsp
