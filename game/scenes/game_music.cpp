#include "game/scenes/game_music.h"

#include "engine/audio/audio_source.h"
#include "game/menu/sound_manager.h"
#include "game/scenes/play_sounds.h"
#include "game/state/volume_prefs.h"

namespace rb::game {

namespace {
using Chord = std::array<int, 3>;
// Triads by their root, in the pads' octave.
constexpr Chord kAm{57, 60, 64}, kC{60, 64, 67}, kD{50, 54, 57}, kDm{50, 53, 57}, kEm{52, 55, 59}, kF{53, 57, 60},
    kG{55, 59, 62}, kB{59, 63, 66};

Song MenuSong() {
    // "Ridge Morning": unhurried, A minor into C major, 92 beats a minute.
    Song s;
    s.name = "Ridge Morning";
    s.bpm = 92.0f;
    s.level = 0.9f;
    MusicSection intro;  // pads alone, the bass joining on each bar's first beat
    intro.bars = 4;
    intro.chords = {kAm, kF, kC, kG};
    intro.bass = "r...............";
    intro.bassLevel = 0.5f;
    MusicSection a;  // the groove: a half-time beat, the arpeggio rolling
    a.bars = 8;
    a.chords = {kAm, kF, kC, kG};
    a.drums = "k.h.h.h.s.h.h.h.";
    a.bass = "r.....r.f...o...";
    a.arp = "0.1.2.1.0.1.2.3.";
    a.pad = 0.6f;
    a.arpLevel = 0.45f;
    a.drumLevel = 0.55f;
    MusicSection b = a;  // the variation: other chords, a tune over them, a busier beat
    b.chords = {kF, kG, kEm, kAm, kDm, kF, kG, kG};
    b.drums = "k.h.k.h.s.h.h.hk";
    b.bass = "r..r..f.r..r.of.";
    b.lead = {76, -1, 74, 72, 69, -1, -1, 0, 72, -1, 74, 76, 79, -1, 76, -1};
    b.arpLevel = 0.3f;
    MusicSection breakdown;  // a breath: the beat drops out
    breakdown.bars = 4;
    breakdown.chords = {kAm, kF, kC, kG};
    breakdown.bass = "r---------------";
    breakdown.arp = "0...1...2...3...";
    breakdown.bassLevel = 0.5f;
    breakdown.arpLevel = 0.4f;
    s.sections = {intro, a, b, breakdown};
    s.intro = 0;
    s.loop = {1, 2, 1, 3};
    return s;
}

Song LevelSong() {
    // "Dust Run": E minor, 116 beats a minute, a beat to drive to.
    Song s;
    s.name = "Dust Run";
    s.bpm = 116.0f;
    s.level = 0.75f;
    MusicSection intro;  // drums and bass alone
    intro.bars = 4;
    intro.chords = {kEm, kC, kD, kEm};
    intro.drums = "k...s...k.k.s...";
    intro.bass = "r.r.r.r.r.r.o.r.";
    intro.pad = 0.0f;
    MusicSection a;
    a.bars = 8;
    a.chords = {kEm, kC, kG, kD};
    a.drums = "K.h.S.h.K.hKS.h.";
    a.bass = "r.rr.r.or.rr.rfo";
    a.arp = "0.2.1.2.3.2.1.2.";
    a.pad = 0.45f;
    a.arpLevel = 0.4f;
    MusicSection b = a;  // the variation: the tune comes in, the chords lift
    b.chords = {kC, kD, kEm, kEm, kC, kD, kB, kEm};
    b.lead = {71, -1, 74, -1, 76, 74, 71, -1, 69, -1, 67, 69, 71, -1, -1, 0};
    b.drums = "K.hKS.h.K.hKS.ho";
    b.arpLevel = 0.25f;
    MusicSection breakdown;
    breakdown.bars = 4;
    breakdown.chords = {kEm, kC, kD, kD};
    breakdown.drums = "..h...h...h...hh";
    breakdown.bass = "r---------------";
    breakdown.arp = "0.1.2.3.0.1.2.3.";
    breakdown.pad = 0.6f;
    breakdown.arpLevel = 0.35f;
    breakdown.drumLevel = 0.5f;
    s.sections = {intro, a, b, breakdown};
    s.intro = 0;
    s.loop = {1, 2, 1, 3};
    return s;
}
}  // namespace

std::shared_ptr<const std::vector<Song>> GameSongs() {
    static const auto songs = std::make_shared<const std::vector<Song>>(std::vector<Song>{MenuSong(), LevelSong()});
    return songs;
}

std::shared_ptr<Synth> GameMusic() { return std::make_shared<MusicSynth>(GameSongs()); }

GameObject* BuildMusicPlayer(Scene& scene, int song) {
    GameObject* music = scene.CreateObject("SoundManager");
    auto* player = music->AddComponent<SoundManager>();
    player->MenuSong = kMenuSong;
    player->PlaySong = kLevelSong;
    auto* src = music->AddComponent<AudioSource>();
    src->synth = GameMusic();
    src->params[MusicSynth::kSong] = static_cast<float>(song);
    src->bus = AudioBus::Music;
    src->loop = true;
    src->playOnAwake = true;
    src->volume = StoredVolumes::Music();  // the player's own, as its slider left it
    return music;
}

}  // namespace rb::game
