#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rb {

// A sound: frames of `channels` float samples in -1..1 at `frequency` frames a second. Clips are
// immutable once made and shared between sources and the mixer, which may read them from its own
// thread.
class AudioClip {
public:
    // sample(frame, channel) -> value in -1..1
    using Generator = std::function<float(int64_t frame, int channel)>;

    // Interleaved samples; a trailing partial frame is dropped.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                        std::vector<float> interleaved);
    // Renders `seconds` of a procedural sound now (short effects made at start-up).
    static std::shared_ptr<const AudioClip> Generate(std::string name, double seconds, int channels, int frequency,
                                                     const Generator& generator);
    // Computes samples while mixing, for long procedural sounds (music) that would take too much
    // memory rendered. The generator runs on the mixing thread, so it must be a pure function of its
    // arguments.
    static std::shared_ptr<const AudioClip> Stream(std::string name, double seconds, int channels, int frequency,
                                                   Generator generator);
    // `frames` frames that `render` makes (interleaved, as FromSamples takes them) the first time
    // anything reads them, once, from whichever thread reads first: a game's sounds cost a run only
    // when it plays them, and a headless run plays none.
    static std::shared_ptr<const AudioClip> Deferred(std::string name, int channels, int frequency, int64_t frames,
                                                     std::function<std::vector<float>()> render);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int64_t samples() const { return frames_; }  // frames per channel
    double length() const { return static_cast<double>(frames_) / frequency_; }
    bool streamed() const { return static_cast<bool>(generator_); }

    // One sample; 0 outside the clip.
    float Sample(int64_t frame, int channel) const;

private:
    AudioClip(std::string name, int channels, int frequency, int64_t frames);
    std::string name_;
    int channels_;
    int frequency_;
    int64_t frames_;
    mutable std::vector<float> data_;
    Generator generator_;
    // A deferred clip's renderer, run once (then let go) by the first read.
    mutable std::function<std::vector<float>()> render_;
    mutable std::once_flag rendered_;
    bool deferred_ = false;
};

}  // namespace rb
