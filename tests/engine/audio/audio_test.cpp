/*
 * Exercises sound from a source on a game object down to the samples in a recorded file. Sources
 * become voices, which AudioSystem hands to its mixer through Sync; Render then produces frames,
 * and the next Sync writes position and finished back into the voices. The tests of sources
 * therefore step an engine frame by frame, while those of SoftwareMixer call Sync and Render
 * themselves, in that order. Constant clips and synths are used wherever a gain is measured, so a
 * change in the output can come from the mixer alone.
 */
#include <gtest/gtest.h>

#include <thread>

#include <cmath>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "engine/audio/audio_source.h"
#include "engine/audio/wav_file.h"
#include "engine/core/engine.h"

using namespace rb;

namespace {

// The low default rate keeps clips small: half a second is 500 samples. Tests using it care about
// the length, not the sound.
std::shared_ptr<const AudioClip> Tone(double seconds, int rate = 1000) {
    return AudioClip::Generate("tone", seconds, 1, rate, [](int64_t f, int) { return std::sin(0.01f * static_cast<float>(f)); });
}

// A gain that jumps shows up as one large difference between neighbours, while an eased one stays
// small. Fewer than two samples give 0.
float MaxStepOf(const std::vector<float>& x) {
    float m = 0.0f;
    for (size_t i = 1; i < x.size(); ++i) m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}
float MaxAbsOf(const std::vector<float>& x) {
    float m = 0.0f;
    for (float v : x) m = std::max(m, std::abs(v));
    return m;
}

// A fresh engine at 60 frames a second with one sound object.
struct AudioWorld {
    // Declared before obj because obj's initialiser already creates an object in this engine's
    // scene.
    Engine engine;
    GameObject* obj = engine.activeScene().CreateObject("CompleteSound");
    AudioSource* src = nullptr;
    explicit AudioWorld(double seconds = 0.5, bool startActive = false) {
        // The object is switched off while the source is built, so activation finds the clip
        // already in place. With startActive the sound is already playing when the constructor
        // returns.
        obj->SetActive(false);
        src = obj->AddComponent<AudioSource>();
        src->clip = Tone(seconds);
        obj->SetActive(startActive);
    }
};

// ---- sound objects

TEST(AudioSource, ASoundObjectPlaysWhileActive) {
    AudioWorld w;
    EXPECT_FALSE(w.src->isPlaying());
    w.obj->SetActive(true);
    EXPECT_TRUE(w.src->isPlaying());  // at once, inside SetActive
    // Ten frames give about 0.15 s of sound, since the first of them only brings the clip to the
    // mixer.
    w.engine.RunFrames(10);
    EXPECT_GT(w.src->time(), 0.1);
    w.obj->SetActive(false);
    EXPECT_FALSE(w.src->isPlaying());
    EXPECT_EQ(w.src->time(), 0.0);
    w.obj->SetActive(true);  // each activation plays again from the start
    EXPECT_TRUE(w.src->isPlaying());
    EXPECT_EQ(w.src->time(), 0.0);

    // Switching off a parent stops it as well.
    GameObject* panel = w.engine.activeScene().CreateObject("Panel");
    // The object itself stays active here; it goes silent because its parent is switched off.
    w.obj->transform().SetParent(&panel->transform());
    panel->SetActive(false);
    EXPECT_FALSE(w.src->isPlaying());

    // Without play-on-activation, activation leaves it silent; Play on an inactive object does nothing.
    w.src->playOnAwake = false;
    // The panel is still off, so this call must be dropped, not remembered: the source is still
    // silent after the panel comes back.
    w.src->Play();
    EXPECT_FALSE(w.src->isPlaying());
    panel->SetActive(true);
    EXPECT_FALSE(w.src->isPlaying());
    w.src->Play();
    EXPECT_TRUE(w.src->isPlaying());
}

// What the mixer was handed, to read the volumes the player's settings gave each voice.
struct VoiceCatcher : AudioMixer {
    // Points to a variable of the test, because the AudioSystem takes ownership of the mixer and
    // the test keeps no handle to it. Each Sync overwrites the previous capture.
    std::vector<Voice>* last;
    MixLevels* levels;
    VoiceCatcher(std::vector<Voice>* out, MixLevels* l) : last(out), levels(l) {}
    void Sync(std::vector<Voice>& voices, const MixLevels& l, double) override {
        *last = voices;
        *levels = l;
    }
};

TEST(AudioSystem, EachBusVolumeTurnsDownOnlyItsOwnSources) {
    AudioWorld w(5.0, true);
    w.src->volume = 0.8f;
    GameObject* musicObj = w.engine.activeScene().CreateObject("Music");
    auto* music = musicObj->AddComponent<AudioSource>();
    music->clip = Tone(5.0);
    music->bus = AudioBus::Music;
    music->volume = 0.5f;
    music->Play();
    std::vector<Voice> voices;
    AudioSystem& audio = w.engine.System<AudioSystem>();
    MixLevels mixed;
    audio.SetMixer(std::make_unique<VoiceCatcher>(&voices, &mixed));
    audio.SetBusVolume(AudioBus::Effects, 0.25f);
    audio.SetBusVolume(AudioBus::Music, std::nanf(""));  // ignored
    // The frame makes the system sync its mixer, which fills voices and mixed; both are empty or
    // default before it.
    w.engine.Frame();
    // The voices keep their own volumes and their bus; the mix turns each bus down.
    ASSERT_EQ(voices.size(), 2u);
    // Still 0.8, not 0.8 × 0.25 = 0.2: the bus level travels separately in MixLevels, so the mixer
    // has to apply it.
    EXPECT_FLOAT_EQ(voices[0].volume, 0.8f);
    EXPECT_EQ(voices[0].bus, AudioBus::Effects);
    EXPECT_EQ(voices[1].bus, AudioBus::Music);
    EXPECT_FLOAT_EQ(mixed.Bus(AudioBus::Effects), 0.25f);
    EXPECT_FLOAT_EQ(mixed.Bus(AudioBus::Music), 1.0f);
    audio.SetBusVolume(AudioBus::Music, 2.0f);  // held to 1
    EXPECT_FLOAT_EQ(audio.busVolume(AudioBus::Music), 1.0f);
}

TEST(AudioSource, ASoundObjectInANewSceneStartsWithTheScene) {
    Engine engine;
    AudioSource* music = nullptr;
    engine.RegisterScene(1, "MainScene", [&](Scene& s) {
        // The clip is assigned after the component is added, so playback has to begin when the
        // scene starts, not at AddComponent.
        music = s.CreateObject("BgSound")->AddComponent<AudioSource>();
        music->clip = Tone(1.0);
        music->loop = true;
    });
    engine.StartScene(1);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
}

TEST(AudioSource, NonLoopingClipsEndOnRealTime) {
    struct Case {
        const char* what;
        double seconds;
        float pitch;
        bool loop;
        double timeScale;
        // Length divided by pitch, times 60: 0.5 s at pitch 2 lasts 0.25 s, which is 15 frames.
        // The extra frame is the one that brought the clip to the mixer.
        int framesPlaying;  // isPlaying still true after this many frames, false after one more
    };
    // A clip reaches the mixer at the end of the frame it was played in and sounds from there for its
    // length: a 0.5 s clip at 60 frames a second ends at the end of the 31st frame.
    const std::vector<Case> cases = {
        {"half a second", 0.5, 1.0f, false, 1.0, 30},
        {"twice as fast", 0.5, 2.0f, false, 1.0, 15},
        {"unaffected by a lowered time scale", 0.5, 1.0f, false, 0.00001, 30},
        {"one second", 1.0, 1.0f, false, 1.0, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioWorld w(c.seconds, true);
        w.engine.time().timeScale = c.timeScale;
        w.src->pitch = c.pitch;
        // The source has been playing since it was activated; Play starts it again now that pitch
        // and time scale are set.
        w.src->Play();
        w.engine.RunFrames(c.framesPlaying);
        EXPECT_TRUE(w.src->isPlaying());
        w.engine.Frame();
        EXPECT_FALSE(w.src->isPlaying());
        EXPECT_EQ(w.src->time(), 0.0);  // rewound, ready to play again
    }

    AudioWorld looped(0.5, true);
    looped.src->loop = true;
    looped.src->Play();
    // A little over four turns of the 0.5 s clip. The time has to wrap with each turn, so it stays
    // below the clip's length.
    looped.engine.RunFor(2.1);
    EXPECT_TRUE(looped.src->isPlaying());
    EXPECT_LT(looped.src->time(), 0.5);
}

TEST(AudioSource, TheGlobalPauseHoldsEverySoundWhereItIs) {
    AudioWorld w(0.5, true);
    GameObject* uiObj = w.engine.activeScene().CreateObject("AdSound");
    auto* ui = uiObj->AddComponent<AudioSource>();
    // Long enough to outlast the three paused seconds, so its time can be compared at the end of
    // them.
    ui->clip = Tone(5.0);
    ui->ignoreListenerPause = true;
    ui->Play();

    w.engine.RunFrames(10);
    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    // One frame passes under the pause before the times are noted, so heldAt is the position at
    // which the sound is really held.
    w.engine.Frame();
    const double heldAt = w.src->time();
    const double uiAt = ui->time();
    w.engine.RunFor(3.0);
    EXPECT_TRUE(w.src->isPlaying());  // held, not ended
    EXPECT_DOUBLE_EQ(w.src->time(), heldAt);
    EXPECT_GT(ui->time(), uiAt + 2.9);  // a sound that ignores the pause goes on

    // A sound started under the pause waits as well.
    GameObject* tick = w.engine.activeScene().CreateObject("TicTicSound");
    tick->SetActive(false);
    auto* tickSrc = tick->AddComponent<AudioSource>();
    tickSrc->clip = Tone(0.2);
    tick->SetActive(true);
    w.engine.RunFor(1.0);
    EXPECT_TRUE(tickSrc->isPlaying());
    EXPECT_EQ(tickSrc->time(), 0.0);

    AudioListener::SetPause(false);
    // Runs to 0.05 s before the end of the held clip; the 0.1 s after that cross it. The 0.2 s
    // tick, which started from zero when the pause was lifted, is over by then too.
    w.engine.RunFor(0.5 - heldAt - 0.05);
    EXPECT_TRUE(w.src->isPlaying());
    w.engine.RunFor(0.1);
    EXPECT_FALSE(w.src->isPlaying());
    EXPECT_FALSE(tickSrc->isPlaying());
}

TEST(AudioSource, PauseStopAndSeek) {
    AudioWorld w(1.0, true);
    // The first frame brings the clip to the mixer and the other 12 advance it: 12 / 60 = 0.2 s.
    w.engine.RunFrames(13);
    w.src->Pause();
    EXPECT_FALSE(w.src->isPlaying());
    EXPECT_TRUE(w.src->isPaused());
    const double at = w.src->time();
    EXPECT_NEAR(at, 0.2, 1e-6);
    w.engine.RunFrames(30);
    EXPECT_DOUBLE_EQ(w.src->time(), at);
    w.src->UnPause();
    // Resuming costs no frame, unlike a start: all 6 count, giving 0.2 + 0.1 = 0.3 s.
    w.engine.RunFrames(6);
    EXPECT_NEAR(w.src->time(), 0.3, 1e-6);
    w.src->SetTime(0.9);
    w.engine.RunFrames(6);
    // A seek costs one frame, as a start does, so 5 of the 6 frames advance the sound. One more
    // frame reaches 0.9 + 6 / 60 = 1.0 s, the clip's end.
    EXPECT_NEAR(w.src->time(), 0.9 + 5.0 / 60.0, 1e-6);
    w.engine.Frame();
    EXPECT_FALSE(w.src->isPlaying());
    w.src->Play();
    w.src->Stop();
    EXPECT_FALSE(w.src->isPlaying());
    EXPECT_EQ(w.src->time(), 0.0);
}

TEST(AudioSource, CopiesAndRemovalsAreSafe) {
    AudioWorld w(1.0, true);
    w.src->volume = 0.3f;
    w.engine.RunFrames(20);
    GameObject* copy = w.engine.activeScene().Instantiate(*w.obj);
    auto* c = copy->GetComponent<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->volume, 0.3f);
    EXPECT_TRUE(c->isPlaying());
    EXPECT_EQ(c->time(), 0.0);  // its own playback, from the start
    EXPECT_EQ(w.engine.System<AudioSystem>().Sources().size(), 2u);

    w.engine.Destroy(w.obj);  // while playing
    // Frames pass before the count, so the removal has gone through the system's own update while
    // the copy is still sounding.
    w.engine.RunFrames(2);
    EXPECT_EQ(w.engine.System<AudioSystem>().Sources().size(), 1u);
    EXPECT_TRUE(c->isPlaying());
}

// ---- the software mixer

struct MixCase {
    const char* what;
    std::vector<Voice> voices;
    float master;
    int frames;
    // Needs at least as many entries as frames, because the loop indexes it without a check.
    std::vector<float> left;  // expected first channel, frame by frame
    // One entry per voice, compared after the Sync that follows the render.
    std::vector<bool> finished;
};

// Its rate of 100 equals that of the mixers it is played through, so at pitch 1 one clip frame
// becomes one output frame and the expected values can be counted by hand.
std::shared_ptr<const AudioClip> Constant(float value, int frames, int channels = 1) {
    return AudioClip::FromSamples("c", channels, 100, std::vector<float>(static_cast<size_t>(frames * channels), value));
}

Voice V(uint64_t id, std::shared_ptr<const AudioClip> clip, float volume = 1.0f) {
    Voice v;
    v.id = id;
    v.clip = std::move(clip);
    v.volume = volume;
    return v;
}

TEST(SoftwareMixer, MixesVoicesIntoFrames) {
    auto ten = Constant(0.5f, 10);
    Voice paused = V(2, ten);
    paused.paused = true;
    Voice fast = V(3, ten);
    fast.pitch = 2.0f;
    Voice looped = V(4, Constant(0.5f, 3));
    looped.loop = true;
    // Expected values follow from frame counts and sums. Ten frames at pitch 2 last 5 output
    // frames, then come zeros and the voice is finished. Two voices of 0.8 would add to 1.6, so
    // the limiter holds them at its ceiling; only 2 of their 4 frames are rendered, so neither has
    // finished.
    const std::vector<MixCase> cases = {
        {"one voice at half volume", {V(1, ten, 0.5f)}, 1.0f, 4, {0.25f, 0.25f, 0.25f, 0.25f}, {false}},
        {"two voices add", {V(1, ten), V(2, Constant(0.25f, 10))}, 1.0f, 2, {0.75f, 0.75f}, {false, false}},
        {"master volume", {V(1, ten)}, 0.5f, 2, {0.25f, 0.25f}, {false}},
        {"a paused voice is silent", {paused}, 1.0f, 2, {0, 0}, {false}},
        {"a clip ends inside the buffer", {V(1, Constant(0.5f, 3))}, 1.0f, 5, {0.5f, 0.5f, 0.5f, 0, 0}, {true}},
        {"double pitch ends twice as soon", {fast}, 1.0f, 7, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0}, {true}},
        {"a loop goes round", {looped}, 1.0f, 7, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {false}},
        {"loud sums are held under full scale by the limiter", {V(1, Constant(0.8f, 4)), V(2, Constant(0.8f, 4))}, 1.0f, 2,
         {SoftwareMixer::kLimiterCeiling, SoftwareMixer::kLimiterCeiling}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoftwareMixer mixer(100, 2);
        // A copy, because Sync writes its results into the voices and the cases are const.
        std::vector<Voice> voices = c.voices;
        mixer.Sync(voices, c.master, 0.0);
        // Filled with 9 so that a Render which skipped a frame, or added to the buffer instead of
        // overwriting it, would show.
        std::vector<float> out(static_cast<size_t>(c.frames) * 2, 9.0f);
        mixer.Render(out.data(), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_NEAR(out[static_cast<size_t>(i) * 2], c.left[static_cast<size_t>(i)], 1e-5f) << "frame " << i;
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i) * 2 + 1], out[static_cast<size_t>(i) * 2]);  // mono to both
        }
        // The end of a clip is noticed while rendering but reported through the voices, so a
        // second Sync is needed before finished can be read.
        mixer.Sync(voices, c.master, 0.0);
        for (size_t k = 0; k < voices.size(); ++k) EXPECT_EQ(voices[k].finished, c.finished[k]) << "voice " << k;
    }
}

