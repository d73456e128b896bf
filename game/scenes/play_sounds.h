#pragma once
#include <memory>

#include "engine/audio/audio_clip.h"

namespace rb::game {

// The play scene's sounds, made once per process from simple waves (no sound files).
struct PlaySounds {
    static std::shared_ptr<const AudioClip> Engine();      // a loopable engine drone
    static std::shared_ptr<const AudioClip> Background();  // a quiet loop of wind
    static std::shared_ptr<const AudioClip> Coin();
    static std::shared_ptr<const AudioClip> Checkpoint();
    static std::shared_ptr<const AudioClip> Tick();        // one second of tick-tock, looped
    static std::shared_ptr<const AudioClip> Click();
    static std::shared_ptr<const AudioClip> Complete();    // a rising jingle
    static std::shared_ptr<const AudioClip> Fail();        // a falling jingle
};

}  // namespace rb::game
