#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace rb {

// Seeded random numbers with results that do not depend on the standard library's distributions.
class RandomSource {
public:
    explicit RandomSource(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t NextU64();
    double NextDouble();  // [0, 1)
    int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
    float Range(float minInclusive, float maxInclusive);
    float value();  // [0, 1] inclusive
    // The whole generator, to take a run up again exactly where it stood (replays).
    std::array<uint64_t, 4> State() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    void SetState(const std::array<uint64_t, 4>& s) {
        for (size_t i = 0; i < 4; ++i) s_[i] = s[i];
    }

private:
    uint64_t s_[4];
};

// The running engine's random source.
struct Random {
    static int Range(int minInclusive, int maxExclusive);
    static float Range(float minInclusive, float maxInclusive);
    static float value();
};

}  // namespace rb
