/*
 * Plays pattern-based songs as stereo samples, crossfading when the chosen song changes. Render
 * turns the song parameter into an index, eases one gain per player and counts samples down to the
 * next sixteenth-note step. Step then reads the section's chords and patterns and sets pitches and
 * envelopes, which Mix advances sample by sample, adding the voices to the stereo sum. The players
 * share the read-only song list, the sample rate and the values derived from it, so Render settles
 * the rate before it calls Start, whose filters and glides depend on it.
 */
#include "engine/audio/music_synth.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {
// Four beats of four sixteenths. IntroSeconds, LoopSeconds and the step length in Render build in
// the same 4/4 bar, so they have to change together.
constexpr int kStepsPerBar = 16;
constexpr float kOutput = 0.16f;

float Coefficient(float seconds, int rate) { return dsp::OnePoleCoefficient(seconds, rate); }
// Per-sample multiplier that leaves 37% of a value after `seconds`; the floor keeps a zero time
// from dividing by zero.
float Decay(float seconds, int rate) { return std::exp(-1.0f / (std::max(seconds, 1e-4f) * static_cast<float>(rate))); }

// Patterns repeat when shorter than their section, and an empty one reads as '.', which releases
// the bass and triggers nothing in the drums or arpeggio.
char At(const std::string& pattern, int step) {
    return pattern.empty() ? '.' : pattern[static_cast<size_t>(step) % pattern.size()];
}

// Stereo placement of a mono part: -1 left .. 1 right, the middle at full on both sides.
void Place(float x, float pan, float& l, float& r) {
    // A pan of 0.5 gives left 0.5 and right 1.0: the far side is turned down and the near side is
    // never boosted.
    l += x * std::min(1.0f, 1.0f - pan);
    r += x * std::min(1.0f, 1.0f + pan);
}
}  // namespace

// `value` is left alone, so a retriggered note moves on from its present level instead of jumping
// to zero with a click.
void MusicSynth::Env::Hit(float level, float attackK, float decayK, float hold) {
    peak = level;
    attack = attackK;
    decay = decayK;
    sustain = hold;
    rising = true;
}

float MusicSynth::Env::Next() {
    if (rising) {
        value += (peak - value) * attack;
        // The attack closes a fraction of the gap each sample and would approach the peak without
        // quite arriving, so 97% counts as the top.
        if (value >= 0.97f * peak) rising = false;
    } else if (value != sustain) {
        value = sustain + (value - sustain) * decay;
        if (std::abs(value - sustain) < 1e-6f) value = sustain;  // arrived: silent parts cost nothing
    }
    return value;
}

MusicSynth::MusicSynth(std::shared_ptr<const std::vector<Song>> songs) : songs_(std::move(songs)) {
    // An empty list stands in for a null one, so Reset and Render can dereference songs_
    // unchecked.
    if (!songs_) songs_ = std::make_shared<const std::vector<Song>>();
    Reset();
}

double MusicSynth::IntroSeconds(const Song& s) {
    if (s.sections.empty() || s.bpm <= 0.0f) return 0.0;
    const auto& sec = s.sections[static_cast<size_t>(std::clamp(s.intro, 0, static_cast<int>(s.sections.size()) - 1))];
    // Four bars at 120 bpm last 4 * 4 * 60 / 120 = 8 seconds.
    return sec.bars * 4 * 60.0 / s.bpm;
}

double MusicSynth::LoopSeconds(const Song& s) {
    if (s.sections.empty() || s.bpm <= 0.0f) return 0.0;
    double bars = 0.0;
    // A section listed twice counts twice, and indices are clamped just as Step clamps them, so
    // the length matches what is played.
    for (int i : s.loop) bars += s.sections[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(s.sections.size()) - 1))].bars;
    return bars * 4 * 60.0 / s.bpm;
}

void MusicSynth::Reset() {
    players_.assign(songs_->size(), Player{});
    // Seeds differ by player but are fixed, so songs overlapping in a crossfade have different
    // noise and a rerun gives the same samples.
    for (size_t i = 0; i < players_.size(); ++i) players_[i].noise = dsp::Noise(0x2468ACEu + 977u * static_cast<uint32_t>(i));
    // No real rate equals zero, so the next Render recomputes everything that depends on the rate.
    rate_ = 0;
}

// Equal temperament around note 69 at 440 Hz; note 57, twelve semitones lower, gives 220 Hz.
float MusicSynth::Hz(int midi) const { return 440.0f * std::pow(2.0f, (static_cast<float>(midi) - 69.0f) / 12.0f); }

