#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_synth.h"

namespace rb::game {

struct TruckData;
struct HurdleTemplates;

// The game's sounds, all made in code (no sound files): the interface's cues and the world's
// one-shots as clips, each made once per process, and the synths of the trucks and the land. Every
// clip rises from silence and falls back to it, so none clicks where it starts, ends or loops.
struct PlaySounds {
    using Clip = std::shared_ptr<const AudioClip>;

    // The interface.
    static Clip Click();       // a short wooden tock
    static Clip Coin();        // two bright notes, up a fourth: "bling"
    static Clip Checkpoint();  // a rising bell arpeggio over a breath of air
    static Clip Tick();        // one second of tick and tock, looped for the last seconds
    static Clip Complete();    // a brass fanfare ending on a held major chord
    static Clip Fail();        // a muted trombone falling in four steps, the last one sagging

    // The world.
    static Clip Thump();   // a wheel landing hard: a low body blow and the springs' rattle
    static Clip Splash();  // into water: a burst of spray and the droplets falling back
    // A hurdle hitting something, by its kind ("crate", "barrel", "rock", "log").
    static Clip Impact(const std::string& kind);

    // The synths.
    static std::shared_ptr<Synth> EngineOf(const TruckData& truck, int index);
    static std::shared_ptr<Synth> Tyres(int index);
    static std::shared_ptr<Synth> Wind(int index);
    static std::shared_ptr<Synth> Bubbles(int index);
    static std::shared_ptr<Synth> Ambience();  // the open land's quiet wind, with gusts
};

// Gives each hurdle template its impact: a source in the world with the sound of its kind, played
// when it hits something hard (copies dropped in a level keep it).
void AddHurdleSounds(const HurdleTemplates& hurdles);

// The mix: each sound's volume, in one place. The engine leads; what the truck does (tyres, landings,
// water) sits under it, the air and the land under that, the music under the world, and the cues
// stand out when they come.
struct SoundMix {
    static constexpr float kEngine = 1.0f;
    static constexpr float kTyres = 0.55f;
    static constexpr float kWind = 0.5f;
    static constexpr float kThump = 0.8f;
    static constexpr float kSplash = 1.0f;
    static constexpr float kBubbles = 0.6f;
    static constexpr float kImpact = 0.8f;
    static constexpr float kAmbience = 0.35f;
    static constexpr float kCoin = 0.6f;
    static constexpr float kCheckpoint = 0.6f;
    static constexpr float kEnd = 0.75f;  // completion and failure
    static constexpr float kTick = 0.5f;
    static constexpr float kClick = 0.45f;
    static constexpr float kMusic = 0.5f;  // the music player's own volume at start (its slider's)
};

}  // namespace rb::game
