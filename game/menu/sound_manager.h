#pragma once
#include "engine/core/engine.h"

namespace rb::game {

// The music player: the object that carries the background music. One per process; it survives
// scene loads and keeps the screen awake. The music plays as set up in the scene and falls silent
// only under the global audio pause.
class SoundManager : public Behaviour {
public:
    static inline Ref<SoundManager> SoundManagerInstance;

    void Awake() override;
    bool WantsUpdate() const override { return false; }

    // Bound to a volume control: the music's volume, 0 to 1; not stored.
    void Volume(float volume);
};

}  // namespace rb::game