// Rewinds a player to its song's intro. The gain survives the wipe because Render has already set
// where the fade begins, and a restart after a rate change must not jump in volume.
void MusicSynth::Start(Player& p, int song) {
    const dsp::Smoothed gain = p.gain;
    const dsp::Noise noise = p.noise;
    p = Player{};
    p.gain = gain;
    p.noise = noise;
    p.song = song;
    p.playing = true;
    const Song& s = (*songs_)[static_cast<size_t>(song)];
    p.section = std::clamp(s.intro, 0, static_cast<int>(s.sections.size()) - 1);
    // One before the loop's first entry, so the advance at the end of the intro lands on entry 0.
    p.orderPos = -1;
    p.snareFilter.Set(1800.0f, 0.9f, rate_);
    p.hatFilter.Set(7500.0f, 0.7f, rate_);
    p.bassTone.Set(900.0f, rate_);
    for (Tone& t : p.pad) t.glide = Coefficient(0.12f, rate_);
    p.bass.glide = Coefficient(0.012f, rate_);
    p.lead.glide = Coefficient(0.03f, rate_);
}

void MusicSynth::Step(Player& p) {
    const Song& s = (*songs_)[static_cast<size_t>(p.song)];
    const int count = static_cast<int>(s.sections.size());
    // Checked before the step is played, so the new section's first step sounds on time. With an
    // empty loop list the intro section simply repeats.
    if (p.step >= s.sections[static_cast<size_t>(p.section)].bars * kStepsPerBar) {
        p.step = 0;
        p.eighth = 0;
        if (!s.loop.empty()) {
            p.orderPos = (p.orderPos + 1) % static_cast<int>(s.loop.size());
            p.section = std::clamp(s.loop[static_cast<size_t>(p.orderPos)], 0, count - 1);
        }
    }
    const MusicSection& sec = s.sections[static_cast<size_t>(p.section)];
    const int barStep = p.step % kStepsPerBar;
    const int bar = p.step / kStepsPerBar;
    const std::array<int, 3> chord = sec.chords.empty() ? std::array<int, 3>{57, 60, 64}
                                                        : sec.chords[static_cast<size_t>(bar) % sec.chords.size()];
    const int r = rate_;

    // The pad glides into each bar's chord with a gentle swell.
    if (barStep == 0) {
        for (size_t k = 0; k < 3; ++k) {
            Tone& t = p.pad[k];
            t.target = Hz(chord[k]);
            // A silent voice takes the new pitch at once; one still sounding glides to it from its
            // old pitch.
            if (t.env.value < 1e-3f) t.hz = t.target;
            if (sec.pad > 0.0f) t.env.Hit(sec.pad, Coefficient(0.35f, r), Decay(1.5f, r), 0.75f * sec.pad);
            else t.env.Release(Decay(0.4f, r));
        }
    }

    switch (At(sec.drums, p.step)) {
        // Capitals add a hat to the drum by falling through to the lower-case case.
        case 'K':
            p.hat.Hit(0.35f * sec.drumLevel, Coefficient(0.0005f, r), Decay(0.03f, r));
            [[fallthrough]];
        case 'k':
            p.kick.Hit(sec.drumLevel, Coefficient(0.0015f, r), Decay(0.2f, r));
            p.kickHz = 115.0f;
            break;
        case 'S':
            p.hat.Hit(0.35f * sec.drumLevel, Coefficient(0.0005f, r), Decay(0.03f, r));
            [[fallthrough]];
        case 's':
            p.snare.Hit(0.8f * sec.drumLevel, Coefficient(0.0008f, r), Decay(0.11f, r));
            p.snareTone.Hit(0.5f * sec.drumLevel, Coefficient(0.001f, r), Decay(0.05f, r));
            break;
        case 'h': p.hat.Hit(0.35f * sec.drumLevel, Coefficient(0.0005f, r), Decay(0.03f, r)); break;
        case 'o': p.hat.Hit(0.3f * sec.drumLevel, Coefficient(0.0008f, r), Decay(0.16f, r)); break;
        default: break;
    }

    const char b = At(sec.bass, p.step);
    // The bass two octaves under the chord, but never under C2: lower, small speakers lose it.
    auto low = [](int note) {
        // A root of 57 drops to 33, below the limit, and comes back up to 45; a root of 60 lands
        // on 36 and stays.
        note -= 24;
        while (note < 36) note += 12;
        return note;
    };
    // Zero means no new note, so '-' and unknown characters leave the bass envelope as it is.
    int bassNote = 0;
    switch (b) {
        case 'r': bassNote = low(chord[0]); break;
        case 'f': bassNote = low(chord[0]) + 7; break;
        case 'o': bassNote = low(chord[0]) + 12; break;
        case 't': bassNote = low(chord[1]); break;
        case '.': p.bass.env.Release(Decay(0.05f, r)); break;
        default: break;  // '-' holds
    }
    if (bassNote > 0 && sec.bassLevel > 0.0f) {
        p.bass.target = Hz(bassNote);
        if (p.bass.env.value < 1e-3f) p.bass.hz = p.bass.target;
        p.bass.env.Hit(sec.bassLevel, Coefficient(0.004f, r), Decay(0.25f, r), 0.55f * sec.bassLevel);
    }

    const char a = At(sec.arp, p.step);
    if (a >= '0' && a <= '3' && sec.arpLevel > 0.0f) {
        // With the chord 57, 60, 64, '0' plays 69 (440 Hz) and '3' plays 81 (880 Hz), the root
        // another octave up.
        const int note = a == '3' ? chord[0] + 24 : chord[static_cast<size_t>(a - '0')] + 12;
        // The quietest pluck takes the note. A silent one starts on a zero crossing; one still ringing
        // rises from where it is, with its phase running on, so neither clicks.
        Tone* t = &p.arp[0];
        for (Tone& o : p.arp)
            if (o.env.value < t->env.value) t = &o;
        t->hz = t->target = Hz(note);
        if (t->env.value < 1e-3f) {
            t->phase = 0.0f;
            t->env.value = 0.0f;
        }
        t->env.Hit(sec.arpLevel, Coefficient(0.002f, r), Decay(0.22f, r));
    }

    // The lead moves in eighths, every second step. Its list is indexed by eighths since the
    // section began, so 16 entries span two bars. Zero releases the note, and a negative entry
    // lets it ring on.
    if (barStep % 2 == 0) {
        if (!sec.lead.empty()) {
            const int note = sec.lead[static_cast<size_t>(p.eighth) % sec.lead.size()];
            if (note == 0) {
                p.lead.env.Release(Decay(0.09f, r));
            } else if (note > 0) {
                p.lead.target = Hz(note);
                if (p.lead.env.value < 1e-3f) p.lead.hz = p.lead.target;
                p.lead.env.Hit(sec.leadLevel, Coefficient(0.015f, r), Decay(0.6f, r), 0.7f * sec.leadLevel);
            }
        } else {
            p.lead.env.Release(Decay(0.2f, r));
        }
        ++p.eighth;
    }
    ++p.step;
}