TEST(SoftwareMixer, KeepsChannelsAndFollowsSeeks) {
    // Stereo clip: left 0.2, right -0.2.
    std::vector<float> lr;
    for (int i = 0; i < 8; ++i) lr.insert(lr.end(), {0.2f, -0.2f});
    auto stereo = AudioClip::FromSamples("lr", 2, 100, lr);
    {
        SoftwareMixer mixer(100, 2);
        std::vector<Voice> voices{V(1, stereo)};
        mixer.Sync(voices, 1.0f, 0.0);
        float out[4];
        mixer.Render(out, 2);
        EXPECT_FLOAT_EQ(out[0], 0.2f);
        EXPECT_FLOAT_EQ(out[1], -0.2f);
        mixer.Sync(voices, 1.0f, 0.0);
        EXPECT_DOUBLE_EQ(voices[0].position, 2.0);  // the mixer's position comes back
        // A new seek from the game wins over the mixer's position.
        voices[0].position = 6.0;
        // The changed seek number marks the position as the game's own. Two frames rendered from 6
        // reach 8, the end of the 8-frame clip, so the voice is finished as well.
        voices[0].seek = 1;
        mixer.Sync(voices, 1.0f, 0.0);
        mixer.Render(out, 2);
        mixer.Sync(voices, 1.0f, 0.0);
        EXPECT_DOUBLE_EQ(voices[0].position, 8.0);
        EXPECT_TRUE(voices[0].finished);
    }
    {
        SoftwareMixer mono(100, 1);
        std::vector<Voice> voices{V(1, stereo)};
        mono.Sync(voices, 1.0f, 0.0);
        float out[2];
        mono.Render(out, 2);
        // One output channel gets (0.2 - 0.2) / 2 = 0.
        EXPECT_NEAR(out[0], 0.0f, 1e-6f);  // both channels averaged
    }
}

