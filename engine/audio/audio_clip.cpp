/*
 * Makes audio clips whose samples are read one at a time by frame and channel. A clip either holds
 * interleaved floats from the start, computes each sample on demand from a function, or renders
 * its whole buffer at the first read. The factories check the format before building anything, and
 * they return clips as pointers to const, so the late rendering happens inside the const read.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>

#include <cmath>
#include <stdexcept>

namespace rb {

namespace {
void Check(const std::string& name, int channels, int frequency, double seconds) {
    if (channels < 1 || channels > 8) throw std::invalid_argument("audio clip " + name + ": channels must be 1 to 8");
    if (frequency < 1 || frequency > 384000)
        throw std::invalid_argument("audio clip " + name + ": frequency must be 1 to 384000");
    // Written as a negated >= so that NaN is rejected too; a plain < 0 test would let it reach
    // llround.
    if (!(seconds >= 0.0) || seconds > 3600.0)
        throw std::invalid_argument("audio clip " + name + ": length must be 0 to 3600 seconds");
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, int64_t frames)
    : name_(std::move(name)), channels_(channels), frequency_(frequency), frames_(frames) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                        std::vector<float> interleaved) {
    Check(name, channels, frequency, 0.0);
    // Check has ruled out zero channels before this division. A trailing partial frame is dropped:
    // 7 samples in stereo give 3 frames, and the resize keeps 6 samples.
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    interleaved.resize(static_cast<size_t>(frames * channels));
    std::shared_ptr<AudioClip> c(new AudioClip(std::move(name), channels, frequency, frames));
    c->data_ = std::move(interleaved);
    return c;
}

std::shared_ptr<const AudioClip> AudioClip::Generate(std::string name, double seconds, int channels, int frequency,
                                                     const Generator& generator) {
    Check(name, channels, frequency, seconds);
    // Rounds to the nearest frame: 0.0001 s at 44100 Hz is 4.41, so 4 frames.
    const auto frames = static_cast<int64_t>(std::llround(seconds * frequency));
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int ch = 0; ch < channels; ++ch) data[static_cast<size_t>(f * channels + ch)] = generator ? generator(f, ch) : 0.0f;
    return FromSamples(std::move(name), channels, frequency, std::move(data));
}

std::shared_ptr<const AudioClip> AudioClip::Stream(std::string name, double seconds, int channels, int frequency,
                                                   Generator generator) {
    Check(name, channels, frequency, seconds);
    const auto frames = static_cast<int64_t>(std::llround(seconds * frequency));
    std::shared_ptr<AudioClip> c(new AudioClip(std::move(name), channels, frequency, frames));
    // An empty function becomes silence here, because Sample takes an empty generator_ to mean
    // that the samples are in data_.
    c->generator_ = generator ? std::move(generator) : [](int64_t, int) { return 0.0f; };
    return c;
}

std::shared_ptr<const AudioClip> AudioClip::Deferred(std::string name, int channels, int frequency, int64_t frames,
                                                     std::function<std::vector<float>()> render) {
    Check(name, channels, frequency, 0.0);
    std::shared_ptr<AudioClip> c(new AudioClip(std::move(name), channels, frequency, std::max<int64_t>(frames, 0)));
    c->render_ = std::move(render);
    c->deferred_ = true;
    return c;
}

float AudioClip::Sample(int64_t frame, int channel) const {
    // Concurrent first readers wait here until one of them has filled data_. If the renderer
    // throws, the exception reaches the caller and the next read tries again.
    if (deferred_)
        std::call_once(rendered_, [this] {
            if (render_) data_ = render_();
            // Frees whatever the renderer captured, since it is not needed again.
            render_ = nullptr;
            // Whatever the renderer made, the clip keeps the length it announced.
            data_.resize(static_cast<size_t>(frames_ * channels_), 0.0f);
        });
    if (frame < 0 || frame >= frames_ || channel < 0 || channel >= channels_) return 0.0f;
    if (generator_) return generator_(frame, channel);
    // Frames are interleaved: in stereo, frame 3 of channel 1 is at index 3 * 2 + 1 = 7.
    return data_[static_cast<size_t>(frame * channels_ + channel)];
}

}  // namespace rb
