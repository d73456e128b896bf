#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/dsp.h"

namespace rb {

namespace {
// Positions are sums of many real steps; this keeps a clip of exactly N steps from needing N + 1.
constexpr double kEndEpsilon = 1e-6;
// Volume and pan changes ease in over this long: short enough to follow a frame's change, long
// enough that a step is not a click.
constexpr float kGainEase = 0.005f;
constexpr float kDuckAttack = 0.08f;
constexpr float kDuckRelease = 0.7f;

bool Audible(const Voice& v) { return (v.clip || v.synth) && !v.paused && !v.finished; }

// Equal power with the centre at full on both sides: a sound panned hard to one side is as loud in
// all as one in the middle.
void PanGains(const Voice& v, int channels, float out[2]) {
    if (channels < 2) {
        out[0] = out[1] = v.volume;
        return;
    }
    const float p = std::isfinite(v.pan) ? std::clamp(v.pan, -1.0f, 1.0f) : 0.0f;
    out[0] = v.volume * std::sqrt(1.0f - p);
    out[1] = v.volume * std::sqrt(1.0f + p);
}
}  // namespace

SoftwareMixer::SoftwareMixer(int outputRate, int outputChannels)
    : rate_(std::max(1, outputRate)), channels_(std::clamp(outputChannels, 1, 8)) {}

void SoftwareMixer::Sync(std::vector<Voice>& voices, const MixLevels& levels, double /*realStep*/) {
    Merge(voices, levels, 0.0);
}

void SoftwareMixer::Merge(std::vector<Voice>& voices, const MixLevels& levels, double advanceSeconds) {
    std::lock_guard lock(mu_);
    levels_.master = std::clamp(std::isnan(levels.master) ? 0.0f : levels.master, 0.0f, 1.0f);
    levels_.music = std::clamp(std::isnan(levels.music) ? 0.0f : levels.music, 0.0f, 1.0f);
    levels_.effects = std::clamp(std::isnan(levels.effects) ? 0.0f : levels.effects, 0.0f, 1.0f);
    known_.clear();
    for (size_t i = 0; i < tracks_.size(); ++i) known_.emplace_back(tracks_[i].v.id, i);
    // Ids are unique among the tracks; should one repeat, the last one counts, as it always has (the
    // pairs sort by id, then place). A plain sort: a stable one takes a buffer from the heap.
    std::sort(known_.begin(), known_.end());
    next_.clear();
    next_.reserve(voices.size());
    for (Voice& v : voices) {
        auto it = std::upper_bound(known_.begin(), known_.end(), v.id,
                                   [](uint64_t id, const auto& k) { return id < k.first; });
        Track* old = nullptr;
        if (it != known_.begin() && (--it)->first == v.id) old = &tracks_[it->second];
        if (old && old->v.seek == v.seek && old->v.clip == v.clip && old->v.synth == v.synth) {
            // Still the same playback: the mixer's position and gains are the true ones. The track
            // moves over (its handles with it) and takes the game's settings.
            next_.push_back(std::move(*old));
            Track& t = next_.back();
            t.v.params = v.params;
            t.v.bus = v.bus;
            t.v.volume = v.volume;
            t.v.pan = v.pan;
            t.v.pitch = v.pitch;
            t.v.loop = v.loop;
            t.v.ducksMusic = v.ducksMusic;
            t.v.paused = v.paused;
            if (advanceSeconds > 0.0 && Audible(t.v)) {
                if (t.v.synth) {
                    t.v.position += advanceSeconds * Voice::kSynthFrames;
                } else {
                    const auto len = static_cast<double>(t.v.clip->samples());
                    t.v.position += advanceSeconds * t.v.pitch * t.v.clip->frequency();
                    if (t.v.loop) {
                        t.v.position = len > 0.0 ? std::fmod(t.v.position, len) : 0.0;
                    } else if (t.v.position >= len - kEndEpsilon) {
                        t.v.position = len;
                        t.v.finished = true;
                    }
                }
            }
            v.position = t.v.position;
            v.finished = t.v.finished;
            continue;
        }
        next_.emplace_back();
        Track& t = next_.back();
        t.v = v;
        t.v.finished = false;
        if (t.v.synth) t.v.synth->Reset();  // a new playback starts from silence
        v.finished = false;
    }
    tracks_.swap(next_);
    next_.clear();  // the old tracks let go of their clips now, not a sync later
}

void SoftwareMixer::ReadBack(std::vector<Voice>& voices) {
    std::lock_guard lock(mu_);
    const size_t n = std::min(voices.size(), tracks_.size());
    for (size_t i = 0; i < n; ++i) {
        if (tracks_[i].v.id != voices[i].id) continue;
        voices[i].position = tracks_[i].v.position;
        voices[i].finished = tracks_[i].v.finished;
    }
}

int SoftwareMixer::Source(Track& t, int frames) {
    Voice& v = t.v;
    const size_t n = static_cast<size_t>(frames) * channels_;
    if (scratch_.size() < n) scratch_.resize(n);
    if (v.synth) {
        const int sc = std::clamp(v.synth->channels(), 1, 2);
        const size_t sn = static_cast<size_t>(frames) * sc;
        if (synthOut_.size() < sn) synthOut_.resize(sn);
        v.synth->Render(v.params, synthOut_.data(), frames, rate_);
        for (int i = 0; i < frames; ++i) {
            const float* in = synthOut_.data() + static_cast<size_t>(i) * sc;
            float* o = scratch_.data() + static_cast<size_t>(i) * channels_;
            if (channels_ == 1) {
                o[0] = sc == 2 ? 0.5f * (in[0] + in[1]) : in[0];
            } else {
                for (int c = 0; c < channels_; ++c) o[c] = in[std::min(c, sc - 1)];
            }
        }
        v.position += static_cast<double>(frames) * Voice::kSynthFrames / rate_;
        return frames;
    }

    const AudioClip& clip = *v.clip;
    const int64_t len = clip.samples();
    if (len <= 0) {
        v.finished = !v.loop;
        return 0;
    }
    const double step = static_cast<double>(v.pitch) * clip.frequency() / rate_;
    const int clipCh = clip.channels();
    int made = 0;
    for (int i = 0; i < frames; ++i) {
        if (!v.loop && v.position >= static_cast<double>(len) - kEndEpsilon) {
            v.position = static_cast<double>(len);
            v.finished = true;
            break;
        }
        const auto i0 = static_cast<int64_t>(std::floor(v.position));
        const auto frac = static_cast<float>(v.position - static_cast<double>(i0));
        const int64_t i1 = v.loop ? (i0 + 1) % len : i0 + 1;
        auto sample = [&](int ch) {
            const float a = clip.Sample(i0, ch);
            return a + (clip.Sample(i1, ch) - a) * frac;
        };
        float* frame = scratch_.data() + static_cast<size_t>(i) * channels_;
        if (channels_ == 1 && clipCh > 1) {
            float sum = 0.0f;
            for (int ch = 0; ch < clipCh; ++ch) sum += sample(ch);
            frame[0] = sum / static_cast<float>(clipCh);
        } else {
            for (int c = 0; c < channels_; ++c) frame[c] = sample(std::min(c, clipCh - 1));
        }
        ++made;
        v.position += step;
        if (v.loop && v.position >= static_cast<double>(len)) v.position = std::fmod(v.position, static_cast<double>(len));
    }
    if (!v.loop && v.position >= static_cast<double>(len) - kEndEpsilon) {
        v.position = static_cast<double>(len);
        v.finished = true;
    }
    return made;
}

void SoftwareMixer::Render(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mu_);
    const size_t n = static_cast<size_t>(frames) * channels_;
    for (auto& b : buses_) {
        if (b.size() < n) b.resize(n);
        std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    }
    const float ease = dsp::OnePoleCoefficient(kGainEase, rate_);
    const int sides = std::min(channels_, 2);
    bool ducking = false;
    for (Track& t : tracks_) {
        if (!Audible(t.v)) continue;
        ducking = ducking || t.v.ducksMusic;
        const int made = Source(t, frames);
        float target[2];
        PanGains(t.v, channels_, target);
        if (t.fresh) {
            t.gain[0] = target[0];
            t.gain[1] = target[1];
            t.fresh = false;
        }
        float* bus = buses_[t.v.bus == AudioBus::Music ? 1 : 0].data();
        const float* src = scratch_.data();
        for (int i = 0; i < made; ++i) {
            for (int c = 0; c < channels_; ++c) {
                const int side = std::min(c, sides - 1);
                float& g = t.gain[side];
                // Ease once per frame (on its first channel), so every channel of a frame gets one gain.
                if (c == side && g != target[side]) {
                    g += (target[side] - g) * ease;
                    if (std::abs(target[side] - g) < 1e-4f) g = target[side];  // arrive, not creep
                }
                const size_t k = static_cast<size_t>(i) * channels_ + c;
                bus[k] += src[k] * g;
            }
        }
    }