TEST(AudioClip, ClipsFromSamplesAndGenerators) {
    auto c = AudioClip::FromSamples("odd", 2, 10, {1, 2, 3, 4, 5});
    EXPECT_EQ(c->samples(), 2);  // the partial frame is dropped
    // Samples are interleaved: frame 1, channel 1 is index 1 × 2 + 1 = 3, which holds 4.
    EXPECT_EQ(c->Sample(1, 1), 4.0f);
    EXPECT_EQ(c->Sample(2, 0), 0.0f);  // outside
    EXPECT_EQ(c->Sample(-1, 0), 0.0f);

    auto g = AudioClip::Generate("ramp", 0.5, 1, 100, [](int64_t f, int) { return static_cast<float>(f) / 100.0f; });
    // Length times rate, 0.5 × 100 = 50 frames; frame 25 of the ramp is then 25 / 100.
    EXPECT_EQ(g->samples(), 50);
    EXPECT_DOUBLE_EQ(g->length(), 0.5);
    EXPECT_FLOAT_EQ(g->Sample(25, 0), 0.25f);

    auto s = AudioClip::Stream("music", 120.0, 2, 48000, [](int64_t f, int ch) { return ch == 0 ? 0.5f : static_cast<float>(f % 2); });
    EXPECT_TRUE(s->streamed());
    EXPECT_EQ(s->samples(), 120 * 48000);
    // Channel 1 alternates 0 and 1 by frame, and frame 3 is odd. It is read directly, without
    // reading the frames before it.
    EXPECT_FLOAT_EQ(s->Sample(3, 1), 1.0f);

    // Zero channels and a negative length are refused by an exception, not turned into an empty
    // clip.
    EXPECT_THROW(AudioClip::FromSamples("bad", 0, 100, {}), std::invalid_argument);
    EXPECT_THROW(AudioClip::Generate("bad", -1.0, 1, 100, nullptr), std::invalid_argument);
}

