#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_synth.h"
#include "engine/audio/dsp.h"

namespace rb {

// A stretch of a song: its chords, one a bar (cycled), and what each part plays over them. Patterns
// have 16 steps a bar (cycled):
// - drums: 'k' kick, 's' snare, 'h' closed hat, 'o' open hat, 'K' kick and hat, 'S' snare and hat
// - bass: 'r' root, 'f' fifth, 'o' octave, 't' the chord's second note, '-' hold, '.' rest (two
//   octaves under the chord, kept at C2 or above)
// - arp: '0' '1' '2' the chord's notes, '3' the first an octave up, '.' rest
// `lead` is one MIDI note an eighth (cycled): 0 rests, -1 holds the note before.
struct MusicSection {
    int bars = 4;
    std::vector<std::array<int, 3>> chords{{57, 60, 64}};  // MIDI notes of the pad (60 = middle C)
    std::string drums, bass, arp;
    std::vector<int> lead;
    float pad = 0.8f;  // levels of the parts, 0..1
    float bassLevel = 0.8f;
    float arpLevel = 0.6f;
    float drumLevel = 0.7f;
    float leadLevel = 0.6f;
};

// A song: an intro played once, then its loop of sections round and round.
struct Song {
    std::string name;
    float bpm = 100.0f;
    std::vector<MusicSection> sections;
    int intro = 0;
    std::vector<int> loop{0};
    float level = 1.0f;
};

// Plays songs from their notes (pads, bass, arpeggio, lead, drums), and crossfades from one to
// another when `kSong` changes; a song faded out starts again from its intro when it comes back.
// Every note starts and ends on an envelope, chords glide into each other, so nothing clicks.
class MusicSynth : public Synth {
public:
    enum Param { kSong = 0 };  // index into the songs; below 0: silence
    static constexpr float kCrossfadeSeconds = 2.5f;

    explicit MusicSynth(std::shared_ptr<const std::vector<Song>> songs);
    int channels() const override { return 2; }
    void Reset() override;
    void Render(const SynthParams& params, float* out, int frames, int rate) override;
    std::unique_ptr<Synth> Clone() const override { return std::make_unique<MusicSynth>(songs_); }

    // Seconds of one song: its intro, and one time round its loop.
    static double IntroSeconds(const Song& s);
    static double LoopSeconds(const Song& s);

private:
    // An envelope: eases up to its peak, then falls away exponentially (or holds, then releases).
    struct Env {
        float value = 0.0f, peak = 0.0f, attack = 1.0f, decay = 1.0f, sustain = 0.0f;
        bool rising = false;
        void Hit(float level, float attackK, float decayK, float hold = 0.0f);
        void Release(float decayK) {
            rising = false;
            sustain = 0.0f;
            decay = decayK;
        }
        float Next();
    };
    struct Tone {
        float hz = 0.0f, target = 0.0f, phase = 0.0f, glide = 1.0f;
        Env env;
    };
    struct Player {
        int song = 0;
        int section = -1;     // index into the song's sections
        int orderPos = -1;    // -1 in the intro, else the place in the loop
        int step = 0;         // steps into the section
        float stepLeft = 0.0f;  // samples to the next step
        int eighth = 0;
        dsp::Smoothed gain;
        bool playing = false;
        std::array<Tone, 3> pad;
        Tone bass, lead;
        std::array<Tone, 4> arp;
        float kickPhase = 0.0f, kickHz = 0.0f;
        Env kick, snare, snareTone, hat;
        float snarePhase = 0.0f;
        float vibrato = 0.0f;
        dsp::Noise noise{0x2468ACEu};
        dsp::Svf snareFilter, hatFilter;
        dsp::OnePole bassTone;
    };
    void Start(Player& p, int song);
    void Step(Player& p);
    void Mix(Player& p, float gain, float& left, float& right);
    float Hz(int midi) const;

    std::shared_ptr<const std::vector<Song>> songs_;
    std::vector<Player> players_;
    int rate_ = 0;
    float dt_ = 0.0f;
    float kickFall_ = 1.0f;
};

}  // namespace rb
