#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"

using namespace rb;

namespace {

std::shared_ptr<const AudioClip> Tone(double seconds, int rate = 1000) {
    return AudioClip::Generate("tone", seconds, 1, rate, [](int64_t f, int) { return std::sin(0.01f * static_cast<float>(f)); });
}

// A fresh engine at 60 frames a second with one sound object.
struct AudioWorld {
    Engine engine;
    GameObject* obj = engine.activeScene().CreateObject("CompleteSound");
    AudioSource* src = nullptr;
    explicit AudioWorld(double seconds = 0.5, bool startActive = false) {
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
    w.obj->transform().SetParent(&panel->transform());
    panel->SetActive(false);
    EXPECT_FALSE(w.src->isPlaying());

    // Without play-on-activation, activation leaves it silent; Play on an inactive object does nothing.
    w.src->playOnAwake = false;
    w.src->Play();
    EXPECT_FALSE(w.src->isPlaying());
    panel->SetActive(true);
    EXPECT_FALSE(w.src->isPlaying());
    w.src->Play();
    EXPECT_TRUE(w.src->isPlaying());
}

TEST(AudioSource, ASoundObjectInANewSceneStartsWithTheScene) {
    Engine engine;
    AudioSource* music = nullptr;
    engine.RegisterScene(1, "MainScene", [&](Scene& s) {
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
    looped.engine.RunFor(2.1);
    EXPECT_TRUE(looped.src->isPlaying());
    EXPECT_LT(looped.src->time(), 0.5);
}

TEST(AudioSource, TheGlobalPauseHoldsEverySoundWhereItIs) {
    AudioWorld w(0.5, true);
    GameObject* uiObj = w.engine.activeScene().CreateObject("AdSound");
    auto* ui = uiObj->AddComponent<AudioSource>();
    ui->clip = Tone(5.0);
    ui->ignoreListenerPause = true;
    ui->Play();

    w.engine.RunFrames(10);
    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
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
    w.engine.RunFor(0.5 - heldAt - 0.05);
    EXPECT_TRUE(w.src->isPlaying());
    w.engine.RunFor(0.1);
    EXPECT_FALSE(w.src->isPlaying());
    EXPECT_FALSE(tickSrc->isPlaying());
}

TEST(AudioSource, PauseStopAndSeek) {
    AudioWorld w(1.0, true);
    w.engine.RunFrames(13);
    w.src->Pause();
    EXPECT_FALSE(w.src->isPlaying());
    EXPECT_TRUE(w.src->isPaused());
    const double at = w.src->time();
    EXPECT_NEAR(at, 0.2, 1e-6);
    w.engine.RunFrames(30);
    EXPECT_DOUBLE_EQ(w.src->time(), at);
    w.src->UnPause();
    w.engine.RunFrames(6);
    EXPECT_NEAR(w.src->time(), 0.3, 1e-6);
    w.src->SetTime(0.9);
    w.engine.RunFrames(6);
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
    std::vector<float> left;  // expected first channel, frame by frame
    std::vector<bool> finished;
};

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
    const std::vector<MixCase> cases = {
        {"one voice at half volume", {V(1, ten, 0.5f)}, 1.0f, 4, {0.25f, 0.25f, 0.25f, 0.25f}, {false}},
        {"two voices add", {V(1, ten), V(2, Constant(0.25f, 10))}, 1.0f, 2, {0.75f, 0.75f}, {false, false}},
        {"master volume", {V(1, ten)}, 0.5f, 2, {0.25f, 0.25f}, {false}},
        {"a paused voice is silent", {paused}, 1.0f, 2, {0, 0}, {false}},
        {"a clip ends inside the buffer", {V(1, Constant(0.5f, 3))}, 1.0f, 5, {0.5f, 0.5f, 0.5f, 0, 0}, {true}},
        {"double pitch ends twice as soon", {fast}, 1.0f, 7, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0}, {true}},
        {"a loop goes round", {looped}, 1.0f, 7, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {false}},
        {"loud sums are clipped", {V(1, Constant(0.8f, 4)), V(2, Constant(0.8f, 4))}, 1.0f, 2, {1.0f, 1.0f},
         {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoftwareMixer mixer(100, 2);
        std::vector<Voice> voices = c.voices;
        mixer.Sync(voices, c.master, 0.0);
        std::vector<float> out(static_cast<size_t>(c.frames) * 2, 9.0f);
        mixer.Render(out.data(), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_NEAR(out[static_cast<size_t>(i) * 2], c.left[static_cast<size_t>(i)], 1e-5f) << "frame " << i;
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i) * 2 + 1], out[static_cast<size_t>(i) * 2]);  // mono to both
        }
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
        EXPECT_NEAR(out[0], 0.0f, 1e-6f);  // both channels averaged
    }
}

TEST(AudioClip, ClipsFromSamplesAndGenerators) {
    auto c = AudioClip::FromSamples("odd", 2, 10, {1, 2, 3, 4, 5});
    EXPECT_EQ(c->samples(), 2);  // the partial frame is dropped
    EXPECT_EQ(c->Sample(1, 1), 4.0f);
    EXPECT_EQ(c->Sample(2, 0), 0.0f);  // outside
    EXPECT_EQ(c->Sample(-1, 0), 0.0f);

    auto g = AudioClip::Generate("ramp", 0.5, 1, 100, [](int64_t f, int) { return static_cast<float>(f) / 100.0f; });
    EXPECT_EQ(g->samples(), 50);
    EXPECT_DOUBLE_EQ(g->length(), 0.5);
    EXPECT_FLOAT_EQ(g->Sample(25, 0), 0.25f);

    auto s = AudioClip::Stream("music", 120.0, 2, 48000, [](int64_t f, int ch) { return ch == 0 ? 0.5f : static_cast<float>(f % 2); });
    EXPECT_TRUE(s->streamed());
    EXPECT_EQ(s->samples(), 120 * 48000);
    EXPECT_FLOAT_EQ(s->Sample(3, 1), 1.0f);

    EXPECT_THROW(AudioClip::FromSamples("bad", 0, 100, {}), std::invalid_argument);
    EXPECT_THROW(AudioClip::Generate("bad", -1.0, 1, 100, nullptr), std::invalid_argument);
}

}  // namespace
