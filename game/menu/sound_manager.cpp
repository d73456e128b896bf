/*
 * Keeps the first instance to wake across scene loads and has it choose the synth's song each
 * frame from the active scene's build index.
 */
#include "game/menu/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/audio/music_synth.h"
#include "game/menu/menu_services.h"
#include "game/state/scene_flow.h"

namespace rb::game {

void SoundManager::Awake() {
    Services().KeepScreenAwake();
    if (SoundManagerInstance && SoundManagerInstance.get() != this) {
        // A copy in a scene loaded again: it goes before its music can start.
        gameObject().SetActive(false);
        Engine::Current().Destroy(&gameObject());
        return;
    }
    SoundManagerInstance = this;
    Engine::Current().KeepAcrossLoads(gameObject());
    music_ = GetComponent<AudioSource>();
}

void SoundManager::Update() {
    AudioSource* music = music_.get();
    if (!music) music_ = music = GetComponent<AudioSource>();  // added after its wake
    // A source without a synth has no song to choose.
    if (!music || !music->synth) return;
    const bool inPlay = Engine::Current().activeScene().buildIndex() == kPlaySceneIndex;
    music->params[MusicSynth::kSong] = static_cast<float>(inPlay ? PlaySong : MenuSong);
}

void SoundManager::Volume(float volume) {
    // std::clamp would let NaN through, as both its comparisons are false for it, so NaN is
    // dropped and the old volume stays.
    if (std::isnan(volume)) return;
    if (AudioSource* music = GetComponent<AudioSource>()) music->volume = std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace rb::game