// Advances one player by one sample and adds to `left` and `right`, so overlapping songs sum. Call
// it once per output sample, or pitch and envelopes run at the wrong speed.
void MusicSynth::Mix(Player& p, float gain, float& left, float& right) {
    const float dt = dt_;
    float l = 0.0f, r = 0.0f;
    static constexpr float kPadPan[3] = {-0.5f, 0.0f, 0.5f};
    for (size_t k = 0; k < p.pad.size(); ++k) {
        Tone& t = p.pad[k];
        const float e = t.env.Next();
        t.hz += (t.target - t.hz) * t.glide;
        t.phase += t.hz * dt;
        t.phase = dsp::Wrap(t.phase);
        // The skip comes after pitch and phase have moved, so a silent pad voice saves just the
        // sine work.
        if (e < 1e-5f) continue;
        // Two partials a hair apart beat slowly against each other: a pad rather than an organ.
        const float x = e * (dsp::Sine(t.phase) + 0.45f * dsp::Sine(1.003f * t.phase * 2.0f) + 0.2f * dsp::Sine(3.0f * t.phase));
        Place(0.5f * x, kPadPan[k], l, r);
    }
    {
        Tone& t = p.bass;
        const float e = t.env.Next();
        t.hz += (t.target - t.hz) * t.glide;
        t.phase += t.hz * dt;
        t.phase = dsp::Wrap(t.phase);
        if (e > 1e-5f) {
            const float x = p.bassTone.Process(e * (dsp::Sine(t.phase) + 0.4f * dsp::Sine(2.0f * t.phase) + 0.2f * dsp::Sine(3.0f * t.phase)));
            Place(1.1f * x, 0.0f, l, r);
        }
    }
    for (Tone& t : p.arp) {
        const float e = t.env.Next();
        // Here a silent voice's phase stands still, which is harmless because Step zeroes it
        // before the next pluck.
        if (e < 1e-5f) continue;
        t.phase += t.hz * dt;
        t.phase = dsp::Wrap(t.phase);
        Place(0.5f * e * (dsp::Sine(t.phase) + 0.25f * dsp::Sine(3.0f * t.phase)), 0.35f, l, r);
    }
    {
        Tone& t = p.lead;
        const float e = t.env.Next();
        t.hz += (t.target - t.hz) * t.glide;
        p.vibrato += 5.2f * dt;
        p.vibrato = dsp::Wrap(p.vibrato);
        // Vibrato scales the phase increment by up to 0.5% either way, 5.2 times a second, and
        // leaves `hz` itself to the glide.
        t.phase += t.hz * (1.0f + 0.005f * dsp::Sine(p.vibrato)) * dt;
        t.phase = dsp::Wrap(t.phase);
        if (e > 1e-5f)
            Place(0.55f * e * (dsp::Sine(t.phase) + 0.3f * dsp::Sine(2.0f * t.phase) + 0.12f * dsp::Sine(3.0f * t.phase)), -0.25f, l, r);
    }
    const float n = p.noise.Next();
    {
        const float e = p.kick.Next();
        // From the 115 Hz set by Step, the pitch is down to about 71 Hz after 30 ms: 46 + 69 *
        // 0.37.
        p.kickHz = 46.0f + (p.kickHz - 46.0f) * kickFall_;  // the beater's thump falls to the drum's note
        p.kickPhase += p.kickHz * dt;
        p.kickPhase = dsp::Wrap(p.kickPhase);
        if (e > 1e-5f) Place(1.3f * e * dsp::Sine(p.kickPhase), 0.0f, l, r);
    }
    {
        const float e = p.snare.Next();
        const float et = p.snareTone.Next();
        // Runs even when the envelope is zero, so the filter's ringing dies away naturally instead
        // of being cut off.
        p.snareFilter.Process(n * e);
        p.snarePhase += 190.0f * dt;
        p.snarePhase = dsp::Wrap(p.snarePhase);
        Place(1.2f * p.snareFilter.band + 0.6f * et * dsp::Sine(p.snarePhase), 0.05f, l, r);
    }
    {
        const float e = p.hat.Next();
        p.hatFilter.Process(n * e);
        Place(0.9f * p.hatFilter.high, 0.3f, l, r);
    }
    left += l * gain;
    right += r * gain;
}

