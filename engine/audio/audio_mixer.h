#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_synth.h"

namespace rb {

// The two groups a player sets the volume of: the music, and every other sound (the truck, the world
// and the interface).
enum class AudioBus : uint8_t { Effects = 0, Music = 1 };

// The volumes the mix applies over the voices' own: master over both buses.
struct MixLevels {
    float master = 1.0f;
    float music = 1.0f;
    float effects = 1.0f;
    MixLevels() = default;
    // A master volume alone leaves both buses at full.
    MixLevels(float masterVolume) : master(masterVolume) {}  // NOLINT(google-explicit-constructor)
    float Bus(AudioBus b) const { return b == AudioBus::Music ? music : effects; }
};

// One playing source as the mixer sees it.
struct Voice {
    uint64_t id = 0;  // the source's, stable while it lives
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<Synth> synth;  // computed while mixing, in place of a clip
    SynthParams params;            // the synth's parameters as of this sync
    AudioBus bus = AudioBus::Effects;
    float volume = 1.0f;  // 0..1, mute and distance applied
    float pan = 0.0f;     // -1 left .. 1 right; 0 sounds at full on both sides
    float pitch = 1.0f;   // playback speed of a clip, 0..3
    bool loop = false;
    bool ducksMusic = false;  // the music steps back while this voice sounds (the level's end cues)
    bool paused = false;  // held by the source or by the global pause: silent, position kept
    uint64_t seek = 0;    // changes whenever the game sets the position (play, stop, a new time)
    double position = 0.0;  // frames into the clip (a synth: seconds × kSynthFrames); written back
    bool finished = false;  // written back: a non-looping clip reached its end

    // A synth's position is counted in frames of this rate, whatever the device's.
    static constexpr double kSynthFrames = 48000.0;
};

// The sound backend. Sources submit their voices once a frame on the main thread; the mixer pulls
// samples from the clips and synths at its own pace and reports the play positions back, so the game
// reads positions and the end of a clip as the backend really played them.
class AudioMixer {
public:
    virtual ~AudioMixer() = default;
    // `voices`: every source that plays now (paused ones included). New voices, and voices whose seek
    // changed, start at the position given; voices missing from the list are dropped. Each voice's
    // position and finished flag are written back. `realStep`: real seconds since the previous call.
    virtual void Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) = 0;
    // False when nothing it is given is ever heard: the voices' volumes and pans then change nothing.
    virtual bool heard() const { return true; }
};

// Mixes voices in software into interleaved float frames: each voice into its bus with its volume
// and pan (both eased, so a change never clicks), the music ducked under the voices that ask for it,
// the buses by their volumes, and a limiter that keeps the sum under full scale. A device backend owns
// one and calls Render from its audio callback; Sync and Render may run on different threads.
class SoftwareMixer : public AudioMixer {
public:
    // The limiter's ceiling: peaks above it are turned down at once and let back up over
    // kLimiterRelease seconds. Anything quieter passes untouched.
    static constexpr float kLimiterCeiling = 0.891f;  // -1 dBFS
    static constexpr float kLimiterRelease = 0.15f;
    // How far the music steps back under a ducking voice.
    static constexpr float kDuckGain = 0.3f;

    explicit SoftwareMixer(int outputRate = 48000, int outputChannels = 2);
    void Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) override;
    // Fills `frames` frames of `outputChannels` samples (overwriting `out`), moving voices on.
    void Render(float* out, int frames);
    int outputRate() const { return rate_; }
    int outputChannels() const { return channels_; }

protected:
    // Takes the game's voices; voices still in the same playback first move on by `advanceSeconds`
    // of playback without producing samples (the null mixer's clock).
    void Merge(std::vector<Voice>& voices, const MixLevels& levels, double advanceSeconds);
    // Writes the mixer's positions and end flags back into the voices of the last Merge (same order).
    void ReadBack(std::vector<Voice>& voices);

private:
    struct Track {
        Voice v;
        float gain[2] = {0.0f, 0.0f};  // per output side, easing towards the voice's volume and pan
        bool fresh = true;             // not rendered yet: starts at its gains, not from silence
    };
    // Renders one voice into scratch_ in the output's channel layout; returns the frames it made.
    int Source(Track& t, int frames);

    std::mutex mu_;
    std::vector<Track> tracks_;
    // Kept between syncs so that a frame's sync allocates nothing: the tracks' ids in order, and the
    // next list of tracks.
    std::vector<std::pair<uint64_t, size_t>> known_;
    std::vector<Track> next_;
    // Kept between renders: a voice's samples, the two buses, a synth's own output.
    std::vector<float> scratch_, synthOut_, buses_[2];
    MixLevels levels_;
    float busGain_[2] = {1.0f, 1.0f};
    bool busPrimed_ = false;
    float duck_ = 1.0f;
    float limiterEnvelope_ = 0.0f;
    int rate_;
    int channels_;
};

// No device: positions move on with the engine's real step, so clips end on schedule in headless runs
// and tests, and isPlaying reads the same as with sound. Nothing is computed.
class NullMixer : public SoftwareMixer {
public:
    void Sync(std::vector<Voice>& voices, const MixLevels& levels, double realStep) override;
    bool heard() const override { return false; }
};

}  // namespace rb