TEST(AudioClip, ADeferredClipRendersOnceOnItsFirstReadAndKeepsItsLength) {
    int renders = 0;
    auto d = AudioClip::Deferred("later", 2, 100, 3, [&renders] {
        ++renders;
        return std::vector<float>{1, 2, 3, 4, 5};  // a frame short: the rest is silence
    });
    // Length and frame count come from the declared 3 frames at rate 100, so asking for them must
    // not trigger the render.
    EXPECT_EQ(d->samples(), 3);
    EXPECT_DOUBLE_EQ(d->length(), 0.03);
    EXPECT_EQ(renders, 0) << "nothing read it yet";
    // Read from two threads at once: one render, the same samples for both.
    float a = 0.0f, b = 0.0f;
    std::thread t([&] { a = d->Sample(2, 0); });
    b = d->Sample(2, 0);
    // The other thread writes a, so a may be read only after the join.
    t.join();
    EXPECT_EQ(a, 5.0f);
    EXPECT_EQ(b, 5.0f);
    // Three stereo frames need 6 values and the renderer returned 5; index 2 × 2 + 1 = 5 is the
    // missing one and reads as silence.
    EXPECT_EQ(d->Sample(2, 1), 0.0f);
    EXPECT_EQ(d->Sample(0, 1), 2.0f);
    EXPECT_EQ(renders, 1);
}

}  // namespace

