#include "game/scenes/play_sounds.h"

#include <cmath>
#include <cstdint>
#include <vector>
#include <glm/gtc/constants.hpp>

namespace rb::game {

namespace {
constexpr int kRate = 22050;
constexpr double kTau = glm::two_pi<double>();

using Clip = std::shared_ptr<const AudioClip>;

// Notes in sequence, each `step` seconds, with a short decay.
Clip Jingle(const char* name, std::vector<double> notes, double step, double volume) {
    const double length = step * static_cast<double>(notes.size()) + 0.3;
    return AudioClip::Generate(name, length, 1, kRate, [notes, step, volume](int64_t frame, int) {
        const double t = static_cast<double>(frame) / kRate;
        const size_t i = std::min(notes.size() - 1, static_cast<size_t>(t / step));
        const double local = t - static_cast<double>(i) * step;
        const double env = std::exp(-local * 5.0);
        return static_cast<float>(volume * env * std::sin(kTau * notes[i] * t));
    });
}

// Cheap repeatable noise for wind and ticks.
float Noise(int64_t n) {
    uint32_t h = static_cast<uint32_t>(n) * 0x9E3779B1u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}
}  // namespace

Clip PlaySounds::Engine() {
    static Clip c = AudioClip::Generate("engine", 1.0, 1, kRate, [](int64_t frame, int) {
        const double t = static_cast<double>(frame) / kRate;
        // 40 Hz and its harmonics: one second holds whole cycles, so the loop has no seam.
        return static_cast<float>(0.35 * std::sin(kTau * 40 * t) + 0.2 * std::sin(kTau * 80 * t) +
                                  0.1 * std::sin(kTau * 120 * t + 0.5));
    });
    return c;
}

Clip PlaySounds::Background() {
    static Clip c = AudioClip::Generate("wind", 4.0, 1, kRate, [](int64_t frame, int) {
        const double t = static_cast<double>(frame) / kRate;
        const double swell = 0.5 + 0.5 * std::sin(kTau * 0.25 * t);
        return static_cast<float>(0.05 * swell) * (Noise(frame) + Noise(frame - 1) + Noise(frame - 2)) / 3.0f;
    });
    return c;
}

Clip PlaySounds::Coin() {
    static Clip c = Jingle("coin", {988, 1319}, 0.07, 0.4);
    return c;
}

Clip PlaySounds::Checkpoint() {
    static Clip c = Jingle("checkpoint", {659, 784, 988}, 0.1, 0.4);
    return c;
}

Clip PlaySounds::Tick() {
    static Clip c = AudioClip::Generate("tick", 1.0, 1, kRate, [](int64_t frame, int) {
        const double t = static_cast<double>(frame) / kRate;
        const double local = t < 0.5 ? t : t - 0.5;
        const double pitch = t < 0.5 ? 1800.0 : 1400.0;
        return static_cast<float>(0.4 * std::exp(-local * 60.0) * std::sin(kTau * pitch * t));
    });
    return c;
}

Clip PlaySounds::Click() {
    static Clip c = Jingle("click", {1200}, 0.05, 0.3);
    return c;
}

Clip PlaySounds::Complete() {
    static Clip c = Jingle("complete", {523, 659, 784, 1047}, 0.16, 0.45);
    return c;
}

Clip PlaySounds::Fail() {
    static Clip c = Jingle("fail", {440, 392, 330, 262}, 0.2, 0.45);
    return c;
}

}  // namespace rb::game
