#include "game/menu/game_setting.h"

#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "engine/render/quality.h"
#include "engine/render/render_settings.h"
#include "game/state/game_state.h"

namespace rb::game {

namespace {

struct WeatherLook {
    float sunIntensity;
    bool nightSky;
    bool rain;
    bool headlights;
    Color haze;  // the sky's own colour at the horizon, where a fogged floor fades into it
};
constexpr WeatherLook kWeathers[3] = {
    {1.1f, false, false, false, Color(0.72f, 0.82f, 0.92f, 1.0f)},  // day
    {0.1f, true, false, true, Color(0.06f, 0.08f, 0.16f, 1.0f)},    // night
    {0.3f, true, true, true, Color(0.40f, 0.42f, 0.45f, 1.0f)},     // rain
};

}  // namespace

void GameSetting::ShowMark(std::vector<Ref<GameObject>>& marks, int which) {
    for (size_t i = 0; i < marks.size(); ++i) Show(marks[i], static_cast<int>(i) == which);
}

void GameSetting::Awake() {
    // A stored "Off" must hold before any sound of the scene starts, so it is applied as the scene
    // wakes as well as at its start.
    ApplyStoredSound();
}

void GameSetting::Start() {
    if (!Prefs::HasKey(kQualityKey)) Prefs::SetInt(kQualityKey, 0);
    ApplyStoredSound();
    // Damaged choices are repaired to the defaults, the way a damaged "Sound" is: applied and stored.
    const int quality = Prefs::GetInt(kQualityKey);
    QualitySetting(quality >= 0 && quality <= 2 ? quality : 0);
    const int weather = Prefs::GetInt(kWeatherKey);
    WeatherAffect(weather >= 0 && weather <= 2 ? weather : 0);
}

void GameSetting::ApplyStoredSound() {
    if (Prefs::HasKey(kSoundKey) && Prefs::GetString(kSoundKey) == kSoundOff) SoundOff();
    else SoundOn();
}

void GameSetting::SoundOn() {
    Prefs::SetString(kSoundKey, kSoundOn);
    AudioListener::SetPause(false);
    IsSound = false;
    ShowMark(HighLightSound, 0);
}

void GameSetting::SoundOff() {
    Prefs::SetString(kSoundKey, kSoundOff);
    AudioListener::SetPause(true);
    IsSound = true;
    ShowMark(HighLightSound, 1);
}

void GameSetting::QualitySetting(int q) {
    if (q < 0 || q > 2) return;
    QualitySettings::SetQualityLevel(kQualityLevels[q]);
    Prefs::SetInt(kQualityKey, q);
    ShowMark(HighLightQuality, q);
}

void GameSetting::WeatherAffect(int w) {
    if (!Prefs::HasKey(kWeatherKey)) Prefs::SetInt(kWeatherKey, 0);
    if (w >= 0 && w <= 2) {
        const WeatherLook& look = kWeathers[w];
        Prefs::SetInt(kWeatherKey, w);
        Show(RAIN, look.rain);
        if (GameObject* sun = DirectionalLight.get())
            if (Light* light = sun->GetComponent<Light>()) light->intensity = look.sunIntensity;
        RenderSettings& rs = RenderSettings::Of(gameObject().scene());
        rs.ambientLight = w == 0 ? DayColor : w == 1 ? NightColor : RainColor;
        rs.skybox = look.nightSky ? SkyboxNight : SkyboxDay;
        rs.fogColor = look.haze;
        for (const Ref<GameObject>& h : HeadLight) Show(h, look.headlights);
        ShowMark(HighLightWeather, w);
    }
    ProcessState::WhichWeather = w;
}

}  // namespace rb::game