    // The buses by their volumes, the music ducked, eased over the buffer.
    const float duckTarget = ducking ? kDuckGain : 1.0f;
    const float duckK = dsp::OnePoleCoefficient(duckTarget < duck_ ? kDuckAttack : kDuckRelease, rate_);
    const float wantFx = levels_.master * levels_.effects;
    const float wantMusic = levels_.master * levels_.music;
    if (!busPrimed_) {
        busGain_[0] = wantFx;
        busGain_[1] = wantMusic;
        busPrimed_ = true;
    }
    const float stepFx = (wantFx - busGain_[0]) / static_cast<float>(frames);
    const float stepMusic = (wantMusic - busGain_[1]) / static_cast<float>(frames);
    const float release = std::exp(-1.0f / (kLimiterRelease * static_cast<float>(rate_)));
    const float* fx = buses_[0].data();
    const float* music = buses_[1].data();
    for (int i = 0; i < frames; ++i) {
        busGain_[0] += stepFx;
        busGain_[1] += stepMusic;
        if (i == frames - 1) {  // land exactly, whatever the rounding on the way
            busGain_[0] = wantFx;
            busGain_[1] = wantMusic;
        }
        if (duck_ != duckTarget) {
            duck_ += (duckTarget - duck_) * duckK;
            if (std::abs(duckTarget - duck_) < 1e-4f) duck_ = duckTarget;
        }
        const float gm = busGain_[1] * duck_;
        float* o = out + static_cast<size_t>(i) * channels_;
        float peak = 0.0f;
        for (int c = 0; c < channels_; ++c) {
            const size_t k = static_cast<size_t>(i) * channels_ + c;
            float x = fx[k] * busGain_[0] + music[k] * gm;
            if (!std::isfinite(x)) x = 0.0f;  // a broken synth must not silence the whole mix
            o[c] = x;
            peak = std::max(peak, std::abs(x));
        }
        // The limiter: instant attack, so no sample gets past the ceiling; a slow release, so it
        // breathes rather than buzzes. Below the ceiling the gain is exactly 1.
        limiterEnvelope_ = std::max(peak, limiterEnvelope_ * release);
        const float gain = limiterEnvelope_ > kLimiterCeiling ? kLimiterCeiling / limiterEnvelope_ : 1.0f;
        for (int c = 0; c < channels_; ++c) o[c] = std::clamp(o[c] * gain, -1.0f, 1.0f);
    }
}

void NullMixer::Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) {
    // Voices that were already playing sounded through the step, with the settings they have now;
    // new ones and new positions start from here.
    Merge(voices, levels, std::max(0.0, realStep));
}

}  // namespace rb
