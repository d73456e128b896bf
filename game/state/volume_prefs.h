#pragma once

namespace rb::game {

// The player's music and sound-effects volumes, kept for the next start in whole percent under
// "MusicVolume" and "EffectsVolume". The settings' music slider sets the music player's own volume
// (as it always did) and stores it here; the effects slider sets the effects' bus.
struct StoredVolumes {
    static constexpr const char* kMusicKey = "MusicVolume";
    static constexpr const char* kEffectsKey = "EffectsVolume";
    static float Music();    // 0..1; 0.5, the music's level of old, until the player sets one
    static float Effects();  // 0..1; 1 until set
    // A drag moves a slider every frame: only a change of a whole percent is written.
    static void StoreMusic(float v);
    static void StoreEffects(float v);
};

}  // namespace rb::game