void MusicSynth::Render(const SynthParams& params, float* out, int frames, int rate) {
    if (rate != rate_) {
        rate_ = rate;
        dt_ = 1.0f / static_cast<float>(rate);
        kickFall_ = Decay(0.03f, rate);
        for (Player& p : players_) {
            // A quarter of the crossfade time as the time constant closes about 98% of the gap
            // within kCrossfadeSeconds.
            p.gain.Configure(kCrossfadeSeconds / 4.0f, rate);
            // Filter and glide coefficients belong to the old rate, so a playing song starts again
            // from its intro.
            if (p.playing) Start(p, p.song);
        }
    }
    const int count = static_cast<int>(players_.size());
    const float want = std::isfinite(params[kSong]) ? params[kSong] : -1.0f;
    // A negative or non-finite request selects nothing and lets all songs fade out; an index past
    // the end picks the last song.
    const int chosen = want < 0.0f ? -1 : std::min(static_cast<int>(std::lround(want)), count - 1);
    for (int i = 0; i < count; ++i) {
        Player& p = players_[static_cast<size_t>(i)];
        // A song chosen again while still fading out is not restarted: its gain turns round and it
        // carries on from where it is.
        if (i == chosen && !p.playing) {
            // Faded out earlier (or never started): from the top, fading in unless nothing else played.
            bool any = false;
            for (const Player& o : players_) any = any || o.playing;
            p.gain.Reset();
            p.gain.Configure(kCrossfadeSeconds / 4.0f, rate);
            // The first Step after a Reset takes its target outright, so stepping to zero here
            // makes the song fade in. Without it, the song starts at full gain.
            if (any) p.gain.Step(0.0f);
            Start(p, i);
        }
    }
    // Samples per sixteenth, times the tempo: at 48000 Hz this is 720000, so 120 bpm gives 6000
    // samples a step.
    const float samplesPerStepBase = static_cast<float>(rate) * 60.0f / 4.0f;
    for (int f = 0; f < frames; ++f) {
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < count; ++i) {
            Player& p = players_[static_cast<size_t>(i)];
            if (!p.playing) continue;
            const Song& s = (*songs_)[static_cast<size_t>(i)];
            const float g = p.gain.Step(i == chosen ? 1.0f : 0.0f);
            if (i != chosen && g < 1e-4f) {
                p.playing = false;  // gone: it starts from its intro when chosen again
                continue;
            }
            // Step needs a section to read and the tempo is a divisor below. Such a song stays
            // silent, though its gain still moves.
            if (s.sections.empty() || s.bpm <= 0.0f) continue;
            if (--p.stepLeft <= 0.0f) {
                // Adding rather than assigning carries the fraction of a sample into the next
                // step, so the tempo doesn't drift.
                p.stepLeft += samplesPerStepBase / s.bpm;
                Step(p);
            }
            Mix(p, g * s.level, left, right);
        }
        out[2 * f] = left * kOutput;
        out[2 * f + 1] = right * kOutput;
    }
}

}  // namespace rb
