#pragma once
#include "engine/core/scene.h"

namespace rb::game {

// The desktop player's row of the menu's settings panel: "On-screen controls" Auto / On / Off
// (`OnScreenControls0`…`OnScreenControls2`, marks `HighLightOnScreenControls0`…) and the full-screen
// switch `ToggleFullscreen` (mark `HighLightFullscreen`), the course map's `ToggleMiniMap` (mark
// `HighLightMiniMap`) and the effects volume (`EffectsVolumeSlider`,
// `EffectsVolumeText`) in the right-hand column; the panel's music slider gets its value beside it
// (`MusicVolumeText`) and keeps it for the next start. Builds after the
// panel's own rows, so the objects made before keep their order.
void BuildDesktopSettings(Scene& scene, GameObject& settingPanel);

}  // namespace rb::game
