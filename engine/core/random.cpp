/*
 * Expands one seed into a repeatable stream and maps its draws to integers and floating-point
 * values. Results depend on the order of calls, since all draws advance the same four words;
 * Random forwards to the current engine's source.
 */
#include "engine/core/random.h"

#include "engine/core/engine.h"

namespace rb {

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void RandomSource::Seed(uint64_t seed) {
    // SplitMix advances seed by reference, so the four words differ and cannot all be zero, a
    // state NextU64 would never leave.
    for (auto& s : s_) s = SplitMix(seed);
}

static inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t RandomSource::NextU64() {  // xoshiro256**
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

double RandomSource::NextDouble() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }

int RandomSource::Range(int lo, int hi) {
    // An empty range takes no draw, so the stream does not advance.
    if (hi <= lo) return lo;
    // Widened first, because hi - lo can overflow int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<int64_t>(NextU64() % span));
}

float RandomSource::Range(float lo, float hi) {
    // Dividing by 2^53 - 1, the largest draw, lets u reach exactly 1, unlike NextDouble.
    const double u = static_cast<double>(NextU64() >> 11) / static_cast<double>((1ull << 53) - 1);
    return static_cast<float>(lo + (static_cast<double>(hi) - lo) * u);
}

float RandomSource::value() { return Range(0.0f, 1.0f); }

int Random::Range(int lo, int hi) { return Engine::Current().random().Range(lo, hi); }
float Random::Range(float lo, float hi) { return Engine::Current().random().Range(lo, hi); }
float Random::value() { return Engine::Current().random().value(); }

}  // namespace rb
