#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_synth.h"
#include "engine/core/engine.h"

namespace rb {

// Plays a clip, or a synth, on its object. With playOnAwake it starts each time its object becomes
// active in the hierarchy (a "sound object" of the game is switched on to sound); deactivation stops
// it. Playback runs on real time: a lowered time scale does not slow sounds down. Added at run time to
// an object that is already active, it has no clip at that activation: set the clip, then call Play.
//
// A sound in the world (spatialBlend 1) is panned and turned down with its distance from the
// AudioReceiver; a flat one (0) plays the same wherever it is.
class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy keeps the settings, never the playback: a synth is copied without its playing state.
    AudioSource(const AudioSource& o);

    std::shared_ptr<const AudioClip> clip;
    // Computed while mixing from `params`, in place of a clip; it plays until stopped.
    std::shared_ptr<Synth> synth;
    SynthParams params;
    AudioBus bus = AudioBus::Effects;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    bool ignoreListenerPause = false;  // keeps sounding under the global pause
    bool ducksMusic = false;           // the music steps back while this plays
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // speed and pitch of a clip, 0..3
    float panStereo = 0.0f;     // -1 left .. 1 right, for flat sounds
    float spatialBlend = 0.0f;  // 0 flat .. 1 in the world
    float minDistance = 8.0f;   // metres at full volume; the volume halves with each doubling beyond
    float maxDistance = 400.0f;  // silent from here on

    // From the start. Does nothing without a clip or synth, or while the object is inactive.
    void Play();
    void Stop();
    void Pause();    // keeps the position
    void UnPause();
    // Started and neither stopped, paused nor at the end of a non-looping clip. The global pause
    // leaves it true: the sound is held, not ended.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    double time() const;  // seconds into the clip (a synth: since it started)
    void SetTime(double seconds);
    int64_t timeSamples() const { return static_cast<int64_t>(position_); }

    void OnAttached() override;
    void OnActiveChanged(bool activeInHierarchy) override;
    void OnRemoved() override;

private:
    friend class AudioSystem;
    void Seek(double frames);
    bool playing_ = false;
    bool paused_ = false;
    double position_ = 0.0;  // frames
    uint64_t seek_ = 0;
    uint64_t id_ = 0;
};

// Where the mix listens from: sounds in the world are panned by where they lie from this object's
// right and turned down with their distance from it. The one switched on last counts; with none,
// every sound plays flat.
class AudioReceiver : public Component {
public:
    void OnActiveChanged(bool activeInHierarchy) override;
    void OnRemoved() override;
};

// Every source of the engine, the global pause and volume, and the mixer backend. At the end of each
// frame the playing sources are handed to the mixer and their positions read back.
class AudioSystem : public EngineSystem {
public:
    AudioSystem();
    // The backend; the null mixer until a device backend is installed.
    void SetMixer(std::unique_ptr<AudioMixer> mixer);
    AudioMixer& mixer() { return *mixer_; }

    void SetPause(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    void SetVolume(float v);  // master, over both buses
    float volume() const { return volume_; }
    // The player's volume of a bus, 0..1, and this run's scale over it (--set audio.music=...).
    void SetBusVolume(AudioBus bus, float v);
    float busVolume(AudioBus bus) const { return busVolume_[Index(bus)]; }
    void SetBusScale(AudioBus bus, float s);
    float busScale(AudioBus bus) const { return busScale_[Index(bus)]; }
    MixLevels levels() const;

    // The receiver the world's sounds are heard from (the last one switched on), or null.
    AudioReceiver* receiver() const { return receiver_.get(); }

    void OnFrameEnd() override { Sync(); }
    // Hands the playing sources to the mixer now (done at every frame's end).
    void Sync();

    std::vector<AudioSource*> Sources() const;

private:
    friend class AudioSource;
    friend class AudioReceiver;
    static size_t Index(AudioBus b) { return b == AudioBus::Music ? 1 : 0; }
    void Register(AudioSource& s);
    void Unregister(AudioSource& s);
    // Volume and pan of a source as heard from the receiver.
    void Place(const AudioSource& s, Voice& v) const;

    std::unique_ptr<AudioMixer> mixer_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Voice> voices_;
    std::vector<AudioSource*> voiceSources_;
    Ref<AudioReceiver> receiver_;
    bool paused_ = false;
    float volume_ = 1.0f;
    float busVolume_[2] = {1.0f, 1.0f};
    float busScale_[2] = {1.0f, 1.0f};
    uint64_t nextId_ = 1;
    double lastSync_ = 0.0;
    bool synced_ = false;
};

// The global pause and volume of the running engine's audio ("Sound" off pauses everything).
struct AudioListener {
    static void SetPause(bool paused) { Engine::Current().System<AudioSystem>().SetPause(paused); }
    static bool pause() { return Engine::Current().System<AudioSystem>().paused(); }
    static void SetVolume(float v) { Engine::Current().System<AudioSystem>().SetVolume(v); }
    static float volume() { return Engine::Current().System<AudioSystem>().volume(); }
};

}  // namespace rb
