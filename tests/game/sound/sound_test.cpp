// The game's sounds on their own: every clip starts and ends at rest, the cues are each their own,
// each truck has its own voice, and the mix puts the engine in front.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/engine_synth.h"
#include "engine/audio/music_synth.h"
#include "engine/audio/world_synths.h"
#include "game/scenes/game_music.h"
#include "game/scenes/play_sounds.h"
#include "game/scenes/truck_data.h"
#include "tests/engine/audio/audio_analysis.h"

using namespace rb;
using namespace rb::game;
using namespace rb::audio_test;

namespace {

constexpr int kRate = 48000;

std::vector<float> Samples(const std::shared_ptr<const AudioClip>& c) {
    std::vector<float> x(static_cast<size_t>(c->samples()));
    for (size_t i = 0; i < x.size(); ++i) x[i] = c->Sample(static_cast<int64_t>(i), 0);
    return x;
}

std::vector<TruckData> ShippedTrucks() {
    const TruckList list = LoadTrucks(std::filesystem::path(RB_TEST_SOURCE_DIR) / "assets" / "trucks.json");
    EXPECT_TRUE(list.ok()) << list.error;
    return list.trucks;
}

// The strongest tone over time, in 30 ms windows where the sound is above a tenth of its loudest.
struct Track {
    std::vector<double> hz;
    double seconds = 0.0;  // from the first such window to the last
};
Track PitchTrack(const std::vector<float>& x) {
    const size_t w = kRate * 3 / 100, hop = w / 2;
    double loudest = 0.0;
    for (size_t a = 0; a + w <= x.size(); a += hop) loudest = std::max(loudest, Rms(x.data() + a, w));
    Track t;
    double first = -1.0, last = 0.0;
    for (size_t a = 0; a + w <= x.size(); a += hop) {
        if (Rms(x.data() + a, w) < 0.1 * loudest) continue;
        const double at = static_cast<double>(a) / kRate;
        if (first < 0.0) first = at;
        last = at;
        t.hz.push_back(SpectrumOf(x.data() + a, w, kRate, 1 << 14).Max(150.0, 5000.0).hz);
    }
    t.seconds = first < 0.0 ? 0.0 : last - first;
    return t;
}

// The distinct notes of a track, in order: a run of at least two windows within 3% of each other is
// a note (a single window is a passing moment between two), and a window an octave off the note
// belongs to it (a harmonic standing out for a moment).
std::vector<double> Notes(const Track& t) {
    std::vector<double> notes;
    auto same = [](double a, double b) { return std::abs(a / b - 1.0) <= 0.03; };
    for (size_t i = 0; i + 1 < t.hz.size(); ++i) {
        const double hz = t.hz[i];
        if (!same(hz, t.hz[i + 1])) continue;
        if (!notes.empty()) {
            const double r = hz / notes.back();
            if (same(r, 1.0) || same(r, 2.0) || same(r, 0.5)) continue;
        }
        notes.push_back(hz);
    }
    return notes;
}

// A synth's level as the mixer plays it, at a volume, on a bus, after `warm` seconds.
double LevelDb(std::shared_ptr<Synth> synth, const SynthParams& p, float volume, AudioBus bus, double warm, double seconds) {
    SoftwareMixer m(kRate, 2);
    std::vector<Voice> v(1);
    v[0].id = 1;
    v[0].synth = std::move(synth);
    v[0].params = p;
    v[0].volume = volume;
    v[0].bus = bus;
    m.Sync(v, MixLevels{}, 0.0);
    std::vector<float> buf(2 * 1024), left;
    for (int i = 0; i < static_cast<int>(warm * kRate / 1024); ++i) m.Render(buf.data(), 1024);
    for (int i = 0; i < static_cast<int>(seconds * kRate / 1024); ++i) {
        m.Render(buf.data(), 1024);
        for (int k = 0; k < 1024; ++k) left.push_back(buf[static_cast<size_t>(k) * 2]);
    }
    return Db(Rms(left));
}

// ---- clips

TEST(GameSounds, EveryClipStartsAndEndsAtRestAndStaysUnderFullScale) {
    const std::map<std::string, std::shared_ptr<const AudioClip>> clips = {
        {"click", PlaySounds::Click()},       {"coin", PlaySounds::Coin()},   {"checkpoint", PlaySounds::Checkpoint()},
        {"tick", PlaySounds::Tick()},         {"complete", PlaySounds::Complete()}, {"fail", PlaySounds::Fail()},
        {"thump", PlaySounds::Thump()},       {"splash", PlaySounds::Splash()}, {"crate", PlaySounds::Impact("crate")},
        {"barrel", PlaySounds::Impact("barrel")}, {"rock", PlaySounds::Impact("rock")},
    };
    for (const auto& [name, clip] : clips) {
        SCOPED_TRACE(name);
        const auto x = Samples(clip);
        ASSERT_GT(x.size(), 100u);
        EXPECT_LT(std::abs(x.front()), 1e-4f);
        EXPECT_LT(std::abs(x.back()), 1e-4f);  // so a looped one (the tick) has no seam either
        EXPECT_LT(MaxAbs(x), 0.9f);
        EXPECT_GT(MaxAbs(x), 0.1f);
    }
    // Shaped, not switched: the tonal cues rise over at least half a millisecond.
    for (const auto& name : {"coin", "checkpoint", "complete", "fail", "tick"}) {
        const auto x = Samples(clips.at(name));
        EXPECT_LT(MaxStep(x, 1, kRate / 2000), 0.3f * MaxAbs(x)) << name;
    }
}

TEST(GameSounds, TheCuesAreEachTheirOwn) {
    // Coin: two bright notes a fourth apart, up, over in half a second.
    const Track coin = PitchTrack(Samples(PlaySounds::Coin()));
    const auto coinNotes = Notes(coin);
    ASSERT_EQ(coinNotes.size(), 2u);
    EXPECT_NEAR(coinNotes[1] / coinNotes[0], 4.0 / 3.0, 0.03);
    EXPECT_LT(coin.seconds, 0.6);
    // Checkpoint: three notes climbing a triad.
    const Track cp = PitchTrack(Samples(PlaySounds::Checkpoint()));
    const auto cpNotes = Notes(cp);
    ASSERT_GE(cpNotes.size(), 3u);
    EXPECT_NEAR(cpNotes[0], 784.0, 20.0);
    EXPECT_GT(cpNotes[1], cpNotes[0]);
    EXPECT_GT(cpNotes[2], cpNotes[1]);
    EXPECT_LT(cp.seconds, 1.0);
    // Completion: up a major chord from C5, then held for over a second and a half.
    const Track done = PitchTrack(Samples(PlaySounds::Complete()));
    const auto doneNotes = Notes(done);
    ASSERT_GE(doneNotes.size(), 3u);
    EXPECT_NEAR(doneNotes[0], 523.0, 15.0);
    EXPECT_NEAR(doneNotes[1] / doneNotes[0], 1.26, 0.03);  // a major third
    EXPECT_NEAR(doneNotes[2] / doneNotes[0], 1.5, 0.03);   // a fifth
    EXPECT_GT(done.seconds, 1.8);
    // Failure: down from G4, the last note the lowest, long.
    const Track fail = PitchTrack(Samples(PlaySounds::Fail()));
    const auto failNotes = Notes(fail);
    EXPECT_NEAR(fail.hz.front(), 392.0, 12.0);
    EXPECT_LT(fail.hz.back(), 0.88 * fail.hz.front());
    for (size_t i = 1; i < failNotes.size(); ++i) EXPECT_LT(failNotes[i], failNotes[i - 1] * 1.02) << "falling, note " << i;
    EXPECT_GT(fail.seconds, 1.8);
}

// ---- trucks

TEST(TruckVoices, EachTruckHasItsOwnVoiceAndTheSixWheelerIsTheHeaviest) {
    const auto trucks = ShippedTrucks();
    ASSERT_GE(trucks.size(), 2u);
    std::vector<double> body;
    int six = -1;
    for (size_t i = 0; i < trucks.size(); ++i) {
        const TruckData& t = trucks[i];
        SCOPED_TRACE(t.name);
        if (t.wheelCount == 6) six = static_cast<int>(i);
        // Half way up its range, pulling: the fundamental is its own firing rate.
        const float rpm = t.engine.idleRpm + 0.5f * (t.engine.redlineRpm - t.engine.idleRpm);
        auto synth = PlaySounds::EngineOf(t, static_cast<int>(i));
        SynthParams p;
        p[EngineSynth::kRpm] = rpm;
        p[EngineSynth::kLoad] = 1.0f;
        p[EngineSynth::kLevel] = 1.0f;
        p[EngineSynth::kRunning] = 1.0f;
        RenderSynth(*synth, 1.6, kRate, [&](double) { return p; });
        const auto x = RenderSynth(*synth, 1.0, kRate, [&](double) { return p; });
        const Spectrum s = SpectrumOf(x, kRate, 1 << 16);
        EXPECT_NEAR(Fundamental(s, 15.0, 600.0).hz, EngineSynth::FiringHz(rpm, t.engine.cylinders), 0.02 * EngineSynth::FiringHz(rpm, t.engine.cylinders));
        body.push_back(s.Centroid(20.0, 1500.0));
    }
    ASSERT_GE(six, 0);
    for (size_t i = 0; i < body.size(); ++i) {
        if (static_cast<int>(i) == six) continue;
        EXPECT_LT(body[static_cast<size_t>(six)], body[i]) << trucks[i].name;
    }
}

// ---- the mix

TEST(GameMix, TheEngineLeadsTheMix) {
    const auto trucks = ShippedTrucks();
    SynthParams engine;
    engine[EngineSynth::kRpm] = 3000.0f;
    engine[EngineSynth::kLoad] = 0.7f;
    engine[EngineSynth::kLevel] = 0.85f;  // the driving values' loudest
    engine[EngineSynth::kRunning] = 1.0f;
    const double lead = LevelDb(PlaySounds::EngineOf(trucks[0], 0), engine, SoundMix::kEngine, AudioBus::Effects, 1.6, 2.0);
    SynthParams tyres;
    tyres[TyreSynth::kSpeed] = 15.0f;
    tyres[TyreSynth::kSlip] = 0.5f;
    tyres[TyreSynth::kGrip] = 1.0f;
    SynthParams wind;
    wind[WindSynth::kSpeed] = 15.0f;
    wind[WindSynth::kGust] = 0.6f;
    SynthParams land;
    land[WindSynth::kFloor] = 0.12f;
    land[WindSynth::kGust] = 0.9f;
    SynthParams song;
    song[MusicSynth::kSong] = static_cast<float>(kLevelSong);
    const double intro = MusicSynth::IntroSeconds((*GameSongs())[kLevelSong]);
    struct Under {
        const char* what;
        double level;
        double byDb;  // at least this far under the engine
    };
    const Under under[] = {
        {"tyres on dirt", LevelDb(PlaySounds::Tyres(0), [&] { auto p = tyres; p[TyreSynth::kSurface] = 1; return p; }(),
                                  SoundMix::kTyres, AudioBus::Effects, 0.5, 2.0), 3.0},
        {"tyres on the road", LevelDb(PlaySounds::Tyres(0), tyres, SoundMix::kTyres, AudioBus::Effects, 0.5, 2.0), 3.0},
        {"wind", LevelDb(PlaySounds::Wind(0), wind, SoundMix::kWind, AudioBus::Effects, 1.0, 3.0), 6.0},
        {"the land", LevelDb(PlaySounds::Ambience(), land, SoundMix::kAmbience, AudioBus::Effects, 1.0, 3.0), 15.0},
        {"the level's music", LevelDb(GameMusic(), song, SoundMix::kMusic, AudioBus::Music, intro, 16.0), 6.0},
    };
    for (const Under& u : under) EXPECT_LE(u.level, lead - u.byDb) << u.what << " at " << u.level << " dB, the engine at " << lead;
    // The cues stand out when they come: the end cues over the engine, the coin as loud as it.
    auto clipDb = [](const std::shared_ptr<const AudioClip>& c, float volume) {
        auto x = Samples(c);
        for (float& v : x) v *= volume;
        return Db(Rms(x));
    };
    EXPECT_GE(clipDb(PlaySounds::Complete(), SoundMix::kEnd), lead - 3.0);
    EXPECT_GE(clipDb(PlaySounds::Coin(), SoundMix::kCoin), lead - 6.0);
}

}  // namespace
