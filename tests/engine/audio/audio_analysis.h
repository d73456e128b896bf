#pragma once
// Measuring sound in tests: spectra, the fundamental, levels and steps. Header-only, shared by the
// unit tests and the checker of recorded runs.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/audio/audio_synth.h"

namespace rb::audio_test {

constexpr double kPi = glm::pi<double>();

// Magnitudes of a Hann-windowed stretch, zero-padded to a power of two of at least `minSize`.
struct Spectrum {
    std::vector<double> mag;
    double binHz = 1.0;
    double At(double hz) const {
        const double b = hz / binHz;
        const auto i = static_cast<size_t>(std::clamp(b, 0.0, static_cast<double>(mag.size() - 1)));
        return mag[i];
    }
    // The highest bin within [lo, hi] Hz, with its frequency refined between bins.
    struct Peak {
        double hz = 0.0, mag = 0.0;
    };
    Peak Max(double lo, double hi) const {
        Peak p;
        const size_t a = static_cast<size_t>(std::max(1.0, std::floor(lo / binHz)));
        const size_t b = std::min(mag.size() - 2, static_cast<size_t>(std::ceil(hi / binHz)));
        size_t best = a;
        for (size_t i = a; i <= b; ++i)
            if (mag[i] > mag[best]) best = i;
        const double l = std::log(mag[best - 1] + 1e-12), c = std::log(mag[best] + 1e-12), r = std::log(mag[best + 1] + 1e-12);
        const double d = (l - 2 * c + r) != 0.0 ? 0.5 * (l - r) / (l - 2 * c + r) : 0.0;
        p.hz = (static_cast<double>(best) + std::clamp(d, -0.5, 0.5)) * binHz;
        p.mag = mag[best];
        return p;
    }
    double Energy(double lo, double hi) const {
        double e = 0.0;
        for (size_t i = static_cast<size_t>(lo / binHz); i < mag.size() && static_cast<double>(i) * binHz <= hi; ++i) e += mag[i] * mag[i];
        return e;
    }
    double Centroid(double lo, double hi) const {
        double w = 0.0, s = 0.0;
        for (size_t i = static_cast<size_t>(lo / binHz); i < mag.size() && static_cast<double>(i) * binHz <= hi; ++i) {
            w += mag[i] * mag[i];
            s += mag[i] * mag[i] * static_cast<double>(i) * binHz;
        }
        return w > 0.0 ? s / w : 0.0;
    }
};

inline void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * kPi / static_cast<double>(len);
        const std::complex<double> w(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wn(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

inline Spectrum SpectrumOf(const float* x, size_t count, int rate, size_t minSize = 0) {
    size_t n = 1;
    while (n < std::max(count, minSize)) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(count - 1));
        a[i] = x[i] * w;
    }
    Fft(a);
    Spectrum s;
    s.binHz = static_cast<double>(rate) / static_cast<double>(n);
    s.mag.resize(n / 2);
    for (size_t i = 0; i < n / 2; ++i) s.mag[i] = std::abs(a[i]) / static_cast<double>(count);
    return s;
}
inline Spectrum SpectrumOf(const std::vector<float>& x, int rate, size_t minSize = 0) {
    return SpectrumOf(x.data(), x.size(), rate, minSize);
}

inline double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// The fundamental: the lowest peak in [lo, hi] that stands within `withinDb` of the strongest peak
// of the spectrum up to 8 × hi.
inline Spectrum::Peak Fundamental(const Spectrum& s, double lo, double hi, double withinDb = 12.0) {
    const Spectrum::Peak top = s.Max(lo, 8.0 * hi);
    const double floor = top.mag * std::pow(10.0, -withinDb / 20.0);
    const size_t a = static_cast<size_t>(std::max(2.0, std::floor(lo / s.binHz)));
    const size_t b = std::min(s.mag.size() - 3, static_cast<size_t>(std::ceil(hi / s.binHz)));
    for (size_t i = a; i <= b; ++i) {
        if (s.mag[i] >= floor && s.mag[i] >= s.mag[i - 1] && s.mag[i] >= s.mag[i + 1] && s.mag[i] >= s.mag[i - 2] &&
            s.mag[i] >= s.mag[i + 2]) {
            const double lo2 = (static_cast<double>(i) - 1.5) * s.binHz, hi2 = (static_cast<double>(i) + 1.5) * s.binHz;
            return s.Max(lo2, hi2);
        }
    }
    return {};
}

// How many of the harmonics 2..maxHarmonic stand within `withinDb` of the fundamental.
inline int HarmonicsWithin(const Spectrum& s, const Spectrum::Peak& f0, double withinDb, int maxHarmonic = 8) {
    int n = 0;
    for (int k = 2; k <= maxHarmonic; ++k) {
        const double hz = f0.hz * k;
        const Spectrum::Peak p = s.Max(hz * 0.97, hz * 1.03);
        if (Db(p.mag / f0.mag) >= -withinDb) ++n;
    }
    return n;
}

inline double Rms(const float* x, size_t n) {
    double e = 0.0;
    for (size_t i = 0; i < n; ++i) e += static_cast<double>(x[i]) * x[i];
    return n ? std::sqrt(e / static_cast<double>(n)) : 0.0;
}
inline double Rms(const std::vector<float>& x) { return Rms(x.data(), x.size()); }

inline float MaxAbs(const std::vector<float>& x) {
    float m = 0.0f;
    for (float v : x) m = std::max(m, std::abs(v));
    return m;
}

// The largest step from one sample to the next in [from, to): a click shows as a step far above the
// sound's own.
inline float MaxStep(const std::vector<float>& x, size_t from = 1, size_t to = SIZE_MAX) {
    float m = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, x.size()); ++i) m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}

// Renders a mono synth (or the left of a stereo one) in blocks of `block` frames, with the
// parameters `params(t)` (t in seconds at the block's start).
inline std::vector<float> RenderSynth(Synth& synth, double seconds, int rate,
                                      const std::function<SynthParams(double)>& params, int block = 512) {
    const int ch = synth.channels();
    const auto total = static_cast<size_t>(seconds * rate);
    std::vector<float> out;
    out.reserve(total);
    std::vector<float> buf(static_cast<size_t>(block) * ch);
    for (size_t done = 0; done < total;) {
        const int n = static_cast<int>(std::min<size_t>(block, total - done));
        synth.Render(params(static_cast<double>(done) / rate), buf.data(), n, rate);
        for (int i = 0; i < n; ++i) out.push_back(buf[static_cast<size_t>(i) * ch]);
        done += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace rb::audio_test
