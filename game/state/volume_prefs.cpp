/*
 * Converts volumes between floats of 0..1 and the whole percents in the store; both volumes share
 * Read and Store and differ in their key and default.
 */
#include "game/state/volume_prefs.h"

#include <algorithm>
#include <cmath>

#include "engine/prefs/prefs.h"

namespace rb::game {

namespace {

float Read(const char* key, int fallback) {
    const int percent = Prefs::HasKey(key) ? Prefs::GetInt(key, fallback) : fallback;
    return static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
}

void Store(const char* key, float v) {
    // std::clamp lets NaN through and lround has no useful result for it, so the stored value
    // stays as it was.
    if (std::isnan(v)) return;
    // Rounds to the nearest percent: 0.426 is stored as 43 and read back as 0.43.
    const int percent = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 100.0f));
    if (!Prefs::HasKey(key) || Prefs::GetInt(key) != percent) Prefs::SetInt(key, percent);
}

}  // namespace

float StoredVolumes::Music() { return Read(kMusicKey, 50); }
float StoredVolumes::Effects() { return Read(kEffectsKey, 100); }
void StoredVolumes::StoreMusic(float v) { Store(kMusicKey, v); }
void StoredVolumes::StoreEffects(float v) { Store(kEffectsKey, v); }

}  // namespace rb::game
