#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {
// Positions are sums of many real steps; this keeps a clip of exactly N steps from needing N + 1.
constexpr double kEndEpsilon = 1e-6;

bool Audible(const Voice& v) { return v.clip && !v.paused && !v.finished; }
}  // namespace

SoftwareMixer::SoftwareMixer(int outputRate, int outputChannels)
    : rate_(std::max(1, outputRate)), channels_(std::clamp(outputChannels, 1, 8)) {}

void SoftwareMixer::Sync(std::vector<Voice>& voices, float masterVolume, double /*realStep*/) {
    Merge(voices, masterVolume, 0.0);
}

void SoftwareMixer::Merge(std::vector<Voice>& voices, float masterVolume, double advanceSeconds) {
    std::lock_guard lock(mu_);
    master_ = std::clamp(masterVolume, 0.0f, 1.0f);
    known_.clear();
    for (size_t i = 0; i < tracks_.size(); ++i) known_.emplace_back(tracks_[i].id, i);
    // Ids are unique among the tracks; should one repeat, the last one counts, as it always has.
    std::stable_sort(known_.begin(), known_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    next_.clear();
    next_.reserve(voices.size());
    for (Voice& v : voices) {
        Voice t = v;
        t.finished = false;
        auto it = std::upper_bound(known_.begin(), known_.end(), v.id,
                                   [](uint64_t id, const auto& k) { return id < k.first; });
        if (it != known_.begin() && (--it)->first == v.id && tracks_[it->second].seek == v.seek &&
            tracks_[it->second].clip == v.clip) {
            // Still the same playback: the mixer's position is the true one.
            t.position = tracks_[it->second].position;
            t.finished = tracks_[it->second].finished;
            if (advanceSeconds > 0.0 && Audible(t)) {
                const auto len = static_cast<double>(t.clip->samples());
                t.position += advanceSeconds * t.pitch * t.clip->frequency();
                if (t.loop) {
                    t.position = len > 0.0 ? std::fmod(t.position, len) : 0.0;
                } else if (t.position >= len - kEndEpsilon) {
                    t.position = len;
                    t.finished = true;
                }
            }
        }
        v.position = t.position;
        v.finished = t.finished;
        next_.push_back(std::move(t));
    }
    tracks_.swap(next_);
    next_.clear();  // the old tracks let go of their clips now, not a sync later
}

void SoftwareMixer::Render(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mu_);
    std::fill(out, out + static_cast<size_t>(frames) * channels_, 0.0f);
    for (Voice& v : tracks_) {
        if (!Audible(v)) continue;
        const AudioClip& clip = *v.clip;
        const int64_t len = clip.samples();
        if (len <= 0) {
            v.finished = !v.loop;
            continue;
        }
        const double step = static_cast<double>(v.pitch) * clip.frequency() / rate_;
        const float gain = v.volume * master_;
        const int clipCh = clip.channels();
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
            float* frame = out + static_cast<size_t>(i) * channels_;
            if (channels_ == 1 && clipCh > 1) {
                float sum = 0.0f;
                for (int ch = 0; ch < clipCh; ++ch) sum += sample(ch);
                frame[0] += sum / static_cast<float>(clipCh) * gain;
            } else {
                for (int c = 0; c < channels_; ++c) frame[c] += sample(std::min(c, clipCh - 1)) * gain;
            }
            v.position += step;
            if (v.loop && v.position >= static_cast<double>(len)) v.position = std::fmod(v.position, static_cast<double>(len));
        }
        if (!v.loop && v.position >= static_cast<double>(len) - kEndEpsilon) {
            v.position = static_cast<double>(len);
            v.finished = true;
        }
    }
    for (size_t k = 0; k < static_cast<size_t>(frames) * channels_; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

void NullMixer::Sync(std::vector<Voice>& voices, float masterVolume, double realStep) {
    // Voices that were already playing sounded through the step, with the settings they have now;
    // new ones and new positions start from here.
    Merge(voices, masterVolume, std::max(0.0, realStep));
}

}  // namespace rb
