#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace rb {
class Material;
}

namespace rb::game {

// The settings panel: sound on or off, three quality steps and the weather of the level runs. Each
// choice is stored, applied at once to the engine and the showroom, and the weather handed on to the
// play scene.
class GameSetting : public Behaviour {
public:
    std::vector<Ref<GameObject>> HeadLight;
    std::vector<Ref<GameObject>> HighLightQuality;  // 3 marks, by quality choice
    std::vector<Ref<GameObject>> HighLightSound;    // 0 "On", 1 "Off"
    std::vector<Ref<GameObject>> HighLightWeather;  // 0 day, 1 night, 2 rain
    Ref<GameObject> RAIN;
    Ref<GameObject> DirectionalLight;
    // The stored choices (the sound's is kSoundKey, game_state.h).
    static constexpr const char* kQualityKey = "QualitySetting";        // int: 0, 1 or 2
    static constexpr const char* kWeatherKey = "WhichWeatherSelected";  // int: 0 day, 1 night, 2 rain
    // True while the sound is off (process-wide).
    static inline bool IsSound = false;
    glm::vec4 DayColor{0.62f, 0.64f, 0.68f, 1.0f};  // linear RGBA
    glm::vec4 NightColor{0.12f, 0.14f, 0.22f, 1.0f};
    glm::vec4 RainColor{0.32f, 0.34f, 0.38f, 1.0f};
    std::shared_ptr<Material> SkyboxDay;
    std::shared_ptr<Material> SkyboxNight;

    void Awake() override;
    void Start() override;
    bool WantsUpdate() const override { return false; }

    // Bound to the panel's controls.
    void SoundOn();
    void SoundOff();
    void QualitySetting(int q);
    void WeatherAffect(int w);

    // Engine quality level of each quality choice.
    static constexpr int kQualityLevels[3] = {0, 2, 4};

private:
    void ApplyStoredSound();
    void ShowMark(std::vector<Ref<GameObject>>& marks, int which);
};

}  // namespace rb::game
