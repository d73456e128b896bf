/*
 * Changes the desktop options and keeps their marks true to the stored or live state. The map and
 * on-screen control choices live in Prefs, while full screen is asked of the platform. Both
 * toggles change that source and then call Update, which also runs each frame.
 */
#include "game/menu/desktop_settings.h"

#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "game/state/game_state.h"

namespace rb::game {

namespace {
constexpr const char* kMiniMap = "MiniMap";  // the driving display reads the same key
}

// A missing key counts as on, so the first toggle on a fresh store writes 0.
bool DesktopSettings::MiniMapOn() { return !Prefs::HasKey(kMiniMap) || Prefs::GetInt(kMiniMap) != 0; }

void DesktopSettings::ToggleMiniMap() {
    Prefs::SetInt(kMiniMap, MiniMapOn() ? 0 : 1);
    Update();
}

void DesktopSettings::Start() {
    int c = Prefs::GetInt(kOnScreenControlsKey);
    if (c < 0 || c > 2) c = 0;  // a damaged value is Auto, as a fresh store is
    for (size_t i = 0; i < HighLightOnScreenControls.size(); ++i)
        if (HighLightOnScreenControls[i]) HighLightOnScreenControls[i]->SetActive(static_cast<int>(i) == c);
    Update();
}

void DesktopSettings::Update() {
    auto mark = [](const Ref<GameObject>& m, bool on) {
        // Compares first, so a frame without a change makes no SetActive call.
        if (m && m->activeSelf() != on) m->SetActive(on);
    };
    mark(HighLightFullscreen, Platform::Current().fullscreen());
    mark(HighLightMiniMap, MiniMapOn());
}

void DesktopSettings::ToggleFullscreen() {
    Platform& p = Platform::Current();
    p.SetFullscreen(!p.fullscreen());
    Update();
}

void DesktopSettings::OnScreenControls(int choice) {
    if (choice < 0 || choice > 2) return;
    Prefs::SetInt(kOnScreenControlsKey, choice);
    // Update leaves these marks alone, so each accepted choice must move them here.
    for (size_t i = 0; i < HighLightOnScreenControls.size(); ++i)
        if (HighLightOnScreenControls[i]) HighLightOnScreenControls[i]->SetActive(static_cast<int>(i) == choice);
}

}  // namespace rb::game
