#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace rb {

// One playing source as the mixer sees it.
struct Voice {
    uint64_t id = 0;  // the source's, stable while it lives
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;  // 0..1, mute applied
    float pitch = 1.0f;   // playback speed, 0..3
    bool loop = false;
    bool paused = false;  // held by the source or by the global pause: silent, position kept
    uint64_t seek = 0;    // changes whenever the game sets the position (play, stop, a new time)
    double position = 0.0;  // frames into the clip; written back by the mixer
    bool finished = false;  // written back: a non-looping clip reached its end
};

// The sound backend. Sources submit their voices once a frame on the main thread; the mixer pulls
// samples from the clips at its own pace and reports the play positions back, so the game reads
// positions and the end of a clip as the backend really played them.
class AudioMixer {
public:
    virtual ~AudioMixer() = default;
    // `voices`: every source that plays now (paused ones included). New voices, and voices whose seek
    // changed, start at the position given; voices missing from the list are dropped. Each voice's
    // position and finished flag are written back. `realStep`: real seconds since the previous call.
    virtual void Sync(std::vector<Voice>& voices, float masterVolume, double realStep) = 0;
};

// Mixes voices in software into interleaved float frames. A device backend owns one and calls
// Render from its audio callback; Sync and Render may run on different threads.
class SoftwareMixer : public AudioMixer {
public:
    explicit SoftwareMixer(int outputRate = 48000, int outputChannels = 2);
    void Sync(std::vector<Voice>& voices, float masterVolume, double realStep) override;
    // Fills `frames` frames of `outputChannels` samples (overwriting `out`), moving voices on.
    void Render(float* out, int frames);
    int outputRate() const { return rate_; }
    int outputChannels() const { return channels_; }

protected:
    // Takes the game's voices; voices still in the same playback first move on by `advanceSeconds`
    // of playback without producing samples (the null mixer's clock).
    void Merge(std::vector<Voice>& voices, float masterVolume, double advanceSeconds);

private:
    std::mutex mu_;
    std::vector<Voice> tracks_;
    // Kept between syncs so that a frame's sync allocates nothing: the tracks' ids in order, and the
    // next list of tracks.
    std::vector<std::pair<uint64_t, size_t>> known_;
    std::vector<Voice> next_;
    float master_ = 1.0f;
    int rate_;
    int channels_;
};

// No device: positions move on with the engine's real step, so clips end on schedule in headless runs
// and tests, and isPlaying reads the same as with sound.
class NullMixer : public SoftwareMixer {
public:
    void Sync(std::vector<Voice>& voices, float masterVolume, double realStep) override;
};

}  // namespace rb
