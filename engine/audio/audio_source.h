#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/engine.h"

namespace rb {

// Plays a clip on its object. With playOnAwake it starts each time its object becomes active in the
// hierarchy (a "sound object" of the game is switched on to sound); deactivation stops it. Playback
// runs on real time: a lowered time scale does not slow sounds down. Added at run time to an object
// that is already active, it has no clip at that activation: set the clip, then call Play.
class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy keeps the settings, never the playback.
    AudioSource(const AudioSource& o)
        : Component(o), clip(o.clip), loop(o.loop), playOnAwake(o.playOnAwake), mute(o.mute),
          ignoreListenerPause(o.ignoreListenerPause), volume(o.volume), pitch(o.pitch) {}

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    bool ignoreListenerPause = false;  // keeps sounding under the global pause
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // speed and pitch, 0..3

    // From the start. Does nothing without a clip or while the object is inactive.
    void Play();
    void Stop();
    void Pause();    // keeps the position
    void UnPause();
    // Started and neither stopped, paused nor at the end of a non-looping clip. The global pause
    // leaves it true: the sound is held, not ended.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    double time() const;  // seconds into the clip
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
    void SetVolume(float v);
    float volume() const { return volume_; }

    void OnFrameEnd() override { Sync(); }
    // Hands the playing sources to the mixer now (done at every frame's end).
    void Sync();

    std::vector<AudioSource*> Sources() const;

private:
    friend class AudioSource;
    void Register(AudioSource& s);
    void Unregister(AudioSource& s);

    std::unique_ptr<AudioMixer> mixer_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Voice> voices_;
    std::vector<AudioSource*> voiceSources_;
    bool paused_ = false;
    float volume_ = 1.0f;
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
