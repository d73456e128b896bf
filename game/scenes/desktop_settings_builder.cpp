#include "game/scenes/desktop_settings_builder.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/ui/ui_factory.h"
#include "game/menu/desktop_settings.h"
#include "game/state/volume_prefs.h"

namespace rb::game {

namespace {
const glm::vec4 kQuiet{0.30f, 0.34f, 0.40f, 1.0f};
const glm::vec4 kMark{1.0f, 0.86f, 0.20f, 1.0f};
const glm::vec4 kLight{0.95f, 0.95f, 0.95f, 1.0f};

UiPlace At(float ax, float ay, float w, float h) { return UiPlace{{ax, ay}, {w, h}, {0.0f, 0.0f}}; }

std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%"; }

// The music slider of the panel (`Volume`) stores what it sets, and beside it its value; the effects
// get a slider of their own (`EffectsVolumeSlider`, `EffectsVolumeText`) in the right-hand column.
void BuildVolumes(GameObject& settingPanel) {
    GameObject* musicText = MakeText(settingPanel, "MusicVolumeText", At(0.775f, 0.29f, 70, 26), "", 18);
    musicText->GetComponent<Text>()->color = kLight;
    Ref<Text> musicRef(musicText->GetComponent<Text>());
    if (Transform* t = settingPanel.transform().Find("Volume"))
        if (auto* music = t->gameObject().GetComponent<Slider>()) {
            musicRef->SetText(Percent(music->value()));
            music->onValueChanged.AddListener([musicRef](float v) {
                StoredVolumes::StoreMusic(v);
                if (musicRef) musicRef->SetText(Percent(v));
            });
        }
    MakeText(settingPanel, "EffectsVolumeLabel", At(0.88f, 0.36f, 120, 30), "Effects", 22)->GetComponent<Text>()->color = kLight;
    const float effects = StoredVolumes::Effects();
    GameObject* effectsText = MakeText(settingPanel, "EffectsVolumeText", At(0.955f, 0.36f, 70, 30), Percent(effects), 18);
    effectsText->GetComponent<Text>()->color = kLight;
    Ref<Text> effectsRef(effectsText->GetComponent<Text>());
    GameObject* slider = MakeSlider(settingPanel, "EffectsVolumeSlider", At(0.92f, 0.305f, 190, 30), 0.0f, 1.0f, effects);
    slider->GetComponent<Slider>()->onValueChanged.AddListener([effectsRef](float v) {
        if (std::isnan(v)) return;
        Engine::Current().System<AudioSystem>().SetBusVolume(AudioBus::Effects, v);
        StoredVolumes::StoreEffects(v);
        if (effectsRef) effectsRef->SetText(Percent(v));
    });
}

}  // namespace

void BuildDesktopSettings(Scene& scene, GameObject& settingPanel) {
    auto* settings = scene.CreateObject("DesktopSettings")->AddComponent<DesktopSettings>();
    Ref<DesktopSettings> ref(settings);
    // Between the music slider and the privacy button, in the panel's own columns.
    constexpr float kRow = 0.215f;
    MakeText(settingPanel, "OnScreenControlsLabel", At(0.22f, kRow, 260, 40), "On-screen controls", 24)
        ->GetComponent<Text>()->color = kLight;
    const char* names[3] = {"AUTO", "ON", "OFF"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        GameObject* b = MakeButton(settingPanel, "OnScreenControls" + n, At(0.42f + 0.15f * static_cast<float>(i), kRow, 170, 40),
                                   names[i], "OnScreenControls" + n + "Label");
        b->GetComponent<Image>()->color = kQuiet;
        if (auto* t = b->GetComponentInChildren<Text>(true)) {
            t->color = kLight;
            t->fontSize = 20;
        }
        b->GetComponent<Button>()->onClick.AddListener([ref, i] {
            if (ref) ref->OnScreenControls(i);
        });
        GameObject* mark = MakeImage(*b, "HighLightOnScreenControls" + n, UiPlace{{0.5f, 0.0f}, {160, 6}, {0, 0}}, kMark);
        mark->GetComponent<Image>()->raycastTarget = false;
        mark->SetActive(false);
        settings->HighLightOnScreenControls.emplace_back(mark);
    }
    // The right-hand column, under CONTROLS: switches, each marked while on.
    auto toggle = [&](const std::string& name, float y, const char* label, void (DesktopSettings::*op)(), Ref<GameObject>& markField) {
        GameObject* b = MakeButton(settingPanel, name, At(0.92f, y, 190, 52), label, name + "Label");
        b->GetComponent<Image>()->color = kQuiet;
        if (auto* t = b->GetComponentInChildren<Text>(true)) {
            t->color = kLight;
            t->fontSize = 20;
        }
        b->GetComponent<Button>()->onClick.AddListener([ref, op] {
            if (DesktopSettings* d = ref.get()) (d->*op)();
        });
        GameObject* mark = MakeImage(*b, "HighLight" + name.substr(6), UiPlace{{0.5f, 0.0f}, {180, 6}, {0, 0}}, kMark);
        mark->GetComponent<Image>()->raycastTarget = false;
        mark->SetActive(false);
        markField = mark;
    };
    toggle("ToggleFullscreen", 0.45f, "FULLSCREEN", &DesktopSettings::ToggleFullscreen, settings->HighLightFullscreen);
    toggle("ToggleMiniMap", 0.215f, "COURSE MAP", &DesktopSettings::ToggleMiniMap, settings->HighLightMiniMap);
    BuildVolumes(settingPanel);
}

}  // namespace rb::game
