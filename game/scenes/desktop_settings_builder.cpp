/*
 * Builds extra rows of the settings panel as UI objects under `settingPanel` and wires them up.
 * Button clicks go to a `DesktopSettings` component made here, while slider moves go straight to
 * `StoredVolumes` and, for the effects, to the audio bus as well. The marks are made hidden and
 * handed to the component's fields; nothing here shows them. The listeners run long after the
 * build has returned, so they hold `Ref` handles and test them before use.
 */
#include "game/scenes/desktop_settings_builder.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/ui/ui_factory.h"
#include "game/menu/desktop_settings.h"
#include "game/scenes/ui_style.h"
#include "game/state/volume_prefs.h"

namespace rb::game {

namespace {
const glm::vec4 kQuiet{0.30f, 0.34f, 0.40f, 1.0f};
const glm::vec4 kMark{1.0f, 0.86f, 0.20f, 1.0f};
const glm::vec4 kLight{0.95f, 0.95f, 0.95f, 1.0f};

// A place on the settings screen's grid (ui_style.h): x from the screen's middle, a row number.
UiPlace Row(float x, int row, float w, float h) { return ui::Around({0.5f, 0.5f}, {x, ui::SettingsRowY(row)}, {w, h}); }

// Rounds to the nearest whole percent: 0.666 gives "67%", where the cast alone would cut it to 66.
std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%"; }

// The music slider of the panel (`Volume`) stores what it sets, and at the row's end its value; the
// effects get a row of their own under it (`EffectsVolumeSlider`, `EffectsVolumeText`).
void BuildVolumes(GameObject& settingPanel) {
    // With x as a widget's middle, the 432 wide slider ends at +176 from the choices' x and the 64
    // wide value starts at +184, so a new width needs a new offset.
    constexpr float kValueX = ui::kSettingsChoicesX + 216.0f, kSliderX = ui::kSettingsChoicesX - 40.0f;
    GameObject* musicText = MakeText(settingPanel, "MusicVolumeText", Row(kValueX, 3, 64, 32), "", ui::kTextBody);
    musicText->GetComponent<Text>()->color = kLight;
    Ref<Text> musicRef(musicText->GetComponent<Text>());
    // The music slider is the panel's own and is looked up by name; without it the value text
    // stays empty and nothing is wired.
    if (Transform* t = settingPanel.transform().Find("Volume"))
        if (auto* music = t->gameObject().GetComponent<Slider>()) {
            // The listener below hears of later changes, so the present value is written here
            // first.
            musicRef->SetText(Percent(music->value()));
            music->onValueChanged.AddListener([musicRef](float v) {
                // Stored before the text is tested, so the setting is kept even if the text object
                // is gone.
                StoredVolumes::StoreMusic(v);
                if (musicRef) musicRef->SetText(Percent(v));
            });
        }
    auto* caption = MakeText(settingPanel, "EffectsVolumeLabel", Row(ui::kSettingsCaptionX, 4, 240, 40), "Effects", ui::kTextButton)
                        ->GetComponent<Text>();
    caption->color = kLight;
    caption->alignment = TextAnchor::MiddleRight;
    // Read once for both the text and the slider's start, so the two agree.
    const float effects = StoredVolumes::Effects();
    GameObject* effectsText = MakeText(settingPanel, "EffectsVolumeText", Row(kValueX, 4, 64, 32), Percent(effects), ui::kTextBody);
    effectsText->GetComponent<Text>()->color = kLight;
    Ref<Text> effectsRef(effectsText->GetComponent<Text>());
    GameObject* slider = MakeSlider(settingPanel, "EffectsVolumeSlider", Row(kSliderX, 4, 432, 24), 0.0f, 1.0f, effects);
    slider->GetComponent<Slider>()->fillColor = glm::vec4(0.93f, 0.60f, 0.12f, 1.0f);
    slider->GetComponent<Slider>()->onValueChanged.AddListener([effectsRef](float v) {
        // NaN has no percent to round to; leaving here keeps it out of the bus, the store and the
        // text.
        if (std::isnan(v)) return;
        Engine::Current().System<AudioSystem>().SetBusVolume(AudioBus::Effects, v);
        StoredVolumes::StoreEffects(v);
        if (effectsRef) effectsRef->SetText(Percent(v));
    });
}

}  // namespace

// The component comes first because the listeners and mark fields need it. The panel must already
// hold its "Volume" slider for `BuildVolumes` to find it.
void BuildDesktopSettings(Scene& scene, GameObject& settingPanel) {
    auto* settings = scene.CreateObject("DesktopSettings")->AddComponent<DesktopSettings>();
    Ref<DesktopSettings> ref(settings);
    // Under the volumes, in the panel's own columns.
    constexpr int kRow = 5;
    auto* caption = MakeText(settingPanel, "OnScreenControlsLabel", Row(ui::kSettingsCaptionX, kRow, 240, 40), "On-screen controls",
                             ui::kTextBody)
                        ->GetComponent<Text>();
    caption->color = kLight;
    caption->alignment = TextAnchor::MiddleRight;
    // The position is the value passed to `OnScreenControls`: 0 for AUTO, 1 for ON, 2 for OFF.
    const char* names[3] = {"AUTO", "ON", "OFF"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        GameObject* b = MakeButton(settingPanel, "OnScreenControls" + n,
                                   Row(ui::kSettingsChoicesX + ui::RowOffset(i, 3, 160), kRow, 160, 48), names[i],
                                   "OnScreenControls" + n + "Label");
        b->GetComponent<Image>()->color = kQuiet;
        ui::Round(b);
        if (auto* t = b->GetComponentInChildren<Text>(true)) {
            t->color = kLight;
            t->fontSize = ui::kTextBody;
        }
        b->GetComponent<Button>()->onClick.AddListener([ref, i] {
            if (ref) ref->OnScreenControls(i);
        });
        GameObject* mark = MakeImage(*b, "HighLightOnScreenControls" + n, ui::Around({0.5f, 0.0f}, {0, 4}, {144, 4}), kMark);
        // The mark lies over its button, so it is kept from taking the pointer's hits there.
        mark->GetComponent<Image>()->raycastTarget = false;
        mark->SetActive(false);
        // Added in loop order, so mark i belongs to choice i.
        settings->HighLightOnScreenControls.emplace_back(mark);
    }
    // The right-hand column, under CONTROLS: switches, each marked while on.
    auto toggle = [&](const std::string& name, int row, const char* label, void (DesktopSettings::*op)(), Ref<GameObject>& markField) {
        GameObject* b = MakeButton(settingPanel, name, Row(ui::kSettingsRightX, row, 200, 48), label, name + "Label");
        b->GetComponent<Image>()->color = kQuiet;
        ui::Round(b);
        if (auto* t = b->GetComponentInChildren<Text>(true)) {
            t->color = kLight;
            t->fontSize = ui::kTextBody;
        }
        // `ref` and `op` are copied into the listener, as the lambda's own parameters are gone by
        // the time of a click.
        b->GetComponent<Button>()->onClick.AddListener([ref, op] {
            if (DesktopSettings* d = ref.get()) (d->*op)();
        });
        // Drops the six letters of "Toggle": "ToggleMiniMap" gives "HighLightMiniMap". A name
        // passed in must start with that word.
        GameObject* mark = MakeImage(*b, "HighLight" + name.substr(6), ui::Around({0.5f, 0.0f}, {0, 4}, {184, 4}), kMark);
        mark->GetComponent<Image>()->raycastTarget = false;
        mark->SetActive(false);
        markField = mark;
    };
    toggle("ToggleFullscreen", 1, "FULLSCREEN", &DesktopSettings::ToggleFullscreen, settings->HighLightFullscreen);
    toggle("ToggleMiniMap", 2, "COURSE MAP", &DesktopSettings::ToggleMiniMap, settings->HighLightMiniMap);
    BuildVolumes(settingPanel);
}

}  // namespace rb::game
