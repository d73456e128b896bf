#pragma once
#include <memory>
#include <vector>

#include "engine/audio/audio_synth.h"
#include "engine/audio/music_synth.h"
#include "engine/core/scene.h"

namespace rb::game {

// The game's music, written here as notes and played by the mixer: a calm track for the menus and a
// driving one for the levels, each an intro, a loop and its variations.
constexpr int kMenuSong = 0;
constexpr int kLevelSong = 1;
std::shared_ptr<const std::vector<Song>> GameSongs();
std::shared_ptr<Synth> GameMusic();

// The music player's object ("SoundManager"): its behaviour and the music source, on the music bus,
// starting with `song`. Both scenes build one; the first one made keeps playing across scene loads
// (changing its song with the scene), the others go.
GameObject* BuildMusicPlayer(Scene& scene, int song);

}  // namespace rb::game
