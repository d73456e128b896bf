#pragma once
#include "engine/core/engine.h"

namespace rb {
class AudioSource;
}

namespace rb::game {

// The music player: the object that carries the background music. One per process; it survives
// scene loads and keeps the screen awake. The music plays as set up in the scene and falls silent
// only under the global audio pause. Its music source may be a music synth with songs: it then plays
// the menu's song outside the play scene and the levels' song in it, crossfading when the scene
// changes.
class SoundManager : public Behaviour {
public:
    static inline Ref<SoundManager> SoundManagerInstance;
    int MenuSong = 0;
    int PlaySong = 1;

    void Awake() override;
    void Update() override;

    // Bound to a volume control: the music's volume, 0 to 1; not stored.
    void Volume(float volume);

private:
    Ref<AudioSource> music_;  // its music source, found at wake
};

}  // namespace rb::game