// ---- the mix: buses, easing, ducking, the limiter, the world's sounds

namespace {

// A constant synth: every sample `value` (left and right alike).
struct Level : Synth {
    float value;
    explicit Level(float v) : value(v) {}
    void Reset() override {}
    // A first parameter of 0 counts as not set and leaves the value alone; any other scales it, so
    // 0.3 with parameter 2 gives 0.6. One value is written per frame, and the sample rate plays no
    // part.
    void Render(const SynthParams& p, float* out, int frames, int) override {
        for (int i = 0; i < frames; ++i) out[i] = value * (p[0] == 0.0f ? 1.0f : p[0]);
    }
    // A copied source needs a synth object of its own; Level has no running state, so its value is
    // all there is to carry over.
    std::unique_ptr<Synth> Clone() const override { return std::make_unique<Level>(value); }
};

// The synth has no length, so such a voice can be rendered for seconds without ending, which the
// easing and ducking tests rely on.
Voice SynthVoice(uint64_t id, float value, AudioBus bus, float volume = 1.0f) {
    Voice v;
    v.id = id;
    v.synth = std::make_shared<Level>(value);
    v.bus = bus;
    v.volume = volume;
    return v;
}

// Expects a mixer with two channels, because it reads every second sample. Calling it also moves
// the mixer forward by that many frames, even when the result is thrown away.
std::vector<float> Left(SoftwareMixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    m.Render(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(out[static_cast<size_t>(i) * 2]);
    return left;
}

}  // namespace

TEST(SoftwareMixer, BusesScaleTheirOwnVoicesOnly) {
    struct Case {
        const char* what;
        MixLevels levels;
        // With music at half this is 0.2 + 0.05 = 0.25; with effects at a quarter, 0.05 + 0.1 =
        // 0.15.
        float want;  // effects 0.2 + music 0.1 through the levels
    };
    MixLevels half;
    half.music = 0.5f;
    MixLevels quiet;
    quiet.effects = 0.25f;
    MixLevels none;
    none.music = 0.0f;
    MixLevels master(0.5f);
    const std::vector<Case> cases = {
        {"full", MixLevels{}, 0.3f}, {"music at half", half, 0.25f}, {"effects at a quarter", quiet, 0.15f},
        {"no music", none, 0.2f},    {"master at half", master, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mixer for each case: its voices start at their levels, so even the first frame can
        // be compared without any easing from the case before.
        SoftwareMixer m(1000, 2);
        std::vector<Voice> v{SynthVoice(1, 0.2f, AudioBus::Effects), SynthVoice(2, 0.1f, AudioBus::Music)};
        m.Sync(v, c.levels, 0.0);
        for (float x : Left(m, 10)) EXPECT_NEAR(x, c.want, 1e-6f);
    }
}

TEST(SoftwareMixer, VolumeAndBusChangesEaseInWithoutAStep) {
    SoftwareMixer m(48000, 2);
    std::vector<Voice> v{SynthVoice(1, 0.5f, AudioBus::Effects)};
    m.Sync(v, MixLevels{}, 0.0);
    EXPECT_FLOAT_EQ(Left(m, 4)[0], 0.5f);  // a new voice starts at its volume
    v[0].volume = 0.2f;
    m.Sync(v, MixLevels{}, 0.0);
    auto x = Left(m, 2400);
    EXPECT_GT(x[0], 0.45f);
    // An immediate change would show as a step of 0.5 - 0.1 = 0.4. The 2400 frames give the easing
    // 50 ms to arrive.
    EXPECT_LT(MaxStepOf(x), 0.01f);
    EXPECT_NEAR(x.back(), 0.1f, 1e-3f);  // there within the buffer
    MixLevels low;
    low.effects = 0.0f;
    m.Sync(v, low, 0.0);
    // Bus levels have to ease as voice volumes do: the fall from 0.1 to 0 is spread over these 10
    // ms instead of being one step of 0.1.
    x = Left(m, 480);
    EXPECT_LT(MaxStepOf(x), 0.01f);
    EXPECT_NEAR(x.back(), 0.0f, 1e-6f);
}

TEST(SoftwareMixer, TheMusicStepsBackUnderTheEndCues) {
    SoftwareMixer m(48000, 2);
    // The cue is silent, so the output is the music alone and any drop in it is the ducking.
    Voice cue = SynthVoice(2, 0.0f, AudioBus::Effects);
    cue.ducksMusic = true;
    std::vector<Voice> v{SynthVoice(1, 0.4f, AudioBus::Music)};
    m.Sync(v, MixLevels{}, 0.0);
    EXPECT_FLOAT_EQ(Left(m, 10).back(), 0.4f);
    v.push_back(cue);
    m.Sync(v, MixLevels{}, 0.0);
    auto x = Left(m, 48000);
    EXPECT_NEAR(x.back(), 0.4f * SoftwareMixer::kDuckGain, 1e-3f);
    EXPECT_LT(MaxStepOf(x), 0.001f);
    // Leaving the voice out of the next Sync is how it ends. The return gets four seconds, against
    // one for the drop.
    v.pop_back();  // the cue ends: the music comes back
    m.Sync(v, MixLevels{}, 0.0);
    x = Left(m, 4 * 48000);
    EXPECT_NEAR(x.back(), 0.4f, 1e-3f);
}

TEST(SoftwareMixer, TheLimiterKeepsEveryPeakUnderFullScaleAndLeavesQuietSoundAlone) {
    SoftwareMixer m(48000, 2);
    std::vector<Voice> v;
    // Eight voices of 0.6 add to 4.8, far over full scale.
    for (uint64_t i = 1; i <= 8; ++i) v.push_back(SynthVoice(i, 0.6f, AudioBus::Effects));
    m.Sync(v, MixLevels{}, 0.0);
    const auto loud = Left(m, 4800);
    EXPECT_LE(MaxAbsOf(loud), SoftwareMixer::kLimiterCeiling + 1e-6f);
    // The lower bound catches a limiter that turns the sound down much further than the ceiling
    // asks.
    EXPECT_GT(MaxAbsOf(loud), 0.85f);
    // Quiet again: after the release the sound passes untouched.
    v.resize(1);
    v[0].volume = 0.5f;
    m.Sync(v, MixLevels{}, 0.0);
    // This second is rendered and dropped to let both the limiter's release and the volume change
    // finish; after it the output is exactly 0.6 × 0.5 = 0.3.
    Left(m, 48000);
    for (float x : Left(m, 100)) EXPECT_FLOAT_EQ(x, 0.3f);
}

TEST(AudioSource, SoundsInTheWorldArePannedAndFadedFromTheReceiver) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* ear = s.CreateObject("SceneCam");
    ear->AddComponent<AudioReceiver>();
    GameObject* thing = s.CreateObject("Hurdle");
    auto* src = thing->AddComponent<AudioSource>();
    src->synth = std::make_shared<Level>(0.1f);
    src->spatialBlend = 1.0f;
    src->minDistance = 5.0f;
    src->maxDistance = 100.0f;
    // Each position gets a new mixer, so the gains start at their targets and the single rendered
    // frame is not an easing value from the position before. The plain pointer m stays valid
    // because the system holds the mixer until the next SetMixer.
    auto heard = [&](glm::vec3 at) {
        thing->transform().SetPosition(at);
        auto mixer = std::make_unique<SoftwareMixer>(48000, 2);
        SoftwareMixer* m = mixer.get();
        engine.System<AudioSystem>().SetMixer(std::move(mixer));
        engine.System<AudioSystem>().Sync();
        std::vector<float> out(2);
        m->Render(out.data(), 1);
        return std::pair<float, float>(out[0], out[1]);
    };
    src->Play();
    const auto near = heard(glm::vec3(0, 0, 3));
    EXPECT_NEAR(near.first, 0.1f, 1e-5f);  // ahead, within the near radius: full, both sides
    EXPECT_NEAR(near.second, 0.1f, 1e-5f);
    const auto right = heard(glm::vec3(4, 0, 0));
    EXPECT_NEAR(right.first, 0.0f, 1e-5f);
    // Inside the near radius there is no fading, so this is panning alone: 0.1 × √2 is about
    // 0.141, which gives one side the power both had together.
    EXPECT_GT(right.second, 0.14f);
    const auto far = heard(glm::vec3(0, 0, 40));
    // Beyond minDistance the level falls as minDistance over distance: 0.1 × 5 / 40 = 0.0125. Past
    // maxDistance, at 150, it is exactly 0.
    EXPECT_NEAR(far.first, 0.1f * 5.0f / 40.0f, 1e-4f);
    EXPECT_EQ(heard(glm::vec3(0, 0, 150)).first, 0.0f);
    // Flat sounds, and every sound without a receiver, play where they are.
    src->spatialBlend = 0.0f;
    EXPECT_NEAR(heard(glm::vec3(0, 0, 40)).first, 0.1f, 1e-5f);
    src->spatialBlend = 1.0f;
    // A receiver on an inactive object counts as none.
    ear->SetActive(false);
    EXPECT_NEAR(heard(glm::vec3(0, 0, 40)).first, 0.1f, 1e-5f);
}

TEST(AudioSource, ACopyGetsItsOwnSynth) {
    Engine engine;
    GameObject* a = engine.activeScene().CreateObject("Engine");
    auto* src = a->AddComponent<AudioSource>();
    src->synth = std::make_shared<Level>(0.3f);
    src->params[0] = 2.0f;
    GameObject* b = engine.activeScene().Instantiate(*a);
    auto* copy = b->GetComponent<AudioSource>();
    ASSERT_NE(copy->synth, nullptr);
    // The copy must point to a different synth, because two voices rendering one object would
    // share its running state. The parameters are equal in value.
    EXPECT_NE(copy->synth, src->synth);
    EXPECT_EQ(copy->params, src->params);
    EXPECT_TRUE(copy->isPlaying());
}

// ---- recording the mix

TEST(RecordingMixer, WritesExactlyTheTimeThatPassedTheSameEveryTime) {
    // The process id keeps test processes running at the same time out of each other's recordings.
    const auto dir = std::filesystem::temp_directory_path() / ("rb_wav_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto run = [&](const std::string& name) {
        Engine engine;  // a simulated clock at 60 frames a second
        std::string why;
        auto rec = RecordingMixer::Open(dir / name, &why);
        EXPECT_NE(rec, nullptr) << why;
        // Kept because ownership moves to the system on the next line; it is valid until SetMixer
        // replaces the recorder, so framesWritten is read before that.
        RecordingMixer* r = rec.get();
        engine.System<AudioSystem>().SetMixer(std::move(rec));
        GameObject* g = engine.activeScene().CreateObject("BgSound");
        auto* src = g->AddComponent<AudioSource>();
        src->clip = AudioClip::Generate("tone", 0.25, 1, 48000, [](int64_t f, int) {
            return 0.5f * std::sin(0.05f * static_cast<float>(f));
        });
        src->Play();
        engine.RunFrames(61);
        EXPECT_FALSE(src->isPlaying());  // it ended as with the null mixer
        // At 48000 Hz one frame of the clock is 800 samples, and 61 × 800 = 48800. The count goes
        // on after the clip has ended, since silence is written too.
        EXPECT_EQ(r->framesWritten(), 48800);  // 61 frames: the file's time is the engine's clock
        // Must come before ReadWav, so that the file is complete when it is read.
        engine.System<AudioSystem>().SetMixer(nullptr);  // closes the file
        WavData d;
        EXPECT_EQ(ReadWav(dir / name, d), "");
        return d;
    };
    const WavData a = run("a.wav"), b = run("b.wav");
    EXPECT_EQ(a.rate, 48000);
    EXPECT_EQ(a.channels, 2);
    ASSERT_EQ(a.frames(), 48800);
    // Sample for sample, not merely close: the simulated clock makes both runs take the same
    // steps.
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NEAR(MaxAbsOf(a.samples), 0.5f, 1e-3f);
    // Played before the first frame, the clip sounds from the file's start for its quarter second.
    EXPECT_NE(a.samples[static_cast<size_t>(100) * 2], 0.0f);
    // The clip covers 0.25 × 48000 = 12000 frames, so this one lies 10 frames past its end. The
    // factor 2 is for the interleaved stereo.
    EXPECT_EQ(a.samples[static_cast<size_t>(12000 + 10) * 2], 0.0f);
    std::filesystem::remove_all(dir);
    std::string why;
    EXPECT_EQ(RecordingMixer::Open("/no/such/folder/x.wav", &why), nullptr);
    EXPECT_FALSE(why.empty());
    // A full disk loses the sound, not the time: a sync still renders only the step that passed.
    if (std::filesystem::exists("/dev/full")) {
        Engine engine;
        auto full = RecordingMixer::Open("/dev/full", &why);
        ASSERT_NE(full, nullptr) << why;
        RecordingMixer* r = full.get();
        engine.System<AudioSystem>().SetMixer(std::move(full));
        engine.RunFrames(120);
        // 120 frames × 800 samples: the count follows the clock even though the device accepts no
        // data.
        EXPECT_EQ(r->framesWritten(), 96000);
    }
}
