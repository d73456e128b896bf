// Checks on the sound of a recorded run (ridgeback --audio-out), and a spectrogram picture of it.
//
//   rb_audio_check engine FILE IDLE_FROM IDLE_TO PULL_FROM PULL_TO SLOW_FROM SLOW_TO
//       the engine's fundamental rises from idle while pulling and falls again as the truck slows;
//       while pulling it has at least four harmonics within 40 dB of the fundamental
//   rb_audio_check splash FILE ENTRY      a splash (a burst of spray, 4-12 kHz) starts within 0.1 s
//                                          of the water entry at ENTRY seconds
//   rb_audio_check scales FULL HALF NONE   the runs differ by the music alone: HALF - NONE is half of
//                                          FULL - NONE, and the difference is there
//   rb_audio_check peak FILE...            no sample reaches full scale
//   rb_audio_check spectrogram FILE OUT.png [FROM TO]
// Each check prints what it measured and exits 0 when it holds, 1 when not (2: bad arguments).
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/wav_file.h"
#include "tests/engine/audio/audio_analysis.h"

using namespace rb;
using namespace rb::audio_test;

namespace {

std::vector<float> Mono(const WavData& d) {
    std::vector<float> m(static_cast<size_t>(d.frames()));
    for (size_t i = 0; i < m.size(); ++i) {
        float s = 0.0f;
        for (int c = 0; c < d.channels; ++c) s += d.samples[i * static_cast<size_t>(d.channels) + static_cast<size_t>(c)];
        m[i] = s / static_cast<float>(d.channels);
    }
    return m;
}

bool Load(const char* path, WavData& d) {
    const std::string why = ReadWav(path, d);
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    return why.empty();
}

// The fundamental over a stretch: the median of its half-second windows, with the harmonics counted
// in the window nearest that median.
struct Pitch {
    double hz = 0.0;
    int harmonics = 0;
};
Pitch PitchOf(const std::vector<float>& m, int rate, double from, double to) {
    std::vector<std::pair<double, int>> found;
    const auto n = static_cast<size_t>(0.5 * rate);
    for (double t = from; t + 0.5 <= to + 1e-9; t += 0.25) {
        const auto a = static_cast<size_t>(t * rate);
        if (a + n > m.size()) break;
        const Spectrum s = SpectrumOf(m.data() + a, n, rate, 1 << 15);
        const Spectrum::Peak f0 = Fundamental(s, 15.0, 600.0);
        if (f0.mag > 0.0) found.emplace_back(f0.hz, HarmonicsWithin(s, f0, 40.0));
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    const auto& mid = found[found.size() / 2];
    return {mid.first, mid.second};
}

int Engine(int argc, char** argv) {
    if (argc != 9) return 2;
    WavData d;
    if (!Load(argv[2], d)) return 1;
    const auto m = Mono(d);
    double t[6];
    for (int i = 0; i < 6; ++i) t[i] = std::atof(argv[3 + i]);
    const Pitch idle = PitchOf(m, d.rate, t[0], t[1]), pull = PitchOf(m, d.rate, t[2], t[3]), slow = PitchOf(m, d.rate, t[4], t[5]);
    std::printf("engine: idle %.1f Hz, pulling %.1f Hz with %d harmonics within 40 dB, slowing %.1f Hz\n", idle.hz, pull.hz,
                pull.harmonics, slow.hz);
    bool ok = true;
    if (!(idle.hz > 0.0 && pull.hz > 1.5 * idle.hz)) ok = (std::puts("FAIL: the pitch does not rise from idle while pulling"), false);
    if (!(slow.hz > 0.0 && slow.hz < 0.75 * pull.hz)) ok = (std::puts("FAIL: the pitch does not fall as the truck slows"), false);
    if (pull.harmonics < 4) ok = (std::puts("FAIL: fewer than four harmonics within 40 dB of the fundamental"), false);
    return ok ? 0 : 1;
}

int Splash(int argc, char** argv) {
    if (argc != 4) return 2;
    WavData d;
    if (!Load(argv[2], d)) return 1;
    const auto m = Mono(d);
    const double entry = std::atof(argv[3]);
    // Energy of the spray's band in 10 ms windows; the onset is the first window from a little before
    // the entry that stands 10 times (10 dB) over the quarter second before it.
    const auto w = static_cast<size_t>(0.01 * d.rate);
    auto band = [&](double at) {
        const auto a = static_cast<size_t>(std::max(0.0, at) * d.rate);
        if (a + w > m.size()) return 0.0;
        return SpectrumOf(m.data() + a, w, d.rate, 1024).Energy(4000, 12000);
    };
    double before = 0.0;
    for (int k = 1; k <= 25; ++k) before += band(entry - 0.05 - 0.01 * k);
    before /= 25.0;
    double onset = -1.0;
    for (double at = entry - 0.05; at <= entry + 0.3; at += 0.01)
        if (band(at) > 10.0 * before + 1e-9) {
            onset = at;
            break;
        }
    std::printf("splash: water at %.3f s, spray from %.3f s\n", entry, onset);
    if (onset < 0.0 || onset > entry + 0.1) return (std::puts("FAIL: no splash within 0.1 s of the water entry"), 1);
    return 0;
}

int Scales(int argc, char** argv) {
    if (argc != 5) return 2;
    WavData full, half, none;
    if (!Load(argv[2], full) || !Load(argv[3], half) || !Load(argv[4], none)) return 1;
    if (full.samples.size() != half.samples.size() || full.samples.size() != none.samples.size())
        return (std::puts("FAIL: the runs are not the same length"), 1);
    // The music alone is FULL - NONE; at half volume HALF - NONE is half of it, sample for sample.
    double music = 0.0, residual = 0.0;
    for (size_t i = 0; i < full.samples.size(); ++i) {
        const double a = full.samples[i] - none.samples[i], b = half.samples[i] - none.samples[i];
        music += a * a;
        residual += (b - 0.5 * a) * (b - 0.5 * a);
    }
    const double n = static_cast<double>(full.samples.size());
    const double musicRms = std::sqrt(music / n), residualRms = std::sqrt(residual / n);
    std::printf("music: %.1f dBFS at full; at half volume off by %.1f dB under the music\n", Db(musicRms), Db(residualRms / (0.5 * musicRms)));
    if (musicRms < 1e-3) return (std::puts("FAIL: no music to scale"), 1);
    if (residualRms > 0.03 * 0.5 * musicRms) return (std::puts("FAIL: the music volume changes more than the music"), 1);
    return 0;
}

int Peak(int argc, char** argv) {
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        WavData d;
        if (!Load(argv[i], d)) return 1;
        float peak = 0.0f;
        size_t full = 0;
        for (float s : d.samples) {
            peak = std::max(peak, std::abs(s));
            if (std::abs(s) >= 32767.0f / 32768.0f) ++full;
        }
        std::printf("peak: %s %.1f dBFS, %zu samples at full scale\n", argv[i], Db(peak), full);
        if (full) status = (std::puts("FAIL: samples at full scale"), 1);
    }
    return status;
}

// Time left to right, frequency bottom to top on a log scale from 20 Hz to 16 kHz, level from -110 dB
// (black) through blue, purple, red, orange and yellow to -10 dB (white) against a full-scale sine.
int Spectrogram(int argc, char** argv) {
    if (argc != 4 && argc != 6) return 2;
    WavData d;
    if (!Load(argv[2], d)) return 1;
    const auto m = Mono(d);
    const double length = static_cast<double>(m.size()) / d.rate;
    const double from = argc == 6 ? std::atof(argv[4]) : 0.0, to = argc == 6 ? std::min(length, std::atof(argv[5])) : length;
    const int width = 1200, height = 500;
    std::vector<unsigned char> px(static_cast<size_t>(width * height * 3));
    const size_t win = 4096;
    for (int x = 0; x < width; ++x) {
        const double t = from + (to - from) * x / width;
        const auto a = static_cast<size_t>(std::max(0.0, t * d.rate - win / 2.0));
        if (a + win > m.size()) continue;
        const Spectrum s = SpectrumOf(m.data() + a, win, d.rate);
        for (int y = 0; y < height; ++y) {
            const double hz = 20.0 * std::pow(16000.0 / 20.0, static_cast<double>(height - 1 - y) / (height - 1));
            const double db = Db(s.At(hz) * 4.0);  // 0 dB: a full-scale sine
            const double v = std::clamp((db + 110.0) / 100.0, 0.0, 1.0);
            // black, blue, purple, red, orange, yellow, white
            static constexpr double kStops[7][3] = {{0, 0, 0},     {0, 0, 0.45}, {0.45, 0, 0.6}, {0.85, 0.1, 0.2},
                                                    {1, 0.5, 0},   {1, 0.9, 0.2}, {1, 1, 1}};
            const double at = v * 6.0;
            const int i0 = std::min(5, static_cast<int>(at));
            const double f = at - i0;
            unsigned char* p = &px[static_cast<size_t>((y * width + x) * 3)];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(255 * (kStops[i0][c] + (kStops[i0 + 1][c] - kStops[i0][c]) * f));
        }
    }
    // Octave lines (every doubling from 31.25 Hz) and a tick every second.
    for (double hz = 31.25; hz < 16000.0; hz *= 2.0) {
        const int y = height - 1 - static_cast<int>(std::log(hz / 20.0) / std::log(16000.0 / 20.0) * (height - 1));
        for (int x = 0; x < width; x += 4) px[static_cast<size_t>((y * width + x) * 3 + 1)] = 140;
    }
    for (double t = std::ceil(from); t < to; t += 1.0) {
        const int x = static_cast<int>((t - from) / (to - from) * width);
        for (int y = height - 12; y < height; ++y) px[static_cast<size_t>((y * width + x) * 3) + 0] = 255;
    }
    if (!stbi_write_png(argv[3], width, height, 3, px.data(), width * 3)) return (std::puts("FAIL: cannot write the picture"), 1);
    std::printf("spectrogram: %s, %.1f to %.1f s, 20 Hz to 16 kHz (log), octave lines from 31 Hz\n", argv[3], from, to);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    int status = 2;
    if (what == "engine") status = Engine(argc, argv);
    else if (what == "splash") status = Splash(argc, argv);
    else if (what == "scales") status = Scales(argc, argv);
    else if (what == "peak") status = Peak(argc, argv);
    else if (what == "spectrogram") status = Spectrogram(argc, argv);
    if (status == 2) std::fprintf(stderr, "usage: see the top of tests/e2e/audio/audio_check.cpp\n");
    return status;
}
