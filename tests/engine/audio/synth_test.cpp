/*
 * Renders the engine, tyre, wind, bubble and music synths into sample buffers with RenderSynth and
 * checks what can be measured there: pitch, level, energy by band, exact silence and the largest
 * step between neighbouring samples. A synth object carries its state from one RenderSynth call to
 * the next, so calls on the same object join into one continuous sound and their order matters.
 * Where a settled sound is wanted, a first stretch is rendered and dropped, and the next one is
 * measured. Many bounds are ratios between two renders, so they hold when overall levels are
 * retuned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/engine_synth.h"
#include "engine/audio/music_synth.h"
#include "engine/audio/world_synths.h"
#include "tests/engine/audio/audio_analysis.h"

using namespace rb;
using namespace rb::audio_test;

namespace {

// Sample counts in the tests follow from this rate: 4800 samples are 0.1 s, 9600 are 0.2 s and 240
// are 5 ms. Changing it shifts each hard-coded offset and window.
constexpr int kRate = 48000;

// Mind the order of the two defaults: `running` comes before `level`, so a running but muted
// engine is Engine(rpm, load, 1, 0).
SynthParams Engine(float rpm, float load, float running = 1.0f, float level = 1.0f) {
    SynthParams p;
    p[EngineSynth::kRpm] = rpm;
    p[EngineSynth::kLoad] = load;
    p[EngineSynth::kLevel] = level;
    p[EngineSynth::kRunning] = running;
    return p;
}

// An engine started and run at `rpm`, then `seconds` of it measured.
std::vector<float> Steady(const EngineVoice& v, float rpm, float load, double seconds) {
    EngineSynth e(v);
    // These 1.6 s are thrown away so that the starter and run-up stay out of the measurement. The
    // second render continues from the same state, because it uses the same object.
    RenderSynth(e, 1.6, kRate, [&](double) { return Engine(rpm, load); });
    return RenderSynth(e, seconds, kRate, [&](double) { return Engine(rpm, load); });
}

// The default voice. The pitch tests expect it to have four cylinders, as they compare it with
// FiringHz(rpm, 4).
EngineVoice Scout() { return {}; }
EngineVoice Six() {
    EngineVoice v;
    v.cylinders = 6;
    v.idleRpm = 600;
    v.redlineRpm = 3600;
    v.exhaustHz = 95;
    v.roughness = 0.35f;
    v.knock = 0.6f;
    return v;
}
EngineVoice V8() {
    EngineVoice v;
    v.cylinders = 8;
    v.idleRpm = 700;
    v.redlineRpm = 6000;
    v.exhaustHz = 120;
    v.roughness = 0.45f;
    return v;
}

// ---- the engine

TEST(EngineSynth, TheFundamentalIsTheFiringRateWithHarmonicsAbove) {
    struct Case {
        const char* what;
        EngineVoice voice;
        float rpm, load;
    };
    // The cases pair low, middle and high revs with no, partial and full load. The expected pitch
    // of each has to fall inside the 15 to 600 Hz search below.
    const std::vector<Case> cases = {
        {"four at idle", Scout(), 800, 0},       {"four pulling", Scout(), 3000, 1},
        {"four near the red line", Scout(), 5200, 0.6f}, {"six at idle", Six(), 600, 0},
        {"six pulling", Six(), 2400, 1},         {"eight cruising", V8(), 2500, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto x = Steady(c.voice, c.rpm, c.load, 1.0);
        const Spectrum s = SpectrumOf(x, kRate, 1 << 16);
        const double want = EngineSynth::FiringHz(c.rpm, c.voice.cylinders);
        const Spectrum::Peak f0 = Fundamental(s, 15.0, 600.0);
        // The tolerance is relative, 2 % of the expected pitch, so slow and fast engines are held
        // to the same accuracy.
        EXPECT_NEAR(f0.hz, want, want * 0.02);
        EXPECT_GE(HarmonicsWithin(s, f0, 40.0), 4);
    }
}

TEST(EngineSynth, ThePitchFollowsTheRevsUpAndDown) {
    EngineSynth e(Scout());
    RenderSynth(e, 1.6, kRate, [](double) { return Engine(800, 0); });
    double last = 0.0;
    // One engine goes through all these revs, first rising, then falling. Each pitch is therefore
    // reached from the previous one and not from a fresh start.
    for (float rpm : {1200.0f, 2000.0f, 3000.0f, 4200.0f, 5000.0f, 3500.0f, 2200.0f, 1000.0f}) {
        // Only 4200 and 5000 rpm get full load; the other revs run at half.
        const auto x = RenderSynth(e, 0.6, kRate, [&](double) { return Engine(rpm, rpm > 4000 ? 1.0f : 0.5f); });
        // The first 0.2 s of the 0.6 s hold the glide from the previous revs. Leaving them in
        // would smear the peak that Fundamental looks for.
        const std::vector<float> tail(x.begin() + 9600, x.end());
        const double hz = Fundamental(SpectrumOf(tail, kRate, 1 << 16), 15.0, 600.0).hz;
        EXPECT_NEAR(hz, EngineSynth::FiringHz(rpm, 4), 0.03 * EngineSynth::FiringHz(rpm, 4)) << rpm;
        last = hz;
    }
    EXPECT_GT(last, 0.0);
}

TEST(EngineSynth, StepsInTheRevsAndTheThrottleDoNotClick) {
    // The largest sample-to-sample step while the parameters jump stays near the steadier sound's.
    struct Case {
        const char* what;
        EngineVoice voice;
        SynthParams before, after;
    };
    const std::vector<Case> cases = {
        {"rpm doubles at once", Scout(), Engine(2000, 0.5f), Engine(4000, 0.5f)},
        {"a gear change drops the revs", Scout(), Engine(4600, 1), Engine(3000, 1)},
        {"throttle slammed open", Scout(), Engine(2500, 0), Engine(2500, 1)},
        {"throttle closed at revs", V8(), Engine(5000, 1), Engine(5000, 0)},
        {"into the limiter", Scout(), Engine(5000, 1), Engine(5600, 1)},
        {"silenced", Six(), Engine(1500, 0.5f), Engine(1500, 0.5f, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSynth e(c.voice);
        RenderSynth(e, 1.6, kRate, [&](double) { return c.before; });
        // Taken after the 1.6 s warm-up, so the reference holds the steady sound and not the
        // start.
        const auto before = RenderSynth(e, 0.3, kRate, [&](double) { return c.before; });
        const auto jump = RenderSynth(e, 0.3, kRate, [&](double) { return c.after; });
        // By now the new parameters have been in force for 0.3 s, so this is the settled sound on
        // the far side of the jump.
        const auto after = RenderSynth(e, 0.5, kRate, [&](double) { return c.after; });
        // The louder side sets the bound, since a jump may go either way: opening the throttle
        // makes the later sound the larger one, silencing makes it the earlier. The 1e-4 below
        // keeps the limit above zero even for a near-silent reference.
        const float steady = std::max(MaxStep(before), MaxStep(after));
        EXPECT_LE(MaxStep(jump, 1, 4800), 1.3f * steady + 1e-4f);
    }
}

// One engine passes through off, cranking, idling and stopping, and each phase starts from the
// state the previous one left. The renders can't be reordered or split into separate engines.
TEST(EngineSynth, StarterAndStop) {
    EngineSynth e(Scout());
    // Off: silence.
    const auto off = RenderSynth(e, 0.3, kRate, [](double) { return Engine(0, 0, 0); });
    EXPECT_EQ(MaxAbs(off), 0.0f);
    // Switched on: the starter whirrs before the engine fires; no firing fundamental yet.
    const auto crank = RenderSynth(e, EngineSynth::kCrankSeconds, kRate, [](double) { return Engine(800, 0); });
    // Cuts 0.2 s from the front and 0.05 s from the end, so neither the starter's onset nor the
    // change to firing counts.
    const std::vector<float> mid(crank.begin() + 9600, crank.end() - 2400);
    const Spectrum cs = SpectrumOf(mid, kRate, 1 << 15);
    EXPECT_GT(Rms(mid), 0.01);
    // The 140 to 260 Hz band holds the starter's whine. It is compared with 20 to 35 Hz, where the
    // firing note at 800 rpm would show.
    const double whine = cs.Max(140.0, 260.0).mag;
    EXPECT_GT(Db(whine / cs.Max(20.0, 35.0).mag), 6.0) << "the starter's whine stands above the idle's note";
    // Then it runs.
    const auto run = RenderSynth(e, 1.5, kRate, [](double) { return Engine(800, 0); });
    // Drops the first second of the run, leaving 0.5 s of settled idle. The same stretch later
    // serves as the yardstick for clicks while stopping.
    const std::vector<float> idle(run.begin() + 48000, run.end());
    EXPECT_NEAR(Fundamental(SpectrumOf(idle, kRate, 1 << 16), 15.0, 600.0).hz, EngineSynth::FiringHz(800, 4), 1.0);
    // Switched off: it runs down and falls silent, without a click on the way.
    const auto stop = RenderSynth(e, EngineSynth::kStopSeconds + 0.4, kRate, [](double) { return Engine(0, 0, 0); });
    EXPECT_GT(Rms(std::vector<float>(stop.begin(), stop.begin() + 4800)), 0.005);
    // The render outlasts kStopSeconds by 0.4 s, so its last 0.1 s lies after the run-down. Exact
    // zero is required there, not just a low level.
    EXPECT_EQ(MaxAbs(std::vector<float>(stop.end() - 4800, stop.end())), 0.0f);
    EXPECT_LE(MaxStep(stop), 1.3f * MaxStep(idle) + 1e-4f);
}

TEST(EngineSynth, LoadShapesTheSound) {
    // Both renders use the same voice and revs, so only the load can account for the differences
    // measured below.
    const auto pulling = Steady(Scout(), 4000, 1, 1.0);
    const auto overrun = Steady(Scout(), 4000, 0, 1.0);
    // Released at revs it is softer...
    EXPECT_LT(Rms(overrun), 0.75 * Rms(pulling));
    // ...and the intake's roar (the noise between the harmonics, 1-5 kHz) rises with the throttle.
    const Spectrum a = SpectrumOf(pulling, kRate), b = SpectrumOf(overrun, kRate);
    EXPECT_GT(a.Energy(1000, 5000), 2.0 * b.Energy(1000, 5000));
}

TEST(EngineSynth, TheLimiterCutsTheFiringAtTheRedLine) {
    // Short-time levels over 5 ms windows: deep gaps at the limiter, none just below it.
    auto dips = [](const std::vector<float>& x) {
        double lo = 1e9, hi = 0.0;
        // Steps through whole 240-sample windows; a shorter remainder is skipped, since its level
        // would rest on fewer samples. A 0.5 s render gives 24000 / 240 = 100 windows.
        for (size_t i = 0; i + 240 <= x.size(); i += 240) {
            const double r = Rms(x.data() + i, 240);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        // Quietest window over loudest: near 1 for an even sound, near 0 when firing drops out.
        // The sound needs some level, or the division has no meaning.
        return lo / hi;
    };
    // One threshold serves both sides, so cutting must begin somewhere between 5300 and 5600 rpm.
    EXPECT_LT(dips(Steady(Scout(), 5600, 1, 0.5)), 0.35);
    EXPECT_GT(dips(Steady(Scout(), 5300, 1, 0.5)), 0.35);
}

TEST(EngineSynth, ABigSlowEngineSoundsDeeperThanASmallFastOne) {
    // Both at half their range, pulling: the body of the sound (its tones, under the diesel's
    // clatter) lies lower.
    const auto scout = Steady(Scout(), 3200, 1, 1.0);
    // 2100 rpm is the middle of this voice's range: (600 + 3600) / 2.
    const auto six = Steady(Six(), 2100, 1, 1.0);
    EXPECT_LT(SpectrumOf(six, kRate).Centroid(20, 1500), 0.8 * SpectrumOf(scout, kRate).Centroid(20, 1500));
}

// ---- tyres, wind, water

SynthParams Tyres(float speed, float slip, GroundSurface s, float grip = 1.0f) {
    SynthParams p;
    p[TyreSynth::kSpeed] = speed;
    p[TyreSynth::kSlip] = slip;
    p[TyreSynth::kGrip] = grip;
    p[TyreSynth::kSurface] = static_cast<float>(s);
    return p;
}

// Each call builds a new synth and drops its first 0.5 s, so results don't depend on which surface
// or speed was rendered before.
std::vector<float> TyresAt(const SynthParams& p, double seconds = 1.0) {
    TyreSynth t;
    RenderSynth(t, 0.5, kRate, [&](double) { return p; });
    return RenderSynth(t, seconds, kRate, [&](double) { return p; });
}

TEST(TyreSynth, RollingBySpeedSkidBySlipAndEachSurfaceItsOwn) {
    for (GroundSurface s : {GroundSurface::Road, GroundSurface::Dirt, GroundSurface::Grass, GroundSurface::Mud, GroundSurface::Bridge}) {
        SCOPED_TRACE(static_cast<int>(s));
        EXPECT_EQ(MaxAbs(TyresAt(Tyres(0, 0, s))), 0.0f) << "standing still is silent";
        const double slow = Rms(TyresAt(Tyres(4, 0, s))), fast = Rms(TyresAt(Tyres(20, 0, s)));
        // The speed rises five times, from 4 to 20, while the level need only double. This leaves
        // room to tune the curve of each surface.
        EXPECT_GT(fast, 2.0 * slow);
        EXPECT_EQ(MaxAbs(TyresAt(Tyres(20, 0, s, 0))), 0.0f) << "in the air the tyres are silent";
        EXPECT_GT(Rms(TyresAt(Tyres(10, 8, s))), 1.4 * Rms(TyresAt(Tyres(10, 0, s)))) << "a skid";
    }
    // A road's skid squeals: a narrow tone near 1 kHz, far above its neighbours.
    const Spectrum squeal = SpectrumOf(TyresAt(Tyres(10, 8, GroundSurface::Road)), kRate);
    // Both bands are 500 Hz wide, so their energies compare directly, without dividing by width.
    EXPECT_GT(squeal.Energy(800, 1300), 3.0 * squeal.Energy(1300, 1800));
    // Surfaces are told apart by where their sound lies: mud low, grass high, gravel crackling.
    const double mud = SpectrumOf(TyresAt(Tyres(12, 0, GroundSurface::Mud)), kRate).Centroid(20, 10000);
    const double grass = SpectrumOf(TyresAt(Tyres(12, 0, GroundSurface::Grass)), kRate).Centroid(20, 10000);
    const double dirt = SpectrumOf(TyresAt(Tyres(12, 0, GroundSurface::Dirt)), kRate).Energy(2500, 5000);
    const double road = SpectrumOf(TyresAt(Tyres(12, 0, GroundSurface::Road)), kRate).Energy(2500, 5000);
    EXPECT_LT(mud, 0.6 * grass);
    EXPECT_GT(dirt, 2.0 * road);
    // Planks: a thump every 35 cm, so 12 m/s beats at about 34 Hz in the level's envelope.
    const auto planks = TyresAt(Tyres(12, 0, GroundSurface::Bridge), 2.0);
    std::vector<float> env;
    // Each value is the level of 96 samples, or 2 ms, so the envelope runs at 48000 / 96 = 500
    // values per second, and 2 s of sound give 1000 of them.
    for (size_t i = 0; i + 96 <= planks.size(); i += 96) env.push_back(static_cast<float>(Rms(planks.data() + i, 96)));
    std::vector<float> centred = env;
    // The value taken off is the envelope's RMS. It removes most of the constant level, and what
    // remains lies at 0 Hz, below the 10 Hz where the peak search starts.
    const double mean = Rms(env);
    for (float& v : centred) v -= static_cast<float>(mean);
    // 12 / 0.35 is about 34.3 Hz. The rate passed here has to be that of the envelope, 500, not
    // that of the sound, or the peak would be read at the wrong frequency.
    EXPECT_NEAR(SpectrumOf(centred, kRate / 96, 1 << 12).Max(10, 100).hz, 12.0 / 0.35, 3.0);
}

TEST(TyreSynth, AChangeOfSurfaceCrossfades) {
    TyreSynth t;
    RenderSynth(t, 0.5, kRate, [](double) { return Tyres(15, 0, GroundSurface::Road); });
    const auto a = RenderSynth(t, 0.3, kRate, [](double) { return Tyres(15, 0, GroundSurface::Road); });
    const auto b = RenderSynth(t, 0.3, kRate, [](double) { return Tyres(15, 0, GroundSurface::Bridge); });
    const auto c = RenderSynth(t, 0.5, kRate, [](double) { return Tyres(15, 0, GroundSurface::Bridge); });
    // The change is judged against the rougher of the two steady surfaces, as either may have the
    // larger steps on its own.
    EXPECT_LE(MaxStep(b, 1, 2400), 1.3f * std::max(MaxStep(a), MaxStep(c)));
}

TEST(WindSynth, LouderAndHigherWithSpeed) {
    // Gust is held at 0.5 and the first second is dropped, so two results differ by speed alone.
    auto at = [](float speed) {
        WindSynth w;
        SynthParams p;
        p[WindSynth::kSpeed] = speed;
        p[WindSynth::kGust] = 0.5f;
        RenderSynth(w, 1.0, kRate, [&](double) { return p; });
        return RenderSynth(w, 2.0, kRate, [&](double) { return p; });
    };
    const auto slow = at(5), fast = at(30);
    // The speed ratio is 30 / 5 = 6, so the level has to grow faster than in proportion to speed.
    EXPECT_GT(Rms(fast), 6.0 * Rms(slow));
    EXPECT_GT(SpectrumOf(fast, kRate).Centroid(20, 8000), SpectrumOf(slow, kRate).Centroid(20, 8000));
    EXPECT_EQ(MaxAbs(at(0)), 0.0f);
}

TEST(BubbleSynth, BubblesByAmount) {
    // Nothing is dropped here: the two seconds start at the synth's first sample, so at(0) also
    // proves that a new synth makes no sound by itself.
    auto at = [](float amount) {
        BubbleSynth b;
        SynthParams p;
        p[BubbleSynth::kAmount] = amount;
        return RenderSynth(b, 2.0, kRate, [&](double) { return p; });
    };
    EXPECT_EQ(MaxAbs(at(0)), 0.0f);
    const auto some = at(0.3f), lots = at(1.0f);
    EXPECT_GT(Rms(lots), 1.5 * Rms(some));
    EXPECT_GT(Rms(some), 0.005);
    const Spectrum s = SpectrumOf(lots, kRate);
    EXPECT_GT(s.Energy(300, 1600), s.Energy(3000, 8000) * 5.0) << "bubbles ring in the low hundreds";
}

// ---- music

std::shared_ptr<const std::vector<Song>> TwoSongs() {
    auto songs = std::make_shared<std::vector<Song>>();
    Song a;
    a.name = "a";
    a.bpm = 120;
    MusicSection intro;
    intro.bars = 1;
    intro.chords = {{57, 60, 64}};
    intro.drums = "";
    intro.bass = "";
    MusicSection body;
    body.bars = 2;
    body.chords = {{57, 60, 64}, {53, 57, 60}};
    body.drums = "k...s...k.k.s...";
    body.bass = "r...r...f...o...";
    body.arp = "0.1.2.1.0.1.2.3.";
    a.sections = {intro, body};
    // The intro and the loop refer to entries of `sections` by index: 0 is the opening bar, and
    // the loop repeats only entry 1.
    a.intro = 0;
    a.loop = {1};
    // A full copy, so the changes below leave song a as it is. sections[1] is the body.
    Song b = a;
    b.name = "b";
    b.bpm = 90;
    b.sections[1].chords = {{62, 65, 69}};
    songs->push_back(a);
    songs->push_back(b);
    return songs;
}

TEST(MusicSynth, IntroThenItsLoopAndCrossfadesBetweenSongs) {
    auto songs = TwoSongs();
    // At 120 bpm a beat lasts 0.5 s and a bar of four beats 2 s: one bar of intro makes 2 s, two
    // bars of body make 4 s.
    EXPECT_DOUBLE_EQ(MusicSynth::IntroSeconds((*songs)[0]), 2.0);
    EXPECT_DOUBLE_EQ(MusicSynth::LoopSeconds((*songs)[0]), 4.0);
    MusicSynth m(songs);
    SynthParams p;
    p[MusicSynth::kSong] = 0;
    // These lengths match the song exactly: the first 2 s are the whole intro, and the next 4 s
    // one pass of the loop.
    const auto intro = RenderSynth(m, 2.0, kRate, [&](double) { return p; });
    const auto loop = RenderSynth(m, 4.0, kRate, [&](double) { return p; });
    // The intro has pads alone; the loop brings the kick in (energy below 100 Hz).
    const Spectrum si = SpectrumOf(intro, kRate), sl = SpectrumOf(loop, kRate);
    EXPECT_GT(sl.Energy(30, 100), 10.0 * si.Energy(30, 100));
    EXPECT_LE(MaxAbs(loop), 0.9f);
    // Song b: for a while both sound, then a alone is gone.
    p[MusicSynth::kSong] = 1;
    // The lambdas capture `p` by reference, so the new song takes effect with this render. Two
    // crossfade lengths cover the change and a stretch after it.
    const auto fade = RenderSynth(m, MusicSynth::kCrossfadeSeconds * 2.0, kRate, [&](double) { return p; });
    EXPECT_LE(MaxStep(fade), 1.3f * MaxStep(loop) + 1e-4f);
    EXPECT_GT(Rms(fade), 0.01);
    // Nothing chosen: it fades to silence.
    p[MusicSynth::kSong] = -1;
    const auto out = RenderSynth(m, MusicSynth::kCrossfadeSeconds * 3.0, kRate, [&](double) { return p; });
    // Three fade lengths have passed, so the last 0.1 s must be exact zero and not a faint tail.
    EXPECT_EQ(MaxAbs(std::vector<float>(out.end() - 4800, out.end())), 0.0f);
}

}  // namespace
