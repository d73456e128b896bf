#pragma once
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
