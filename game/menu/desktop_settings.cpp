#include "game/menu/desktop_settings.h"

#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "game/state/game_state.h"

namespace rb::game {

void DesktopSettings::Start() {
    int c = Prefs::GetInt(kOnScreenControlsKey);
    if (c < 0 || c > 2) c = 0;  // a damaged value is Auto, as a fresh store is
    for (size_t i = 0; i < HighLightOnScreenControls.size(); ++i)
        if (HighLightOnScreenControls[i]) HighLightOnScreenControls[i]->SetActive(static_cast<int>(i) == c);
    Update();
}

void DesktopSettings::Update() {
    if (!HighLightFullscreen) return;
    const bool on = Platform::Current().fullscreen();
    if (HighLightFullscreen->activeSelf() != on) HighLightFullscreen->SetActive(on);
}

void DesktopSettings::ToggleFullscreen() {
    Platform& p = Platform::Current();
    p.SetFullscreen(!p.fullscreen());
    Update();
}

void DesktopSettings::OnScreenControls(int choice) {
    if (choice < 0 || choice > 2) return;
    Prefs::SetInt(kOnScreenControlsKey, choice);
    for (size_t i = 0; i < HighLightOnScreenControls.size(); ++i)
        if (HighLightOnScreenControls[i]) HighLightOnScreenControls[i]->SetActive(static_cast<int>(i) == choice);
}

}  // namespace rb::game
